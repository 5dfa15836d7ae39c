// Every program replaces its outputs whole or not at all, and all of them
// together. A write that fails (here under a file-size limit) and a signal
// that ends the program at any write (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM or SIGPROF, sent by
// strace at a chosen write call of a quiet run, whose every write goes to an
// output) leave every output as it was before and no temporary file; the
// program ends by its signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <tuple>
#include <vector>

#include "RunProgram.h"
#include "Tracer.h"
#include "output_test_util.h"

using namespace output_test;

namespace {

// Up to 12 write numbers spread from the first to the last.
std::vector<size_t> spread(size_t total) {
  std::vector<size_t> picks;
  const size_t n = std::min<size_t>(total, 12);
  for (size_t i = 0; i < n; ++i) picks.push_back(1 + (n == 1 ? 0 : i * (total - 1) / (n - 1)));
  return picks;
}

TEST(OutputReplacement, ASignalAtAnyWriteLeavesWholeOutputsAndNoTemporary) {
  TempDir traces;
  const Tracer tracer = findTracer(traces);
  // Continuous integration installs strace: there its absence is a fault.
  ZV_REQUIRE_TRACER(tracer);
  const std::vector<std::string> env = tracedEnvironment();
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.what);
    Scene scene(p);
    std::vector<std::string> traced = {"-f", "-o",          traces.file("trace"),
                                       "-e", "trace=write", p.exe};
    traced.insert(traced.end(), p.args.begin(), p.args.end());
    ASSERT_EQ(runProgram(tracer.path, traced, scene.dir().path(), env).status, 0);
    const std::vector<size_t> picks = spread(callsOf(traces.read("trace"), "write").size());
    ASSERT_GE(picks.size(), 3u);
    // SIGINT at every pick, SIGTERM at the first, SIGHUP at the last, and each
    // other signal at one pick, in turn.
    std::vector<std::tuple<std::string, int, size_t>> runs;
    for (size_t n : picks) runs.emplace_back("INT", SIGINT, n);
    runs.emplace_back("TERM", SIGTERM, picks.front());
    runs.emplace_back("HUP", SIGHUP, picks.back());
    const std::pair<const char*, int> others[] = {
        {"QUIT", SIGQUIT}, {"PIPE", SIGPIPE}, {"ALRM", SIGALRM},     {"USR1", SIGUSR1},
        {"USR2", SIGUSR2}, {"XCPU", SIGXCPU}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}};
    for (size_t i = 0; i < std::size(others); ++i)
      runs.emplace_back(others[i].first, others[i].second, picks[i % picks.size()]);
    for (const auto& [name, number, n] : runs) {
      SCOPED_TRACE("SIG" + name + " at write " + std::to_string(n));
      scene.restore();
      // SIGQUIT and SIGXCPU would leave a core dump in the directory.
      std::vector<std::string> args = {"-c",
                                       "ulimit -c 0; exec \"$@\"",
                                       "sh",
                                       tracer.path,
                                       "-f",
                                       "-o",
                                       "/dev/null",
                                       "-e",
                                       "inject=write:signal=" + name + ":when=" + std::to_string(n),
                                       p.exe};
      args.insert(args.end(), p.args.begin(), p.args.end());
      RunResult r = runProgram("/bin/sh", args, scene.dir().path(), env);
      EXPECT_EQ(r.status, 128 + number) << r.out << r.err;
      scene.expectPreviousOutputs();
    }
    // Ignored, the signal stays ignored: the run completes.
    scene.restore();
    std::vector<std::string> args = {
        "-c", "trap '' INT; exec \"$0\" \"$@\"", tracer.path, "-f", "-o", "/dev/null",
        "-e", "inject=write:signal=INT:when=1",  p.exe};
    args.insert(args.end(), p.args.begin(), p.args.end());
    RunResult r = runProgram("/bin/sh", args, scene.dir().path(), env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    scene.expectCompleteOutputs();
  }
}

// Under a file-size limit the run fails with the write failure's message;
// the outputs are the previous ones, and no temporary is left: zorvik's
// executable, complete beside a map that fails, does not replace its
// previous one either.
TEST(OutputReplacement, AFailedWriteLeavesThePreviousOutputs) {
  const struct {
    const Program& program;
    const char* limit;  // in blocks of 512 bytes
    std::vector<std::string> errors;
  } cases[] = {
      {kZorvik, "1", {"Could not write map file 'app.map'."}},
      {kZorvik, "8", {"Coff file 'app.cof' could not write raw data."}},
      {kPellund, "8", {"Could not write hex file 'prog.hex'."}},
      {kPellundInhx8s,
       "8",
       {"Could not write hex file 'prog.hxl'.", "Could not write hex file 'prog.hxh'."}},
      {kVostrum, "1", {"Could not write list file 'prog.lst'."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program.what) + " under ulimit -f " + c.limit);
    Scene scene(c.program);
    std::vector<std::string> args = {"-c", std::string("ulimit -f ") + c.limit + "; exec \"$@\"",
                                     "sh", c.program.exe};
    // Not quiet: the messages are the test's.
    std::copy_if(c.program.args.begin(), c.program.args.end(), std::back_inserter(args),
                 [](const std::string& a) { return a != "/q"; });
    RunResult r = runProgram("/bin/sh", args, scene.dir().path());
    std::string errors;
    for (const std::string& e : c.errors) errors += "Error - " + e + "\n";
    EXPECT_NE(r.out.find(errors + "Errors    : " + std::to_string(c.errors.size()) + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 1);
    scene.expectPreviousOutputs();
  }
}

}  // namespace

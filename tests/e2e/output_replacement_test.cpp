// Every program replaces its outputs whole or not at all, and all of them
// together. A write that fails (here under a file-size limit) and an
// interrupt at any write (SIGINT, SIGTERM or SIGHUP, sent by strace at a
// chosen write call of a quiet run, whose every write goes to an output)
// leave every output as it was before and no temporary file; the interrupted
// program ends by its signal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CoffBuilder.h"
#include "ProcessorIds.h"
#include "RunProgram.h"
#include "Tracer.h"

namespace {

const uint32_t kQuenby = procIdNamed("QNBY122");
const uint32_t kMirrow = procIdNamed("MRRW007");

std::vector<uint16_t> counting(size_t n) {
  std::vector<uint16_t> words(n);
  for (size_t i = 0; i < n; ++i) words[i] = static_cast<uint16_t>(i * 7 & 0x3FFF);
  return words;
}

// A link of one object of 8 KB code; "dir" is a directory that the error run
// names as its executable.
void linkInputs(const TempDir& t) {
  CoffBuilder b("main.o");
  b.optionalHeader(kQuenby, 16);
  b.words(b.section(".code", SCN_CODE), counting(4096));
  for (int i = 0; i < 50; ++i) b.symbol("symbol_" + std::to_string(i), 2 * i, 1, C_EXT);
  ASSERT_TRUE(b.writeFile(t.file("main.o")));
  t.write("app.lkr", "CODEPAGE NAME=page START=0x0 END=0xFFFF\nFILES main.o\n");
  ASSERT_EQ(mkdir(t.file("dir").c_str(), 0755), 0);
}

// An executable of 120 KB of code, for pellund.
void hexInputs(const TempDir& t) {
  CoffBuilder b("prog.cof");
  b.optionalHeader(kMirrow, 14).fileFlags(0x0002);
  b.words(b.section(".code", SCN_CODE), counting(60000));
  ASSERT_TRUE(b.writeFile(t.file("prog.cof")));
}

// An executable of 200 words, a line of top.asm each, for vostrum.
void codInputs(const TempDir& t) {
  std::string source;
  CoffBuilder b("prog.cof");
  b.optionalHeader(kMirrow, 14).fileFlags(0x0002);
  const int scn = b.section(".code", SCN_CODE);
  b.words(scn, counting(200));
  const uint32_t file = b.fileSymbol("top.asm");
  for (uint16_t i = 0; i < 200; ++i) {
    source += "        movlw " + std::to_string(i) + "\n";
    b.line(scn, file, static_cast<uint16_t>(i + 1), i, 0, 0);
  }
  t.write("top.asm", source);
  ASSERT_TRUE(b.writeFile(t.file("prog.cof")));
}

// A library of three members of 8 KB each.
void libraryInputs(const TempDir& t) {
  for (const char* name : {"a.o", "b.o", "c.o"}) {
    CoffBuilder b(name);
    b.optionalHeader(kQuenby, 16);
    b.words(b.section(std::string(".") + name[0], SCN_CODE), counting(4096));
    ASSERT_TRUE(b.writeFile(t.file(name)));
  }
  ASSERT_EQ(runProgram(QUANDEL_EXE, {"/q", "/c", "x.lib", "a.o", "b.o", "c.o"}, t.path()).status,
            0);
}

struct Program {
  const char* what;
  const char* exe;
  std::vector<std::string> args;
  std::vector<std::string> outputs;
  void (*inputs)(const TempDir&);
};

const Program kPrograms[] = {
    {"zorvik",
     ZORVIK_EXE,
     {"/q", "app.lkr", "/o", "app.cof", "/m", "app.map"},
     {"app.cof", "app.map"},
     linkInputs},
    {"pellund", PELLUND_EXE, {"/q", "prog.cof"}, {"prog.hex"}, hexInputs},
    {"pellund INHX8S",
     PELLUND_EXE,
     {"/q", "/a", "INHX8S", "prog.cof"},
     {"prog.hxl", "prog.hxh"},
     hexInputs},
    {"vostrum", VOSTRUM_EXE, {"/q", "prog.cof"}, {"prog.cod", "prog.lst"}, codInputs},
    {"quandel /r",
     QUANDEL_EXE,
     {"/q", "/r", "x.lib", "a.o", "b.o", "c.o"},
     {"x.lib"},
     libraryInputs},
};

// Whether `a` is `b` but for a time stamp: the same length, every difference
// within one short stretch.
bool sameButForTime(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  size_t first = a.size(), last = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      first = std::min(first, i);
      last = i;
    }
  return first == a.size() || last - first < 32;
}

// A working directory with the program's inputs and previous outputs, and
// the outputs of a complete run to compare with.
class Scene {
 public:
  explicit Scene(const Program& p) {
    p.inputs(cDir);
    for (const std::string& name : p.outputs) {
      if (!cDir.exists(name)) cDir.write(name, "previous " + name + "\n");
      cPrevious[name] = cDir.read(name);
    }
    cFiles = cDir.list();
    TempDir ref;
    p.inputs(ref);
    runProgram(p.exe, p.args, ref.path());
    for (const std::string& name : p.outputs) cComplete[name] = ref.read(name);
  }

  const TempDir& dir() const { return cDir; }

  void restore() const {
    for (const auto& [name, bytes] : cPrevious) cDir.write(name, bytes);
  }

  // Every output as before; the directory holds what it held.
  void expectPreviousOutputs() const {
    for (const auto& [name, bytes] : cPrevious)
      EXPECT_TRUE(cDir.read(name) == bytes) << name << " was replaced";
    EXPECT_EQ(cDir.list(), cFiles);
  }

  // Every output as a complete run writes it; the directory holds what it held.
  void expectCompleteOutputs() const {
    for (const auto& [name, bytes] : cComplete)
      EXPECT_TRUE(sameButForTime(cDir.read(name), bytes)) << name << " is not complete";
    EXPECT_EQ(cDir.list(), cFiles);
  }

 private:
  TempDir cDir;
  std::map<std::string, std::string> cPrevious;
  std::map<std::string, std::string> cComplete;
  std::vector<std::string> cFiles;
};

// The number of write calls in a trace written by strace -f.
size_t writeCalls(const std::string& trace) {
  size_t count = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::string::size_type at = line.find_first_not_of("0123456789 ");
    if (at != std::string::npos && line.compare(at, 6, "write(") == 0) ++count;
  }
  return count;
}

// Up to 12 write numbers spread from the first to the last.
std::vector<size_t> spread(size_t total) {
  std::vector<size_t> picks;
  const size_t n = std::min<size_t>(total, 12);
  for (size_t i = 0; i < n; ++i) picks.push_back(1 + (n == 1 ? 0 : i * (total - 1) / (n - 1)));
  return picks;
}

TEST(OutputReplacement, AnInterruptAtAnyWriteLeavesWholeOutputsAndNoTemporary) {
  TempDir traces;
  const Tracer tracer = findTracer(traces);
  if (!tracer.whyNot.empty()) {
    // Continuous integration installs strace: there its absence is a fault.
    if (inCi()) FAIL() << tracer.whyNot << " (CI=true: the test must run)";
    GTEST_SKIP() << tracer.whyNot;
  }
  const std::vector<std::string> env = tracedEnvironment();
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.what);
    Scene scene(p);
    std::vector<std::string> traced = {"-f", "-o",          traces.file("trace"),
                                       "-e", "trace=write", p.exe};
    traced.insert(traced.end(), p.args.begin(), p.args.end());
    ASSERT_EQ(runProgram(tracer.path, traced, scene.dir().path(), env).status, 0);
    const std::vector<size_t> picks = spread(writeCalls(traces.read("trace")));
    ASSERT_GE(picks.size(), 3u);
    for (size_t n : picks) {
      // SIGINT at every pick; SIGTERM at the first and SIGHUP at the last too.
      std::vector<std::pair<const char*, int>> signals = {{"INT", SIGINT}};
      if (n == picks.front()) signals.push_back({"TERM", SIGTERM});
      if (n == picks.back()) signals.push_back({"HUP", SIGHUP});
      for (const auto& [name, number] : signals) {
        SCOPED_TRACE(std::string("SIG") + name + " at write " + std::to_string(n));
        scene.restore();
        std::vector<std::string> args = {
            "-f",
            "-o",
            "/dev/null",
            "-e",
            "inject=write:signal=" + std::string(name) + ":when=" + std::to_string(n),
            p.exe};
        args.insert(args.end(), p.args.begin(), p.args.end());
        RunResult r = runProgram(tracer.path, args, scene.dir().path(), env);
        EXPECT_EQ(r.status, 128 + number) << r.out << r.err;
        scene.expectPreviousOutputs();
      }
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
      {kPrograms[0], "1", {"Could not write map file 'app.map'."}},
      {kPrograms[0], "8", {"Coff file 'app.cof' could not write raw data."}},
      {kPrograms[1], "8", {"Could not write hex file 'prog.hex'."}},
      {kPrograms[2],
       "8",
       {"Could not write hex file 'prog.hxl'.", "Could not write hex file 'prog.hxh'."}},
      {kPrograms[3], "1", {"Could not write list file 'prog.lst'."}},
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

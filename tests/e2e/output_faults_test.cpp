// What can go wrong while a program makes its outputs and puts them in place,
// made to happen with strace: the temporary cannot be made or given its mode,
// an output cannot be put in place beside one already placed, a signal comes
// while they are placed or from a closed pipe, another file takes an output's
// name meanwhile, or the previous file cannot be removed. Each run ends with
// the program's own message and status, every previous output as it was (or,
// where the run succeeds, every new one) and no temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "CoffBuilder.h"
#include "RunProgram.h"
#include "Tracer.h"
#include "output_test_util.h"

using namespace output_test;

namespace {

// Tests that run the programs under strace: without it they are skipped, but
// in continuous integration, which installs it, its absence fails them.
class OutputFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    cTracer = findTracer(cTraces);
    ZV_REQUIRE_TRACER(cTracer);
  }

  // The program's run with its arguments `args` in the scene's directory,
  // under strace with `options` (core dumps off: a signal may end it).
  RunResult traced(const Scene& scene, const Program& p, const std::vector<std::string>& options,
                   const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"-c", "ulimit -c 0; exec \"$@\"", "sh", cTracer.path};
    all.insert(all.end(), options.begin(), options.end());
    all.push_back(p.exe);
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/bin/sh", all, scene.dir().path(), tracedEnvironment());
  }

  // The trace of the calls `calls` (strace's -e trace=) of a complete run,
  // after which the scene's previous outputs are put back.
  std::string trace(const Scene& scene, const Program& p, const std::string& calls,
                    const std::vector<std::string>& args) const {
    const std::string file = cTraces.file("trace");
    const RunResult r = traced(scene, p, {"-y", "-o", file, "-e", "trace=" + calls}, args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    scene.restore();
    return cTraces.read("trace");
  }

  TempDir cTraces;
  Tracer cTracer;
};

// A temporary that cannot be made for want of room or of a usable name is
// the output's open failure: the previous files stay. Only a directory that
// refuses a new file (EACCES) has the output written in place.
TEST_F(OutputFaults, ATemporaryThatCannotBeMadeIsTheOutputsOpenFailure) {
  const struct {
    const Program& program;
    size_t temporary;  // the temporary that cannot be made, from 0 in the order made
    const char* error;
    const char* message;  // empty: the run succeeds
  } cases[] = {
      {kPellund, 0, "ENOSPC", "Could not open hex file 'prog.hex' for writing."},
      {kPellund, 0, "ENAMETOOLONG", "Could not open hex file 'prog.hex' for writing."},
      {kPellundInhx8s, 1, "EDQUOT", "Could not open hex file 'prog.hxh' for writing."},
      // zorvik's first temporary is the partial map's.
      {kZorvik, 0, "EDQUOT", "Could not open map file 'app.map' for writing."},
      {kZorvik, 1, "ENOSPC", "Could not open Coff file 'app.cof' for writing."},
      {kZorvik, 2, "ENOSPC", "Could not open map file 'app.map' for writing."},
      {kVostrum, 0, "EDQUOT", "Could not open list file 'prog.lst' for writing."},
      {kVostrum, 1, "ENOSPC", "Could not open Cod file 'prog.cod' for writing."},
      {kPellund, 0, "EACCES", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program.what) + ", temporary " + std::to_string(c.temporary) + ": " +
                 c.error);
    Scene scene(c.program);
    const std::vector<std::string> args = loud(c.program);
    const std::vector<size_t> made = callNumbers(trace(scene, c.program, "openat", args), "openat",
                                                 "O_EXCL");
    ASSERT_GT(made.size(), c.temporary);
    const std::string inject = "inject=openat:error=" + std::string(c.error) +
                               ":when=" + std::to_string(made[c.temporary]);
    RunResult r = traced(scene, c.program, {"-o", "/dev/null", "-e", inject}, args);
    if (*c.message == '\0') {
      EXPECT_EQ(r.out, console(c.program, {}));
      EXPECT_EQ(r.status, 0);
      scene.expectCompleteOutputs();
    } else {
      EXPECT_EQ(r.out, console(c.program, {c.message}));
      EXPECT_EQ(r.status, 1);
      scene.expectPreviousOutputs();
    }
  }
}

// A temporary whose mode cannot be set is still written, not the target in
// its place: a write that then fails leaves the previous files.
TEST_F(OutputFaults, ATemporaryWhoseModeCannotBeSetIsKept) {
  const struct {
    const Program& program;
    const char* message;  // of the first output's failed write
  } cases[] = {
      {kPellund, "Could not write hex file 'prog.hex'."},
      {kZorvik, "Could not write map file 'app.map'."},
      {kVostrum, "Could not write list file 'prog.lst'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.what);
    Scene scene(c.program);
    const std::vector<std::string> args = loud(c.program);
    const std::vector<size_t> writes = callNumbers(trace(scene, c.program, "write", args), "write",
                                                   "/.zvout-");
    ASSERT_FALSE(writes.empty());
    RunResult r = traced(scene, c.program,
                         {"-o", "/dev/null", "-e", "inject=fchmod:error=EPERM", "-e",
                          "inject=write:error=ENOSPC:when=" + std::to_string(writes.front())},
                         args);
    EXPECT_EQ(r.out, console(c.program, {c.message}));
    EXPECT_EQ(r.status, 1);
    scene.expectPreviousOutputs();
  }
}

// When an output cannot be put in place, those placed before it are put
// back: every previous file stays, and an output that had none is gone again.
TEST_F(OutputFaults, AnOutputThatCannotBePlacedPutsBackThoseBeforeIt) {
  const struct {
    const Program& program;
    const char* refused;  // the output whose placing fails
    const char* message;
    bool firstIsNew;  // the first output has no previous file
  } cases[] = {
      {kZorvik, "app.cof", "Coff file 'app.cof' could not write string.", false},
      {kZorvik, "app.map", "Could not write map file 'app.map'.", false},
      {kZorvik, "app.map", "Could not write map file 'app.map'.", true},
      {kVostrum, "prog.cod", "Could not write Cod file 'prog.cod'.", false},
      {kVostrum, "prog.lst", "Could not write list file 'prog.lst'.", false},
      {kPellundInhx8s, "prog.hxl", "Could not write hex file 'prog.hxl'.", false},
      {kPellundInhx8s, "prog.hxh", "Could not write hex file 'prog.hxh'.", false},
      {kPellundInhx8s, "prog.hxh", "Could not write hex file 'prog.hxh'.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program.what) + ", " + c.refused +
                 (c.firstIsNew ? ", the first output new" : ""));
    Scene scene(c.program);
    if (c.firstIsNew) scene.removePrevious(c.program.outputs.front());
    // Only the renames of the refused output's name fail.
    RunResult r = traced(scene, c.program,
                         {"-o", "/dev/null", "-P", c.refused, "-e", "trace=renameat2", "-e",
                          "inject=renameat2:error=EBUSY"},
                         loud(c.program));
    EXPECT_EQ(r.out, console(c.program, {c.message}));
    EXPECT_EQ(r.status, 1);
    scene.expectPreviousOutputs();
  }
}

// A signal at the placing of any output comes before all of them are in
// place or after: never a mix of previous and new files, never a temporary.
TEST_F(OutputFaults, ASignalWhileOutputsArePlacedLeavesOneWholeSet) {
  for (const Program& p : kPrograms) {
    for (size_t n = 1; n <= p.outputs.size(); ++n) {
      SCOPED_TRACE(std::string(p.what) + ", SIGQUIT at rename " + std::to_string(n));
      Scene scene(p);
      RunResult r = traced(
          scene, p,
          {"-o", "/dev/null", "-e", "inject=renameat2:signal=QUIT:when=" + std::to_string(n)},
          p.args);
      EXPECT_EQ(r.status, 128 + SIGQUIT) << r.out << r.err;
      EXPECT_TRUE(scene.allPrevious() || scene.allComplete());
      EXPECT_EQ(scene.dir().list(), scene.files());
    }
  }
}

// Runs `exe` with `args` in `cwd`, its standard output a pipe that nobody
// reads any more (as after "| head" or "| true" ended): its status, as
// runProgram gives it.
int runIntoClosedPipe(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& cwd) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  ::close(pipeFds[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[1]);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  int st = 0;
  if (::waitpid(child, &st, 0) != child) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// A link that fails on an undefined symbol prints its error while the
// partial map is being made; printed into a closed pipe, the error ends the
// link by SIGPIPE, which leaves the previous map and executable and no
// temporary. No strace here: the everyday case.
TEST(OutputFaultsPipe, ALinkEndedByAClosedPipeLeavesNoTemporary) {
  TempDir t;
  CoffBuilder b("main.o");
  b.optionalHeader(kQuenby, 16);
  const int code = b.section(".code", SCN_CODE);
  b.words(code, counting(64));
  b.reloc(code, 0, b.symbol("fn", 0, N_UNDEF, C_EXT), 0, 1);
  ASSERT_TRUE(b.writeFile(t.file("main.o")));
  t.write("app.lkr", "CODEPAGE NAME=page START=0x0 END=0xFFFF\nFILES main.o\n");
  const std::vector<std::string> args = {"app.lkr", "/o", "app.cof", "/m", "app.map"};
  // The link fails where this test needs it to.
  const RunResult failed = runProgram(ZORVIK_EXE, args, t.path());
  ASSERT_NE(failed.out.find("Error - could not resolve symbol 'fn'"), std::string::npos)
      << failed.out;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    t.write("app.cof", "previous app.cof\n");
    t.write("app.map", "previous app.map\n");
    EXPECT_EQ(runIntoClosedPipe(ZORVIK_EXE, args, t.path()), 128 + SIGPIPE);
    EXPECT_EQ(t.read("app.cof"), "previous app.cof\n");
    EXPECT_EQ(t.read("app.map"), "previous app.map\n");
    EXPECT_EQ(t.list(), (std::vector<std::string>{"app.cof", "app.lkr", "app.map", "main.o"}));
  }
}

// While pellund's rename is held back, the HEX file's name is given to a
// directory or to another file, moved there or made anew: none is swapped away, the output fails
// with its write failure, and no temporary is left.
TEST_F(OutputFaults, ANameTakenMeanwhileIsNotSwappedAway) {
  const struct {
    const char* what;
    const char* take;  // shell command that gives prog.hex to something else
    bool directory;
  } cases[] = {
      {"a directory", "rm prog.hex && mkdir prog.hex", true},
      {"another file", "echo other >new.hex && mv new.hex prog.hex", false},
      // The file system may give a new file the inode number just freed.
      {"a file made anew", "rm prog.hex && echo other >prog.hex", false},
  };
  // strace writes a call's line when it enters it, before the delay.
  const std::string script =
      "\"$1\" -o \"$2\" -e trace=renameat2 -e inject=renameat2:delay_enter=2000000:when=1 \"$3\" "
      "prog.cof &\n"
      "i=0\n"
      "until [ -s \"$2\" ] || [ $i -ge 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
      "eval \"$4\"\n"
      "wait $!\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene(kPellund);
    const std::string trace = cTraces.file(std::string("trace ") + c.what);
    RunResult r = runProgram("/bin/sh",
                             {"-c", script, "sh", cTracer.path, trace, PELLUND_EXE, c.take},
                             scene.dir().path(), tracedEnvironment());
    EXPECT_EQ(r.out, console(kPellund, {"Could not write hex file 'prog.hex'."}));
    EXPECT_EQ(r.status, 1);
    struct stat st;
    ASSERT_EQ(::lstat(scene.dir().file("prog.hex").c_str(), &st), 0);
    EXPECT_EQ(S_ISDIR(st.st_mode), c.directory);
    if (!c.directory) {
      EXPECT_TRUE(scene.dir().read("prog.hex") == "other\n");
    }
    EXPECT_EQ(scene.dir().list(), (std::vector<std::string>{"prog.cof", "prog.hex"}));
  }
}

// The previous file, under the temporary's name once the new one is in place,
// cannot be removed: the run succeeds, and a warning names where it is left.
TEST_F(OutputFaults, APreviousFileLeftBehindIsNamed) {
  Scene scene(kPellund);
  RunResult r = traced(scene, kPellund, {"-o", "/dev/null", "-e", "inject=unlink:error=EBUSY"},
                       loud(kPellund));
  const std::string::size_type at = r.out.find(".zvout-");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string left = r.out.substr(at, 13);
  std::string masked = r.out;
  masked.replace(at + 7, 6, "XXXXXX");
  EXPECT_EQ(masked, console(kPellund, {},
                            {"Could not remove the previous file of 'prog.hex'; it is left as "
                             "'.zvout-XXXXXX'."}));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(sameButForTime(scene.dir().read("prog.hex"), scene.complete("prog.hex")));
  EXPECT_EQ(scene.dir().read(left), "previous prog.hex\n");
  EXPECT_EQ(scene.dir().list(), (std::vector<std::string>{left, "prog.cof", "prog.hex"}));
}

}  // namespace

// An output keeps the identity of what it replaces. One that is the program's
// own standard output (/dev/stdout, /proc/self/fd/1, or the file the shell
// redirected to, by its own name) is written through that descriptor after
// the console's lines so far, or refused when it is binary, and is never
// renamed over; a temporary is written only through the descriptor that made
// it; and the new file takes the previous one's permission bits (never a
// set-id bit), its ACL and, for root, its owner and group.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Banner.h"
#include "CoffBuilder.h"
#include "ProcessorIds.h"
#include "RunProgram.h"
#include "Tracer.h"
#include "output_test_util.h"

namespace {

// main.o and app.lkr, which links it.
void linkInputs(const TempDir& t) {
  CoffBuilder b("main.o");
  b.optionalHeader(procIdNamed("QNBY122"), 16);
  b.words(b.section(".code", SCN_CODE), {1, 2, 3, 4});
  b.symbol("_main", 0, 1, C_EXT);
  ASSERT_TRUE(b.writeFile(t.file("main.o")));
  t.write("app.lkr", "CODEPAGE NAME=page START=0x0 END=0xFFFF\nFILES main.o\n");
}

// An executable prog.cof of three words, a line of top.asm each.
void convertInputs(const TempDir& t) {
  CoffBuilder b("prog.cof");
  b.optionalHeader(procIdNamed("MRRW007"), 14).fileFlags(0x0002);
  const int scn = b.section(".code", SCN_CODE);
  b.words(scn, {1, 2, 3});
  const uint32_t file = b.fileSymbol("top.asm");
  for (uint16_t i = 0; i < 3; ++i) b.line(scn, file, static_cast<uint16_t>(i + 1), i, 0, 0);
  ASSERT_TRUE(b.writeFile(t.file("prog.cof")));
  t.write("top.asm", "  nop\n  nop\n  nop\n");
}

// main.o and the library x.lib that holds it.
void libraryInputs(const TempDir& t) {
  linkInputs(t);
  ASSERT_EQ(runProgram(QUANDEL_EXE, {"/q", "/c", "x.lib", "main.o"}, t.path()).status, 0);
}

struct Program {
  const char* exe;
  std::vector<std::string> args;
  void (*inputs)(const TempDir&);
  const char* (*banner)();
};

const Program kZorvik{
    ZORVIK_EXE, {"app.lkr", "/o", "app.cof", "/m", "app.map"}, linkInputs, linkerBanner};
const Program kPellund{PELLUND_EXE, {"prog.cof"}, convertInputs, hexConverterBanner};
const Program kVostrum{VOSTRUM_EXE, {"prog.cof"}, convertInputs, codConverterBanner};
const Program kQuandelCreate{
    QUANDEL_EXE, {"/c", "x.lib", "main.o"}, libraryInputs, librarianBanner};
const Program kQuandelExtract{
    QUANDEL_EXE, {"/x", "x.lib", "main.o"}, libraryInputs, librarianBanner};

RunResult quietRun(const Program& p, const TempDir& t) {
  std::vector<std::string> args = p.args;
  args.insert(args.begin(), "/q");
  return runProgram(p.exe, args, t.path());
}

// Runs `exe args` with its standard output going to `console` in t, through
// the shell. A deleted console is opened and then removed before the program
// starts; what the program wrote there is the result's out.
RunResult runOnConsole(const TempDir& t, const std::string& console, bool deleted,
                       const std::string& exe, const std::vector<std::string>& args) {
  const std::string script =
      deleted ? "exec 3>\"$0\" 4<\"$0\"; rm \"$0\"; \"$@\" >&3 3>&- 4<&-; s=$?; cat <&4; exit $s"
              : "exec \"$@\" > \"$0\"";
  std::vector<std::string> shell = {"-c", script, console, exe};
  shell.insert(shell.end(), args.begin(), args.end());
  return runProgram("/bin/sh", shell, t.path());
}

using output_test::sameButForTime;

std::vector<std::string> withNames(std::vector<std::string> names,
                                   const std::vector<std::string>& more) {
  std::set<std::string> all(names.begin(), names.end());
  all.insert(more.begin(), more.end());
  return {all.begin(), all.end()};
}

// A program's text output, and the other outputs of its run.
struct TextOutput {
  const Program& program;
  std::string name;
  std::vector<std::string> others;
};

const TextOutput kMap{kZorvik, "app.map", {"app.cof"}};
const TextOutput kHex{kPellund, "prog.hex", {}};
const TextOutput kListing{kVostrum, "prog.lst", {"prog.cod"}};

// A text output that is the console file: what a run writes to a plain file
// of the output's name comes between the console's opening lines and its
// summary.
struct ConsoleCase {
  const char* what;
  const TextOutput& output;
  std::string linkTo;                  // the output's name made a symbolic link to this, if any
  std::string console;                 // where the standard output goes
  bool deleted;                        // that file removed before the run
  std::vector<std::string> args = {};  // in place of the program's, if any
};

void expectConsoleCases(const std::vector<ConsoleCase>& cases) {
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Program& p = c.output.program;
    TempDir ref;
    p.inputs(ref);
    const RunResult plain = runProgram(p.exe, p.args, ref.path());
    ASSERT_EQ(plain.status, 0) << plain.out;
    const size_t summary = plain.out.find("Errors    :");
    ASSERT_NE(summary, std::string::npos) << plain.out;
    const std::string expected = plain.out.substr(0, summary) + ref.read(c.output.name) +
                                 plain.out.substr(summary);

    TempDir t;
    p.inputs(t);
    if (!c.linkTo.empty()) {
      ASSERT_EQ(symlink(c.linkTo.c_str(), t.file(c.output.name).c_str()), 0);
    }
    std::vector<std::string> files = withNames(t.list(), c.output.others);
    if (!c.deleted) files = withNames(files, {c.console});
    const RunResult r = runOnConsole(t, c.console, c.deleted, p.exe,
                                     c.args.empty() ? p.args : c.args);
    EXPECT_EQ(r.status, 0);
    const std::string written = c.deleted ? r.out : t.read(c.console);
    EXPECT_TRUE(sameButForTime(written, expected)) << written << "---- expected:\n" << expected;
    EXPECT_EQ(t.list(), files);
  }
}

TEST(OutputIdentity, AMapOnTheConsoleFileComesBetweenTheBannerAndTheSummary) {
  const std::vector<std::string> toStdout = {"app.lkr", "/o", "app.cof", "/m", "/dev/stdout"};
  const std::vector<std::string> toFd1 = {"app.lkr", "/o", "app.cof", "/m", "/proc/self/fd/1"};
  expectConsoleCases({
      {"/m /dev/stdout", kMap, "", "con.txt", false, toStdout},
      {"/m /proc/self/fd/1", kMap, "", "con.txt", false, toFd1},
      {"/m app.map > app.map", kMap, "", "app.map", false},
      // /dev/stdout leads to "con.txt (deleted)", which must not be made.
      {"/m /dev/stdout, the console file deleted", kMap, "", "con.txt", true, toStdout},
  });
}

TEST(OutputIdentity, AHexFileOrListingOnTheConsoleFileComesBetweenTheBannerAndTheSummary) {
  expectConsoleCases({
      {"prog.hex -> /dev/stdout", kHex, "/dev/stdout", "con.txt", false},
      {"prog.hex -> /proc/self/fd/1", kHex, "/proc/self/fd/1", "con.txt", false},
      {"pellund > prog.hex", kHex, "", "prog.hex", false},
      {"prog.hex -> /dev/stdout, the console file deleted", kHex, "/dev/stdout", "con.txt", true},
      {"prog.lst -> /dev/stdout", kListing, "/dev/stdout", "con.txt", false},
      {"vostrum > prog.lst", kListing, "", "prog.lst", false},
  });
}

// A binary output cannot be written in order with console lines: on the
// console file it fails as an output that cannot be opened, and that file
// holds the console's lines alone.
struct RefusalCase {
  const char* what;
  const Program& program;  // its inputs and banner
  std::vector<std::string> args;
  std::string link;  // made a symbolic link to /dev/stdout, if any
  std::string console;
  std::string error;
};

void expectRefusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    c.program.inputs(t);
    if (!c.link.empty()) {
      ASSERT_EQ(symlink("/dev/stdout", t.file(c.link).c_str()), 0);
    }
    const std::vector<std::string> files = withNames(t.list(), {c.console});
    const RunResult r = runOnConsole(t, c.console, false, c.program.exe, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(t.read(c.console), std::string(c.program.banner()) + "\n" + noticeBanner() +
                                     "\n\nError - " + c.error +
                                     "\nErrors    : 1\nWarnings  : 0\n\n");
    EXPECT_EQ(t.list(), files);
  }
}

TEST(OutputIdentity, AnExecutableOrCodFileOnTheConsoleFileIsRefused) {
  expectRefusals({
      {"/o /dev/stdout",
       kZorvik,
       {"app.lkr", "/o", "/dev/stdout", "/m", "app.map"},
       "",
       "con.txt",
       "Could not open Coff file '/dev/stdout' for writing."},
      {"/o app.cof > app.cof",
       kZorvik,
       {"app.lkr", "/o", "app.cof"},
       "",
       "app.cof",
       "Could not open Coff file 'app.cof' for writing."},
      {"prog.cod -> /dev/stdout",
       kVostrum,
       {"prog.cof"},
       "prog.cod",
       "con.txt",
       "Could not open Cod file 'prog.cod' for writing."},
  });
  // The null device takes any output, also as the standard output.
  TempDir t;
  linkInputs(t);
  const std::vector<std::string> files = t.list();
  EXPECT_EQ(runOnConsole(t, "/dev/null", false, ZORVIK_EXE, {"app.lkr", "/o", "/dev/null"}).status,
            0);
  EXPECT_EQ(t.list(), files);
}

TEST(OutputIdentity, ALibraryOnTheConsoleFileIsRefused) {
  const Program create{QUANDEL_EXE, {"/c", "x.lib", "main.o"}, linkInputs, librarianBanner};
  const std::string error = "Could not open library file 'x.lib' for writing.";
  expectRefusals({
      {"x.lib -> /dev/stdout", create, create.args, "x.lib", "con.txt", error},
      {"quandel /c x.lib > x.lib", create, create.args, "", "x.lib", error},
  });
}

// The lines of a trace of open calls (strace -f) that name a file starting
// with `prefix`.
std::vector<std::string> opensOf(const std::string& trace, const std::string& prefix) {
  std::vector<std::string> opens;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\"" + prefix) != std::string::npos ||
        line.find("/" + prefix) != std::string::npos)
      opens.push_back(line);
  return opens;
}

// The temporary is opened once, by the call that makes it (O_EXCL): a second
// open by its name would follow a symbolic link put there meanwhile.
TEST(OutputIdentity, ATemporaryIsOpenedOnlyByTheCallThatMakesIt) {
  TempDir traces;
  const Tracer tracer = findTracer(traces);
  // Continuous integration installs strace: there its absence is a fault.
  ZV_REQUIRE_TRACER(tracer);
  const struct {
    const char* what;
    Program program;
    const char* prefix;
  } cases[] = {
      {"quandel /c", kQuandelCreate, ".zvlib-"},
      {"quandel /r",
       {QUANDEL_EXE, {"/r", "x.lib", "main.o"}, libraryInputs, librarianBanner},
       ".zvlib-"},
      {"quandel /x", kQuandelExtract, ".zvlib-"},
      {"zorvik", kZorvik, ".zvout-"},
      {"pellund", kPellund, ".zvout-"},
      {"vostrum", kVostrum, ".zvout-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    c.program.inputs(t);
    std::vector<std::string> args = {
        "-f",          "-o", traces.file("trace"), "-e", "trace=open,openat,openat2,creat",
        c.program.exe, "/q"};
    args.insert(args.end(), c.program.args.begin(), c.program.args.end());
    const RunResult r = runProgram(tracer.path, args, t.path(), tracedEnvironment());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> opens = opensOf(traces.read("trace"), c.prefix);
    EXPECT_FALSE(opens.empty()) << traces.read("trace");
    for (const std::string& open : opens)
      EXPECT_NE(open.find("O_CREAT|O_EXCL"), std::string::npos) << open;
  }
}

// The outputs whose attributes a new file takes over, each from one program.
struct Output {
  const char* name;
  const Program& program;
};

const Output kOutputs[] = {
    {"app.map", kZorvik},        {"app.cof", kZorvik},   {"prog.hex", kPellund},
    {"prog.lst", kVostrum},      {"prog.cod", kVostrum}, {"x.lib", kQuandelCreate},
    {"main.o", kQuandelExtract},
};

// A directory with the inputs of `out`'s program and a previous file of the
// output's name (an input itself, for an extracted member).
void prepare(const TempDir& t, const Output& out) {
  out.program.inputs(t);
  if (!t.exists(out.name)) t.write(out.name, "previous\n");
}

struct stat statOf(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Runs `out`'s program quietly, which must replace the previous file by a new
// one; the new file's status.
struct stat replaceOutput(const TempDir& t, const Output& out) {
  const ino_t previous = statOf(t.file(out.name)).st_ino;
  const RunResult r = quietRun(out.program, t);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const struct stat now = statOf(t.file(out.name));
  EXPECT_NE(now.st_ino, previous) << "not replaced by a new file";
  return now;
}

const char kAccessAcl[] = "system.posix_acl_access";
const char kDefaultAcl[] = "system.posix_acl_default";

struct AclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
};
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;

// An ACL as the file system keeps it in its extended attribute: version 2,
// then each entry, little-endian.
std::string aclBytes(const std::vector<AclEntry>& entries) {
  std::string bytes;
  auto put = [&bytes](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes += static_cast<char>(v >> 8 * i & 0xFF);
  };
  put(2, 4);
  for (const AclEntry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return bytes;
}

// The ACL attribute `name` of `path`, empty where it has none.
std::string aclOf(const std::string& path, const char* name = kAccessAcl) {
  std::string bytes(256, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, bytes.data(), bytes.size());
  if (n < 0) {
    EXPECT_EQ(errno, ENODATA) << path;
    return "";
  }
  bytes.resize(static_cast<size_t>(n));
  return bytes;
}

// Sets an ACL; false where the file system keeps none.
bool setAcl(const std::string& path, const std::string& acl, const char* name = kAccessAcl) {
  if (::setxattr(path.c_str(), name, acl.data(), acl.size(), 0) == 0) return true;
  EXPECT_EQ(errno, ENOTSUP) << path;
  return false;
}

// rw for the owner, read for user 2003, nothing for the owning group or
// others: mode 0640, the group bits being the mask.
const std::string kUser2003Reads = aclBytes({{kUserObj, 6, kNoId},
                                             {kUser, 4, 2003},
                                             {kGroupObj, 0, kNoId},
                                             {kMask, 4, kNoId},
                                             {kOther, 0, kNoId}});

TEST(OutputIdentity, TheNewFileKeepsThePreviousOnesAcl) {
  for (const Output& out : kOutputs) {
    SCOPED_TRACE(out.name);
    TempDir t;
    prepare(t, out);
    if (!setAcl(t.file(out.name), kUser2003Reads)) GTEST_SKIP() << "no ACLs on this file system";
    const struct stat now = replaceOutput(t, out);
    EXPECT_EQ(aclOf(t.file(out.name)), kUser2003Reads);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
  }
}

// A directory's default ACL, which every new file in it inherits.
const std::string kInherited = aclBytes({{kUserObj, 7, kNoId},
                                         {kUser, 7, 2003},
                                         {kGroupObj, 5, kNoId},
                                         {kMask, 7, kNoId},
                                         {kOther, 5, kNoId}});

// A default ACL of the directory would give the new file an ACL of its own;
// the previous file had none, and neither has the new one.
TEST(OutputIdentity, TheNewFileHasNoAclWhereThePreviousHadNone) {
  for (const Output& out : kOutputs) {
    SCOPED_TRACE(out.name);
    TempDir t;
    prepare(t, out);
    ASSERT_EQ(::chmod(t.file(out.name).c_str(), 0640), 0);
    if (!setAcl(t.path(), kInherited, kDefaultAcl)) GTEST_SKIP() << "no ACLs here";
    const struct stat now = replaceOutput(t, out);
    EXPECT_EQ(aclOf(t.file(out.name)), "");
    EXPECT_EQ(now.st_mode & 07777, 0640u);
  }
}

// A file that replaces none is made as any new file: under a default ACL of
// its directory it has the ACL and mode that a plain open with mode 0666
// gives there (the umask then counts for nothing).
TEST(OutputIdentity, ANewFileGetsWhatTheDirectorysDefaultAclGivesAnyNewFile) {
  for (const Output& out : kOutputs) {
    TempDir t;
    out.program.inputs(t);
    if (t.exists(out.name)) continue;  // an input of its program
    SCOPED_TRACE(out.name);
    if (!setAcl(t.path(), kInherited, kDefaultAcl)) GTEST_SKIP() << "no ACLs here";
    const int fd = ::open(t.file("plain").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const RunResult r = quietRun(out.program, t);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(aclOf(t.file(out.name)), aclOf(t.file("plain")));
    EXPECT_EQ(statOf(t.file(out.name)).st_mode & 07777, statOf(t.file("plain")).st_mode & 07777);
  }
}

// An output is no privileged program: the set-user-id and set-group-id bits
// of the previous file are dropped, its other permission bits kept.
TEST(OutputIdentity, TheNewFileTakesNoSetIdBit) {
  for (const Output& out : kOutputs) {
    for (const mode_t mode : {04755, 02755, 06750}) {
      std::ostringstream what;
      what << out.name << " mode " << std::oct << mode;
      SCOPED_TRACE(what.str());
      TempDir t;
      prepare(t, out);
      ASSERT_EQ(::chmod(t.file(out.name).c_str(), mode), 0);
      ASSERT_EQ(statOf(t.file(out.name)).st_mode & 07777, mode);
      EXPECT_EQ(replaceOutput(t, out).st_mode & 07777, mode & 0777);
    }
  }
}

// Root replacing another user's file leaves it that user's.
TEST(OutputIdentity, RunAsRootTheNewFileKeepsThePreviousOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  for (const Output& out : kOutputs) {
    SCOPED_TRACE(out.name);
    TempDir t;
    prepare(t, out);
    ASSERT_EQ(::chown(t.file(out.name).c_str(), 2003, 2003), 0);
    ASSERT_EQ(::chmod(t.file(out.name).c_str(), 0644), 0);
    const struct stat now = replaceOutput(t, out);
    EXPECT_EQ(now.st_uid, 2003u);
    EXPECT_EQ(now.st_gid, 2003u);
    EXPECT_EQ(now.st_mode & 07777, 0644u);
  }
}

}  // namespace

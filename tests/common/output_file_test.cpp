// OutputFile replaces its target whole: through symbolic links, keeping the
// permission bits, in place where the directory takes no new file, only over
// the file it was opened on, a set of outputs all together or none, and never
// leaving a temporary behind: not on a drop, an exit or an interrupt.
#include "OutputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

mode_t modeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool writeWhole(const std::string& name, const std::string& text) {
  OutputFile out;
  return out.open(name) && out.write(text.data(), text.size()) && out.commit();
}

// Each target, written through the name "out": what "out" then reads, and
// which names the directory holds.
TEST(OutputFile, ReplacesTheFileANameLeadsTo) {
  const mode_t mask = ::umask(022);
  const struct {
    const char* what;
    void (*setUp)(const TempDir&);
    std::vector<std::string> names;
    mode_t mode;
  } cases[] = {
      {"no file", [](const TempDir&) {}, {"out"}, 0644},
      {"a file of mode 0640",
       [](const TempDir& t) {
         t.write("out", "old");
         ASSERT_EQ(::chmod(t.file("out").c_str(), 0640), 0);
       },
       {"out"},
       0640},
      {"a link to a file in a folder",
       [](const TempDir& t) {
         ASSERT_EQ(::mkdir(t.file("sub").c_str(), 0755), 0);
         t.write("sub/real", "old");
         ASSERT_EQ(::symlink("sub/real", t.file("out").c_str()), 0);
       },
       {"out", "sub"},
       0644},
      {"a dangling link",
       [](const TempDir& t) { ::symlink("made", t.file("out").c_str()); },
       {"made", "out"},
       0644},
      {"a file with a second name",
       [](const TempDir& t) {
         t.write("out", "old");
         ASSERT_EQ(::link(t.file("out").c_str(), t.file("other").c_str()), 0);
       },
       {"other", "out"},
       0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    c.setUp(t);
    const bool wasLink = isLink(t.file("out"));
    ASSERT_TRUE(writeWhole(t.file("out"), "new"));
    EXPECT_EQ(t.read("out"), "new");
    EXPECT_EQ(isLink(t.file("out")), wasLink);  // a link stays a link
    EXPECT_EQ(modeOf(t.file("out")), c.mode);
    EXPECT_EQ(t.list(), c.names);  // and no temporary
  }
  // The other name of a hard link keeps the old contents: the name written
  // leads to a new file.
  TempDir t;
  t.write("out", "old");
  ASSERT_EQ(::link(t.file("out").c_str(), t.file("other").c_str()), 0);
  ASSERT_TRUE(writeWhole(t.file("out"), "new"));
  EXPECT_EQ(t.read("other"), "old");
  ::umask(mask);
}

TEST(OutputFile, ADeviceIsWrittenInPlace) { ASSERT_TRUE(writeWhole("/dev/null", "new")); }

// Without root's rights: a file the user may not write is refused (a rename
// would pass over it), and a writable file in a folder that takes no new file
// is written in place.
TEST(OutputFile, PermissionsDecideBetweenReplacingAndWritingInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file and folder";
  TempDir t;
  t.write("readonly", "old");
  ASSERT_EQ(::chmod(t.file("readonly").c_str(), 0444), 0);
  OutputFile refused;
  EXPECT_FALSE(refused.open(t.file("readonly")));
  EXPECT_EQ(t.read("readonly"), "old");

  ASSERT_EQ(::mkdir(t.file("fixed").c_str(), 0755), 0);
  t.write("fixed/out", "old contents");
  ASSERT_EQ(::chmod(t.file("fixed").c_str(), 0555), 0);
  ASSERT_TRUE(writeWhole(t.file("fixed/out"), "new"));
  EXPECT_EQ(t.read("fixed/out"), "new");
}

// A temporary whose name is too long (its path past PATH_MAX, where the
// target's is not) fails the open: the target is not written in place.
TEST(OutputFile, ATemporaryThatCannotBeMadeFailsTheOpen) {
  TempDir t;
  // Folders down to a path of kDir characters, beside which "out" fits in
  // PATH_MAX and ".zvout-XXXXXX" does not.
  constexpr size_t kDir = PATH_MAX - 10;
  std::string folders;
  while (kDir - t.path().size() - folders.size() - 1 > 255) {
    folders += (folders.empty() ? "" : "/") + std::string(200, 'd');
    ASSERT_EQ(::mkdir(t.file(folders).c_str(), 0755), 0);
  }
  folders += "/" + std::string(kDir - t.path().size() - folders.size() - 2, 'e');
  ASSERT_EQ(::mkdir(t.file(folders).c_str(), 0755), 0);
  ASSERT_EQ(t.file(folders).size(), kDir);
  const std::string name = folders + "/out";
  t.write(name, "old");
  OutputFile out;
  EXPECT_FALSE(out.open(t.file(name)));
  EXPECT_EQ(t.read(name), "old");
}

// What the name holds: a file's contents, "a directory" or "nothing".
std::string holding(const TempDir& t, const std::string& name) {
  struct stat st;
  if (::lstat(t.file(name).c_str(), &st) != 0) return "nothing";
  return S_ISDIR(st.st_mode) ? "a directory" : t.read(name);
}

void directoryAt(const TempDir& t, const char* name) {
  ASSERT_EQ(::unlink(t.file(name).c_str()), 0);
  ASSERT_EQ(::mkdir(t.file(name).c_str(), 0755), 0);
}

// Two outputs "a" and "b" put in place together after something else took
// one of their names: that output fails, and each name holds what it held
// before commitAll (a previous file, "other", a directory, or nothing).
TEST(OutputFile, ASetIsPlacedOnlyOverTheFilesItWasOpenedOn) {
  const struct {
    const char* what;
    bool aBefore;  // "a" has a previous file ("b" always has one)
    void (*meanwhile)(const TempDir&);
    bool aFails;
    const char* aAfter;
    const char* bAfter;
  } cases[] = {
      {"b's name taken by a directory", true, [](const TempDir& t) { directoryAt(t, "b"); }, false,
       "old a", "a directory"},
      {"b's file replaced by another", true,
       [](const TempDir& t) {
         t.write("new", "other");
         ASSERT_EQ(::rename(t.file("new").c_str(), t.file("b").c_str()), 0);
       },
       false, "old a", "other"},
      {"a new, b's name taken by a directory", false, [](const TempDir& t) { directoryAt(t, "b"); },
       false, "nothing", "a directory"},
      {"a's name taken by a directory", true, [](const TempDir& t) { directoryAt(t, "a"); }, true,
       "a directory", "old b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    if (c.aBefore) t.write("a", "old a");
    t.write("b", "old b");
    OutputFile a, b;
    ASSERT_TRUE(a.open(t.file("a")) && a.write("new a", 5));
    ASSERT_TRUE(b.open(t.file("b")) && b.write("new b", 5));
    c.meanwhile(t);
    EXPECT_EQ(commitAll({&a, &b}), c.aFails ? &a : &b);
    EXPECT_EQ(holding(t, "a"), c.aAfter);
    EXPECT_EQ(holding(t, "b"), c.bAfter);
    std::vector<std::string> names = {"b"};  // and no temporary
    if (std::string(c.aAfter) != "nothing") names.insert(names.begin(), "a");
    EXPECT_EQ(t.list(), names);
  }
}

// An output that is not committed leaves the previous file and no temporary,
// however the writer ends: dropped, by exit, or by a signal (which still ends
// the program). An ignored signal stays ignored.
TEST(OutputFile, AnUncommittedOutputLeavesThePreviousFile) {
  const struct {
    const char* what;
    void (*end)();
    int status;  // of the child: exit code, or 128 + signal
  } cases[] = {
      {"dropped", [] {}, 0},
      {"exit", [] { std::exit(3); }, 3},
      {"SIGINT", [] { ::raise(SIGINT); }, 128 + SIGINT},
      {"SIGTERM", [] { ::raise(SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [] { ::raise(SIGHUP); }, 128 + SIGHUP},
      {"SIGINT ignored", [] { ::raise(SIGINT); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    t.write("out", "old");
    const pid_t child = ::fork();
    if (child == 0) {
      if (std::string(c.what) == "SIGINT ignored") ::signal(SIGINT, SIG_IGN);
      {
        OutputFile out;
        if (!out.open(t.file("out")) || !out.write("new", 3)) ::_exit(2);
        c.end();
      }
      ::_exit(0);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(child, &st, 0), child);
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), c.status);
    EXPECT_EQ(t.read("out"), "old");
    EXPECT_EQ(t.list(), std::vector<std::string>{"out"});
  }
}

}  // namespace

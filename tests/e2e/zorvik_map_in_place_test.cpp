// A map written in place (a FIFO, the console) takes the partial map only
// when the link fails, and then whole; a link that succeeds writes only the
// final map there, opening a FIFO once, so that its reader, which stops at the
// first end of file, gets the map and zorvik never waits for a second reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "zorvik_link_support.h"

namespace {

const char kLkr[] = "CODEPAGE NAME=page START=0x0 END=0xFF\n";
const char kPartial[] = "Linker Error Map File - Created ";
const char kFinal[] = "\nLinker Map File - Created ";

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Reads what one opening of the FIFO gives, up to its end of file, while
// zorvik runs; a reader still waiting once zorvik has ended is released.
struct FifoReader {
  explicit FifoReader(const std::string& path)
      : path(path), thread([this] {
          const int fd = ::open(this->path.c_str(), O_RDONLY);
          if (fd < 0) return;
          char buf[4096];
          for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
          ::close(fd);
        }) {}
  std::string finish() {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    thread.join();
    return text;
  }
  std::string path;
  std::string text;
  std::thread thread;
};

// main.o calls _util, which util.o defines: the link fails without it.
RunResult linkInto(const LinkDir& d, bool withUtil, const std::string& map) {
  d.t.write("app.lkr", std::string(kLkr) + "FILES main.o" + (withUtil ? " util.o" : "") + "\n");
  return runProgramWithin(5, ZORVIK_EXE, {"app.lkr", "/o", "app.cof", "/m", map}, d.t.path());
}

void writeObjects(const LinkDir& d) {
  d.object("main.o", definer("main.o", {"_main"}, {"_util"}));
  d.object("util.o", definer("util.o", {"_util"}));
}

TEST(ZorvikMapInPlace, AFifoGetsOnlyTheFinalMapOfASuccessfulLink) {
  LinkDir d;
  writeObjects(d);
  ASSERT_EQ(::mkfifo(d.t.file("map.fifo").c_str(), 0644), 0);
  FifoReader reader(d.t.file("map.fifo"));
  RunResult r = linkInto(d, true, "map.fifo");
  const std::string map = reader.finish();
  EXPECT_EQ(r.out, linkedRun());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(occurrences(map, kPartial), 0u) << map;
  EXPECT_EQ(occurrences(map, kFinal), 1u) << map;
}

TEST(ZorvikMapInPlace, AFifoGetsTheWholePartialMapOfAFailedLink) {
  LinkDir d;
  writeObjects(d);
  ASSERT_EQ(::mkfifo(d.t.file("map.fifo").c_str(), 0644), 0);
  FifoReader reader(d.t.file("map.fifo"));
  RunResult r = linkInto(d, false, "map.fifo");
  const std::string map = reader.finish();
  EXPECT_EQ(r.out, errorRun("could not resolve symbol '_util' in file './main.o'."));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(occurrences(map, kPartial), 1u) << map;
  EXPECT_NE(map.find("CODEPAGES:\n"), std::string::npos) << map;
  EXPECT_EQ(occurrences(map, kFinal), 0u) << map;
}

// The console is a pipe here: the map comes between the banner and the
// summary, the partial map only after a failed link.
TEST(ZorvikMapInPlace, TheConsoleGetsTheMapInOrderWithItsLines) {
  for (bool linked : {true, false}) {
    LinkDir d;
    writeObjects(d);
    RunResult r = linkInto(d, linked, "/dev/stdout");
    const std::string summary = "\nErrors    : ";
    EXPECT_EQ(r.status, linked ? 0 : 1);
    EXPECT_EQ(r.out.rfind(banner(), 0), 0u) << r.out;
    EXPECT_EQ(occurrences(r.out, kPartial), linked ? 0u : 1u) << r.out;
    EXPECT_EQ(occurrences(r.out, kFinal), linked ? 1u : 0u) << r.out;
    const size_t map = r.out.find(linked ? kFinal : kPartial);
    EXPECT_LT(map, r.out.find(summary)) << r.out;
    std::vector<std::string> files = {"app.lkr", "main.o", "util.o"};
    if (linked) files.insert(files.begin(), "app.cof");
    EXPECT_EQ(d.t.list(), files);
  }
}


// In a sticky directory (as /tmp) a user may write another user's file of mode
// 0666 but not rename over it: the map is written in place and the link
// succeeds. Root sets the scene and runs zorvik as another user.
TEST(ZorvikMapInPlace, AMapTheUserMayWriteButNotReplaceIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the map and the directory other owners";
  const std::vector<std::string> asOther = {"--reuid=2004", "--regid=2004", "--clear-groups"};
  LinkDir d;
  std::vector<std::string> probe = asOther;
  probe.insert(probe.end(), {"/usr/bin/test", "-x", ZORVIK_EXE});
  if (runProgram("/usr/bin/setpriv", probe, d.t.path()).status != 0)
    GTEST_SKIP() << "another user cannot run " << ZORVIK_EXE << " from where it lies";
  writeObjects(d);
  d.t.write("app.lkr", std::string(kLkr) + "FILES main.o util.o\n");
  const std::string dir = d.t.file("shared");
  ASSERT_EQ(::chmod(d.t.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
  d.t.write("shared/app.map", "previous map\n");
  ASSERT_EQ(::chown(d.t.file("shared/app.map").c_str(), 2003, 2003), 0);
  ASSERT_EQ(::chmod(d.t.file("shared/app.map").c_str(), 0666), 0);
  struct stat before;
  ASSERT_EQ(::stat(d.t.file("shared/app.map").c_str(), &before), 0);
  std::vector<std::string> args = asOther;
  args.insert(args.end(), {ZORVIK_EXE, "app.lkr", "/o", "shared/app.cof", "/m", "shared/app.map"});
  RunResult r = runProgram("/usr/bin/setpriv", args, d.t.path());
  EXPECT_EQ(r.out, linkedRun()) << r.err;
  EXPECT_EQ(r.status, 0);
  struct stat after;
  ASSERT_EQ(::stat(d.t.file("shared/app.map").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 2003u);
  EXPECT_EQ(occurrences(d.t.read("shared/app.map"), kFinal), 1u);
  std::vector<std::string> shared;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    shared.push_back(entry.path().filename().string());
  std::sort(shared.begin(), shared.end());
  EXPECT_EQ(shared, (std::vector<std::string>{"app.cof", "app.map"}));
}

}  // namespace

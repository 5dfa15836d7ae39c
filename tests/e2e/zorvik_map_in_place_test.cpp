// A map written in place (a FIFO, the console) takes the partial map only
// when the link fails, and then whole; a link that succeeds writes only the
// final map there, opening a FIFO once, so that its reader, which stops at the
// first end of file, gets the map and zorvik never waits for a second reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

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

}  // namespace

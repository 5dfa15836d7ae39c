// TempDir, the tests' scratch directory: its removal makes writable again what
// a test made read-only, and follows no symbolic link while doing so, so that a
// link a test puts in it (to the build tree the tests run from, to the source
// tree, to any directory it does not own) leaves that directory as it was.
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

// The permission bits of the directory a path names, in octal ("" if none).
std::string modeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return octal;
}

TEST(TempDir, RemovalKeepsTheModesOfTheDirectoriesItLinksTo) {
  // A directory outside the one removed, of a mode other than the 0700 that
  // the removal gives, so that a link followed shows whatever the trees' modes.
  TempDir other;
  ASSERT_EQ(::mkdir(other.file("shared").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(other.file("shared").c_str(), 0751), 0);
  other.write("shared/keep", "keep");
  const std::vector<std::string> targets = {ZV_BINARY_DIR, std::string(ZV_BINARY_DIR) + "/src",
                                            ZV_SOURCE_DIR, other.file("shared")};
  std::map<std::string, std::string> before;
  for (const std::string& target : targets) before[target] = modeOf(target);

  std::string removed;
  {
    TempDir t;
    removed = t.path();
    // Links at the top and inside a read-only directory, whose mode the
    // removal has to change to empty it.
    ASSERT_EQ(::mkdir(t.file("readonly").c_str(), 0700), 0);
    for (size_t i = 0; i < targets.size(); ++i) {
      for (const std::string& dir : {std::string(), std::string("readonly/")}) {
        const std::string link = t.file(dir + "link" + std::to_string(i));
        ASSERT_EQ(::symlink(targets[i].c_str(), link.c_str()), 0) << link;
      }
    }
    ASSERT_EQ(::chmod(t.file("readonly").c_str(), 0500), 0);
  }

  for (const std::string& target : targets) {
    EXPECT_EQ(modeOf(target), before[target]) << target;
    if (modeOf(target) != before[target])  // put back what the removal changed
      ::chmod(target.c_str(), static_cast<mode_t>(std::stoul(before[target], nullptr, 8)));
  }
  EXPECT_EQ(other.read("shared/keep"), "keep");  // the removal did not pass the link either
  struct stat st;
  EXPECT_NE(::lstat(removed.c_str(), &st), 0) << removed << " is left";
}

}  // namespace

// The README's two commands on fresh build trees of this source. The default
// build makes the programs and what the example needs, not the test programs,
// even where GoogleTest is installed; without GoogleTest (simulated with
// CMAKE_DISABLE_FIND_PACKAGE_GTest) the example still runs, and the test
// command builds its target and its run says what to install.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RunProgram.h"

namespace {

const std::string kHint =
    "GoogleTest is not installed, so the tests were not built. Install it (Debian or Ubuntu: "
    "apt-get "
    "install libgtest-dev) and configure again, or configure with -DZV_TESTS=OFF to build the "
    "programs "
    "alone.";

RunResult cmake(const TempDir& t, const std::vector<std::string>& args) {
  return runProgram(ZV_CMAKE_COMMAND, args, t.path());
}

RunResult configure(const TempDir& t, const std::string& tree, const std::string& option) {
  return cmake(t, {"-S", ZV_SOURCE_DIR, "-B", tree, "-DCMAKE_BUILD_TYPE=Debug",
                   "-DCMAKE_CXX_COMPILER=" ZV_CXX_COMPILER, option});
}

TEST(BuildWithoutGoogleTest, ProgramsBuildTheExampleRunsAndTheTestRunSaysWhatToInstall) {
#ifdef ZV_SANITIZED
  GTEST_SKIP() << "builds the programs without sanitizers; the plain test run covers it";
#endif
  TempDir t;
  RunResult conf = configure(t, "build", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON");
  ASSERT_EQ(conf.status, 0) << conf.out << conf.err;
  EXPECT_NE(conf.err.find("GoogleTest is not installed, so the tests were not built."),
            std::string::npos)
      << conf.err;

  RunResult build = cmake(t, {"--build", "build", "-j3"});
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  RunResult example = runProgram(std::string(ZV_SOURCE_DIR) + "/examples/run.sh", {t.file("build")},
                                 t.path());
  EXPECT_EQ(example.status, 0) << example.err;
  EXPECT_NE(example.out.find("Member: 'math.o'"), std::string::npos) << example.out;
  EXPECT_NE(example.out.find(":04000C000C20F00FC5\n"), std::string::npos) << example.out;
  EXPECT_NE(example.out.find(":08001800010112EC00F0006F81\n"), std::string::npos) << example.out;
  EXPECT_TRUE(t.exists("build/example/led.lst"));  // the run keeps its files in the build

  RunResult testBuild = cmake(t, {"--build", "build", "-j3", "--target", "tests"});
  ASSERT_EQ(testBuild.status, 0) << testBuild.out << testBuild.err;
  RunResult tests = runProgram(ZV_CTEST_COMMAND, {"--test-dir", "build", "--output-on-failure"},
                               t.path());
  EXPECT_NE(tests.status, 0);
  EXPECT_NE(tests.out.find(kHint + "\n"), std::string::npos) << tests.out;
  EXPECT_NE(tests.out.find("GoogleTestMissing (Failed)"), std::string::npos) << tests.out;

  // Tests switched off: no warning, no test that fails.
  RunResult off = configure(t, "build-off", "-DZV_TESTS=OFF");
  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(off.err.find("GoogleTest"), std::string::npos) << off.err;
}

// With GoogleTest found, the default build makes the programs and make_example
// and nothing of the tests' folder: no object, library or program there.
TEST(BuildWithGoogleTest, DefaultBuildMakesNoTestProgram) {
#ifdef ZV_SANITIZED
  GTEST_SKIP() << "builds the programs without sanitizers; the plain test run covers it";
#endif
  TempDir t;
  RunResult conf = configure(t, "build", "-DZV_TESTS=ON");
  ASSERT_EQ(conf.status, 0) << conf.out << conf.err;
  ASSERT_EQ(conf.err.find("GoogleTest is not installed"), std::string::npos) << conf.err;
  RunResult build = cmake(t, {"--build", "build", "-j3"});
  ASSERT_EQ(build.status, 0) << build.out << build.err;

  for (const char* made : {"src/linker/zorvik", "src/librarian/quandel", "src/hex/pellund",
                           "src/cod/vostrum", "examples/make_example"})
    EXPECT_TRUE(t.exists("build/" + std::string(made))) << made;
  namespace fs = std::filesystem;
  std::string built;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(t.file("build/tests"))) {
    const std::string ext = e.path().extension().string();
    const bool executable = e.is_regular_file() &&
                            (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (ext == ".o" || ext == ".a" || executable) built += " " + e.path().filename().string();
  }
  EXPECT_EQ(built, "") << "built by the default target";
}

}  // namespace

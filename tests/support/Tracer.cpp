/*
 * Finds a strace that works here and prepares what a traced run needs. findTracer tries each PATH
 * directory, then /usr/bin and /bin, and accepts the first strace that can trace /bin/true. The
 * other two functions read the environment.
 */
#include "Tracer.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

Tracer findTracer(const TempDir& t) {
  std::vector<std::string> dirs;
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(path, dir, ':');)
    if (!dir.empty()) dirs.push_back(dir);
  dirs.insert(dirs.end(), {"/usr/bin", "/bin"});
  std::string whyNot = "strace is not installed (not on PATH, in /usr/bin or in /bin)";
  for (const std::string& dir : dirs) {
    const std::string strace = dir + "/strace";
    if (access(strace.c_str(), X_OK) != 0) continue;
    RunResult probe = runProgram(strace, {"-o", "/dev/null", "/bin/true"}, t.path());
    if (probe.status == 0) return {strace, ""};
    // Only the reason from the last strace that failed is kept.
    whyNot = strace + " cannot trace here (status " + std::to_string(probe.status) +
             "): " + probe.err;
  }
  return {"", whyNot};
}

std::vector<std::string> tracedEnvironment() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Existing options are kept and detect_leaks=0 is appended, so "halt_on_error=1" becomes
  // "halt_on_error=1:detect_leaks=0".
  return {std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
          "detect_leaks=0"};
}

bool inCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

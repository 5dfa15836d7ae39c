// strace, for end-to-end tests that watch or steer a program's system calls.
#ifndef ZV_TESTS_TRACER_H
#define ZV_TESTS_TRACER_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"

// The first strace on PATH (then in /usr/bin and /bin) that can trace a
// program here (tracing needs ptrace, which a container may forbid): its path,
// or why none can be used.
struct Tracer {
  std::string path;
  std::string whyNot;
};
Tracer findTracer(const TempDir& t);

// The environment of a traced program: the leak checker of a sanitizer build
// stops the process with ptrace at its exit, which fails under strace, so it
// is switched off; nothing else is.
std::vector<std::string> tracedEnvironment();

// Whether the run is continuous integration (CI=true), where strace is
// installed and its absence is a fault rather than a reason to skip.
bool inCi();

// Ends the calling test (or fixture set-up) where `tracer` cannot be used: a
// failure under continuous integration, a skip elsewhere.
#define ZV_REQUIRE_TRACER(tracer)                                             \
  do {                                                                        \
    if ((tracer).whyNot.empty()) break;                                       \
    if (inCi()) FAIL() << (tracer).whyNot << " (CI=true: the test must run)"; \
    GTEST_SKIP() << (tracer).whyNot;                                          \
  } while (0)

#endif

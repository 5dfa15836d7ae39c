// Shared pieces of the end-to-end tests of how the programs replace their
// outputs: each program's inputs and outputs, a working directory that holds
// the previous outputs and the outputs of a complete run to compare with, and
// readers of the traces strace writes.
#ifndef ZV_TESTS_E2E_OUTPUT_TEST_UTIL_H
#define ZV_TESTS_E2E_OUTPUT_TEST_UTIL_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Banner.h"
#include "CoffBuilder.h"
#include "ProcessorIds.h"
#include "RunProgram.h"

namespace output_test {

const uint32_t kQuenby = procIdNamed("QNBY122");
const uint32_t kMirrow = procIdNamed("MRRW007");

inline std::vector<uint16_t> counting(size_t n) {
  std::vector<uint16_t> words(n);
  for (size_t i = 0; i < n; ++i) words[i] = static_cast<uint16_t>(i * 7 & 0x3FFF);
  return words;
}

// A link of one object of 8 KB code; "dir" is a directory that the error run
// names as its executable.
inline void linkInputs(const TempDir& t) {
  CoffBuilder b("main.o");
  b.optionalHeader(kQuenby, 16);
  b.words(b.section(".code", SCN_CODE), counting(4096));
  for (int i = 0; i < 50; ++i) b.symbol("symbol_" + std::to_string(i), 2 * i, 1, C_EXT);
  ASSERT_TRUE(b.writeFile(t.file("main.o")));
  t.write("app.lkr", "CODEPAGE NAME=page START=0x0 END=0xFFFF\nFILES main.o\n");
  ASSERT_EQ(mkdir(t.file("dir").c_str(), 0755), 0);
}

// An executable of 120 KB of code, for pellund.
inline void hexInputs(const TempDir& t) {
  CoffBuilder b("prog.cof");
  b.optionalHeader(kMirrow, 14).fileFlags(0x0002);
  b.words(b.section(".code", SCN_CODE), counting(60000));
  ASSERT_TRUE(b.writeFile(t.file("prog.cof")));
}

// An executable of 200 words, a line of top.asm each, for vostrum.
inline void codInputs(const TempDir& t) {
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
inline void libraryInputs(const TempDir& t) {
  for (const char* name : {"a.o", "b.o", "c.o"}) {
    CoffBuilder b(name);
    b.optionalHeader(kQuenby, 16);
    b.words(b.section(std::string(".") + name[0], SCN_CODE), counting(4096));
    ASSERT_TRUE(b.writeFile(t.file(name)));
  }
  ASSERT_EQ(runProgram(QUANDEL_EXE, {"/q", "/c", "x.lib", "a.o", "b.o", "c.o"}, t.path()).status,
            0);
}

// A program's quiet run: every write it makes goes to an output. `outputs`
// are in the order the program puts them in place.
struct Program {
  const char* what;
  const char* exe;
  std::vector<std::string> args;
  std::vector<std::string> outputs;
  void (*inputs)(const TempDir&);
  const char* (*banner)();
};

const Program kZorvik = {"zorvik",
                         ZORVIK_EXE,
                         {"/q", "app.lkr", "/o", "app.cof", "/m", "app.map"},
                         {"app.cof", "app.map"},
                         linkInputs,
                         linkerBanner};
const Program kPellund = {"pellund",    PELLUND_EXE, {"/q", "prog.cof"},
                          {"prog.hex"}, hexInputs,   hexConverterBanner};
const Program kPellundInhx8s = {
    "pellund INHX8S",         PELLUND_EXE, {"/q", "/a", "INHX8S", "prog.cof"},
    {"prog.hxl", "prog.hxh"}, hexInputs,   hexConverterBanner};
const Program kVostrum = {"vostrum",          VOSTRUM_EXE,
                          {"/q", "prog.cof"}, {"prog.cod", "prog.lst"},
                          codInputs,          codConverterBanner};
const Program kQuandel = {"quandel /r", QUANDEL_EXE,   {"/q", "/r", "x.lib", "a.o", "b.o", "c.o"},
                          {"x.lib"},    libraryInputs, librarianBanner};

const Program kPrograms[] = {kZorvik, kPellund, kPellundInhx8s, kVostrum, kQuandel};

// The program's arguments without /q: a run that prints its messages.
inline std::vector<std::string> loud(const Program& p) {
  std::vector<std::string> args;
  std::copy_if(p.args.begin(), p.args.end(), std::back_inserter(args),
               [](const std::string& a) { return a != "/q"; });
  return args;
}

// What a run that prints these errors and warnings writes to the console.
inline std::string console(const Program& p, const std::vector<std::string>& errors,
                           const std::vector<std::string>& warnings = {}) {
  std::string out = std::string(p.banner()) + "\n" + noticeBanner() + "\n\n";
  for (const std::string& w : warnings) out += "Warning - " + w + "\n";
  for (const std::string& e : errors) out += "Error - " + e + "\n";
  return out + "Errors    : " + std::to_string(errors.size()) +
         "\nWarnings  : " + std::to_string(warnings.size()) + "\n\n";
}

// Whether `a` is `b` but for a time stamp: the same length, every difference
// within one short stretch.
inline bool sameButForTime(const std::string& a, const std::string& b) {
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

  // Removes the previous file of the output `name`: the run makes it anew.
  void removePrevious(const std::string& name) {
    ASSERT_EQ(::unlink(cDir.file(name).c_str()), 0);
    cPrevious.erase(name);
    cFiles.erase(std::find(cFiles.begin(), cFiles.end(), name));
  }

  // Every output as before; the directory holds what it held.
  void expectPreviousOutputs() const {
    for (const auto& [name, bytes] : cPrevious)
      EXPECT_TRUE(cDir.exists(name) && cDir.read(name) == bytes) << name << " was replaced";
    EXPECT_EQ(cDir.list(), cFiles);
  }

  // Every output as a complete run writes it; the directory holds what it held.
  void expectCompleteOutputs() const {
    for (const auto& [name, bytes] : cComplete)
      EXPECT_TRUE(sameButForTime(cDir.read(name), bytes)) << name << " is not complete";
    EXPECT_EQ(cDir.list(), cFiles);
  }

  // Whether every output is the previous one, or every output the complete one.
  bool allPrevious() const {
    return std::all_of(cPrevious.begin(), cPrevious.end(), [&](const auto& file) {
      return cDir.exists(file.first) && cDir.read(file.first) == file.second;
    });
  }
  bool allComplete() const {
    return std::all_of(cComplete.begin(), cComplete.end(), [&](const auto& file) {
      return cDir.exists(file.first) && sameButForTime(cDir.read(file.first), file.second);
    });
  }
  // The names the directory held before the run.
  const std::vector<std::string>& files() const { return cFiles; }
  // The output `name` as a complete run writes it.
  const std::string& complete(const std::string& name) const { return cComplete.at(name); }

 private:
  TempDir cDir;
  std::map<std::string, std::string> cPrevious;
  std::map<std::string, std::string> cComplete;
  std::vector<std::string> cFiles;
};

// The lines of the calls of `call` in a trace written by strace (-f or not),
// in the order they were made.
inline std::vector<std::string> callsOf(const std::string& trace, const std::string& call) {
  std::vector<std::string> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::string::size_type at = line.find_first_not_of("0123456789 ");
    if (at != std::string::npos && line.compare(at, call.size() + 1, call + "(") == 0)
      calls.push_back(line.substr(at));
  }
  return calls;
}

// The numbers, from 1, of the calls of `call` in the trace whose line holds
// `mark`, as strace's inject=...:when= counts the calls.
inline std::vector<size_t> callNumbers(const std::string& trace, const std::string& call,
                                       const std::string& mark) {
  const std::vector<std::string> calls = callsOf(trace, call);
  std::vector<size_t> numbers;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].find(mark) != std::string::npos) numbers.push_back(i + 1);
  return numbers;
}

}  // namespace output_test

#endif

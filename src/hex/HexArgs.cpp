/*
 * Turns pellund's arguments into HexArgs: /r adds a checked address range, /a picks the format, /q
 * is passed over, and the first other word becomes the COFF name. The helpers usage and fault
 * print to standard error unless quiet and return false, so the parser can return their result
 * directly.
 */
#include "HexArgs.h"

#include <iostream>
#include <list>

#include "Args.h"
#include "NumberReader.h"
#include "Reporter.h"
#include "TextHelpers.h"

namespace {

bool usage() {
  if (!isQuiet()) std::cerr << hexUsageText() << std::endl;
  return false;
}

bool fault(const char* message) {
  if (!isQuiet()) std::cerr << message << std::endl;
  return false;
}

// "BBBB-EEEE": two numbers (decimal, or "0x" and hex digits, within 32 bits),
// the second not below the first.
bool readRange(const std::string& text, AddrRange& range) {
  // Exactly two pieces are needed, so text with no dash or with two dashes is refused.
  std::list<std::string> pieces = split(text, '-');
  if (pieces.size() != 2) return false;
  uint64_t start = 0, end = 0;
  if (!readNumber(pieces.front(), kAddressNumber, start) ||
      !readNumber(pieces.back(), kAddressNumber, end)) {
    return false;
  }
  // An end equal to the start is allowed and gives a one-address range.
  if (end < start) return false;
  range = AddrRange(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
  return true;
}

bool readFormat(const std::string& text, HexFormat& format) {
  if (text == "INHX8M")
    format = INHX8M;
  else if (text == "INHX8S")
    format = INHX8S;
  else if (text == "INHX32")
    format = INHX32;
  else
    return false;
  return true;
}

}  // namespace

std::string hexUsageText() {
  return "Usage: pellund [/a <hexformat>] [/r 0xBBBB-0xEEEE]... [/q] <coffFile>\n"
         "   where, <hexformat> is {INHX32, INHX8S, INHX8M} \n"
         "          0xBBBB is the beginning program memory address of a range to include\n"
         "          0xEEEE is the ending program memory address of a range to include\n"
         "   If no /r option is present, all rom sections will be included.\n";
}

bool parseHexArgs(int argc, char** argv, HexArgs& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const std::string key = isSwitchWord(word) ? foldSwitch(word) : word;
    // Switches that take a value read argv[i + 1] and then skip it with ++i.
    const bool hasNext = i + 1 < argc;
    if (key == "-r" || key == "/r") {
      if (!hasNext) return usage();
      AddrRange range;
      if (!readRange(argv[i + 1], range)) {
        return fault("/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB");
      }
      args.cRanges.push_back(range);
      ++i;
    } else if (key == "-q" || key == "/q") {
      // The pre-scan has set quiet mode.
    } else if (key == "-a" || key == "/a") {
      // A trailing /a with no value reads as an empty name, which readFormat refuses, so the
      // format message is printed, not the usage text.
      if (!readFormat(hasNext ? argv[i + 1] : "", args.cFormat)) {
        return fault("-a switch requires {INHX32, INHX8S, INHX8M}");
      }
      ++i;
    } else if (args.cCoffName.empty()) {
      args.cCoffName = word;
    } else {
      return usage();
    }
  }
  // A line of switches only still needs a COFF file.
  if (args.cCoffName.empty()) return usage();
  return true;
}

// docs/processors.md publishes the processor table; its tables must say what
// the code does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DocTables.h"
#include "mgproc.h"

#ifndef ZV_SOURCE_DIR
#error "ZV_SOURCE_DIR must name the source tree"
#endif

static std::string sourceFile(const std::string& path) { return sourceText(ZV_SOURCE_DIR, path); }

// The body rows of the table of docs/processors.md whose header row starts
// with `header`.
static std::vector<std::vector<std::string>> tableAfter(const std::string& header) {
  // This two-argument call resolves by overload to the tableAfter declared in DocTables.h, not to
  // this function.
  return tableAfter(sourceFile("docs/processors.md"), header);
}

static uint32_t number(const std::string& text) {
  // Base 0 reads both decimal cells and 0x-prefixed hexadecimal cells; a cell that is not a number
  // reads as 0.
  return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

static const char* familyName(CoreFamily family) {
  // Indexed by CoreFamily value: 0 prints "?", and 1 to 4 are the families in the order the loop
  // in ProseMatchesTheCode walks them.
  static const char* const names[] = {"?", "Mirrow", "Quenby", "Tarsel", "Halvern"};
  return names[family];
}

static std::string hex(uint32_t value, int digits) {
  char text[16];
  // Upper-case hexadecimal, zero-padded to `digits`; for example, 0x3012 with 4 digits.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

TEST(ProcessorDoc, DeviceTableMatchesTheCode) {
  std::vector<std::vector<std::string>> rows = tableAfter("| Code | Name |");
  // There is one row for each code from FIRST_PROCESSOR to LAST_PROCESSOR inclusive.
  ASSERT_EQ(rows.size(), LAST_PROCESSOR - FIRST_PROCESSOR + 1u) << "one row per device";
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    ASSERT_EQ(r.size(), 9u);
    // Row i describes code FIRST_PROCESSOR + i, so the page must list the devices in code order
    // with no gaps.
    ProcessorType p = static_cast<ProcessorType>(FIRST_PROCESSOR + i);
    SCOPED_TRACE(r[0]);
    EXPECT_EQ(number(r[0]), p);
    EXPECT_EQ(r[1], processorName(p));
    EXPECT_EQ(r[2], familyName(processorFamily(p)));
    EXPECT_EQ(r[3], hex(processorToProcType(p), 4));
    EXPECT_EQ(number(r[4]), programMemorySize(p));
    EXPECT_EQ(number(r[5]), numCodePages(p));
    EXPECT_EQ(number(r[6]), dataMemorySize(p));
    EXPECT_EQ(number(r[7]), numDataBanks(p));
    // The GPR start is the lowest offset of bank 0 that isGpr accepts.
    uint32_t gpr = number(r[8]);
    EXPECT_TRUE(isGpr(p, gpr));
    // At offset 0 there is no lower offset to check.
    if (gpr > 0) {
      EXPECT_FALSE(isGpr(p, gpr - 1));
    }
  }
}

TEST(ProcessorDoc, FamilyTableMatchesTheCode) {
  std::vector<std::vector<std::string>> rows = tableAfter("| Family |");
  // There are four rows, one per family, in the page's order.
  ASSERT_EQ(rows.size(), 4u);
  // A device of each family, in the document's order.
  const ProcessorType devices[] = {7, 122, 1, 133};
  // The instruction word widths are written out here, matched by index to devices.
  const uint32_t wordBits[] = {14, 16, 12, 16};
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    ASSERT_EQ(r.size(), 7u);
    ProcessorType p = devices[i];
    EXPECT_EQ(r[0], familyName(processorFamily(p)));
    EXPECT_EQ(number(r[1]), wordBits[i]);
    EXPECT_EQ(number(r[2]), romWidthBits(p));
    EXPECT_EQ(number(r[3]), codePageSize(p));
    EXPECT_EQ(number(r[4]), dataBankSize(p));
    EXPECT_EQ(number(r[5]), maxProgramAddress(p));
    EXPECT_EQ(number(r[6]), maxDataAddress(p));
  }
}

// The text around the tables: the count and range of codes (here and in the
// README), each family's name prefix and the worked example of the scheme.
TEST(ProcessorDoc, ProseMatchesTheCode) {
  const std::string doc = sourceFile("docs/processors.md");
  const std::string count = std::to_string(LAST_PROCESSOR - FIRST_PROCESSOR + 1);
  // Each phrase must appear word for word, so rewording the sentence in the page fails the test
  // just as a wrong count does.
  EXPECT_NE(doc.find("know " + count + " devices"), std::string::npos);
  EXPECT_NE(doc.find("processor code (" + std::to_string(FIRST_PROCESSOR) + " to " +
                     std::to_string(LAST_PROCESSOR) + ")"),
            std::string::npos);
  EXPECT_NE(sourceFile("README.md").find("the " + count + " devices"), std::string::npos);

  for (CoreFamily family = CORE_MIRROW; family <= CORE_HALVERN; ++family) {
    std::smatch prefix;
    const std::string name = familyName(family);
    // Captures the upper-case prefix written just before the family name in parentheses, as in
    // "TRSL (Tarsel)".
    ASSERT_TRUE(std::regex_search(doc, prefix, std::regex("([A-Z0-9]+) \\(" + name + "\\)")))
        << "no prefix for " << name;
    for (uint32_t code = FIRST_PROCESSOR; code <= LAST_PROCESSOR; ++code) {
      ProcessorType p = static_cast<ProcessorType>(code);
      if (processorFamily(p) != family) continue;
      // Compares as many leading characters as the prefix has; a name shorter than the prefix is
      // compared whole and fails.
      EXPECT_EQ(std::string(processorName(p)).substr(0, prefix.length(1)), prefix[1])
          << "a " << name << " device's name starts with " << prefix[1];
    }
  }

  std::smatch example;
  ASSERT_TRUE(std::regex_search(
      doc, example, std::regex("code (\\d+) is the (\\w+) device (\\w+) with id (0x[0-9A-F]+)")));
  ProcessorType p = static_cast<ProcessorType>(number(example[1]));
  EXPECT_EQ(example[2], familyName(processorFamily(p)));
  EXPECT_EQ(example[3], processorName(p));
  EXPECT_EQ(example[4], hex(processorToProcType(p), 4));
}

// The processor table against the device groups, the family geometry and the
// lookups' round trips. Every code is in exactly one group: a new device joins
// the group of its values or opens one. The rules that every row keeps (name,
// id, banks, program reach) are in processor_rules_test.cpp.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mgproc.h"

// One row per set of devices that share a family, program words, code pages, data bytes, banks and
// the offset where general-purpose registers start in every bank. A code's row fixes every
// expected value of the size lookups for that code.
struct DeviceGroup {
  CoreFamily family;
  std::vector<int> codes;
  uint32_t programSize, pages, dataSize, banks, gprFrom;
};

// The table is a function-local static, built on first call and returned by reference, so each
// test reads the same rows without copying them.
static const std::vector<DeviceGroup>& deviceGroups() {
  static const std::vector<DeviceGroup> groups = {
      {CORE_MIRROW, {105, 111}, 0x200, 1, 0x100, 2, 0x0C},
      {CORE_MIRROW, {25, 37, 38, 59, 86, 100}, 0x200, 1, 0x100, 2, 0x20},
      {CORE_MIRROW, {81, 106, 112, 113}, 0x400, 1, 0x100, 2, 0x0C},
      {CORE_MIRROW, {7, 11, 17, 26, 35, 39, 40, 58, 60, 61, 87}, 0x400, 1, 0x100, 2, 0x20},
      {CORE_MIRROW, {107}, 0x400, 1, 0x200, 4, 0x20},
      {CORE_MIRROW,
       {8, 12, 15, 16, 27, 36, 41, 42, 43, 44, 47, 48, 50, 55, 62, 63, 65, 66, 88, 99, 102, 104},
       0x800,
       1,
       0x100,
       2,
       0x20},
      {CORE_MIRROW, {64, 77, 108, 114, 115, 116}, 0x800, 1, 0x200, 4, 0x20},
      {CORE_MIRROW,
       {14, 45, 46, 49, 51, 52, 53, 56, 67, 68, 69, 70, 72, 73, 101, 103},
       0x1000,
       2,
       0x100,
       2,
       0x20},
      {CORE_MIRROW, {78, 79, 80, 82, 83, 84, 117, 118}, 0x1000, 2, 0x200, 4, 0x20},
      {CORE_MIRROW, {71, 75}, 0x1800, 3, 0x200, 4, 0x20},
      {CORE_MIRROW, {54, 57, 74, 76, 85, 109, 110, 119, 120}, 0x2000, 4, 0x200, 4, 0x20},
      {CORE_QUENBY, {122, 123, 131}, 0x800, 1, 0x400, 4, 0x20},
      {CORE_QUENBY, {124, 132}, 0x1000, 1, 0x400, 4, 0x20},
      {CORE_QUENBY, {125}, 0x2000, 1, 0x400, 4, 0x20},
      {CORE_QUENBY, {126}, 0x2000, 1, 0x800, 8, 0x20},
      {CORE_QUENBY, {127, 128, 129, 130}, 0x4000, 2, 0x800, 8, 0x20},
      {CORE_TARSEL, {19}, 0x180, 1, 0x20, 1, 0x08},
      {CORE_TARSEL, {3, 4, 9}, 0x200, 1, 0x20, 1, 0x07},
      {CORE_TARSEL, {20, 21, 22, 23, 24, 28, 89, 90, 91, 92, 121}, 0x200, 1, 0x20, 1, 0x08},
      {CORE_TARSEL, {29, 30, 93}, 0x400, 2, 0x20, 1, 0x08},
      {CORE_TARSEL, {5, 6, 10, 13}, 0x400, 2, 0x40, 2, 0x07},
      {CORE_TARSEL, {18}, 0x400, 2, 0x50, 3, 0x08},
      {CORE_TARSEL, {1, 2}, 0x400, 2, 0x80, 4, 0x08},
      {CORE_TARSEL, {33, 34, 97, 98}, 0x800, 4, 0x80, 4, 0x07},
      {CORE_TARSEL, {31, 32, 94, 95, 96}, 0x800, 4, 0x80, 4, 0x08},
      {CORE_HALVERN, {133, 135}, 0x4000, 1, 0x200, 2, 0x00},
      {CORE_HALVERN, {134, 136, 137, 138, 139}, 0x8000, 1, 0x600, 6, 0x00},
  };
  return groups;
}

// Family-wide constants. bankShift is log2 of bankSize: 0x80 is 2^7, 0x100 is 2^8 and 0x20 is 2^5.
struct FamilyGeometry {
  uint32_t romWidth, pageSize, bankSize, maxProgram, maxData, bankShift;
};

static FamilyGeometry familyGeometry(CoreFamily family) {
  switch (family) {
    case CORE_MIRROW: return {14, 0x800, 0x80, 0x1FFF, 0x1FF, 7};
    case CORE_QUENBY: return {16, 0x2000, 0x100, 0xFFFF, 0xFFF, 8};
    case CORE_TARSEL: return {12, 0x200, 0x20, 0x7FF, 0x7F, 5};
    // The default branch serves CORE_HALVERN, the one family in the table without its own case.
    default: return {8, 0x200000, 0x100, 0x1FFFFF, 0xFFF, 8};
  }
}

TEST(ProcessorTable, EveryCodeHasItsGroupsGeometry) {
  std::set<int> seen;
  for (const DeviceGroup& group : deviceGroups()) {
    FamilyGeometry family = familyGeometry(group.family);
    for (int code : group.codes) {
      SCOPED_TRACE(code);
      ProcessorType p = static_cast<ProcessorType>(code);
      // set::insert reports false when the code is already present, so a code listed in two groups
      // fails here.
      EXPECT_TRUE(seen.insert(code).second);
      EXPECT_EQ(processorFamily(p), group.family);
      EXPECT_EQ(programMemorySize(p), group.programSize);
      EXPECT_EQ(numCodePages(p), group.pages);
      EXPECT_EQ(dataMemorySize(p), group.dataSize);
      EXPECT_EQ(numDataBanks(p), group.banks);
      EXPECT_EQ(romWidthBits(p), family.romWidth);
      EXPECT_EQ(ramWidthBits(p), 8u);
      EXPECT_EQ(codePageSize(p), family.pageSize);
      EXPECT_EQ(dataBankSize(p), family.bankSize);
      EXPECT_EQ(maxProgramAddress(p), family.maxProgram);
      EXPECT_EQ(maxDataAddress(p), family.maxData);
      // GPR starts at the group's offset in every bank.
      for (uint32_t bank = 0; bank < group.banks; ++bank) {
        // Tracing Tarsel code 1 (bankSize 0x20, gprFrom 0x08): bank 2 has base 0x40, so 0x48 and
        // 0x5F must be GPR and 0x47 must not.
        uint32_t base = bank * family.bankSize;
        EXPECT_TRUE(isGpr(p, base + group.gprFrom));
        EXPECT_TRUE(isGpr(p, base + family.bankSize - 1));
        // With gprFrom 0 (the Halvern rows) the byte below would be the previous bank's last byte,
        // which is GPR. In bank 0 it would wrap to 0xFFFFFFFF. So that check is skipped.
        if (group.gprFrom > 0) {
          EXPECT_FALSE(isGpr(p, base + group.gprFrom - 1));
        }
        EXPECT_EQ(bankOfAddress(p, base + group.gprFrom), bank);
        EXPECT_EQ(offsetInBank(p, base + group.gprFrom), group.gprFrom);
      }
    }
  }
  // Every code of the table is in exactly one group.
  EXPECT_EQ(seen.size(), LAST_PROCESSOR - FIRST_PROCESSOR + 1u);
  // The codes are distinct, their count equals the range size, and the smallest and largest match
  // its ends. Together these mean every code from FIRST_PROCESSOR to LAST_PROCESSOR is present
  // with no gap.
  EXPECT_EQ(*seen.begin(), FIRST_PROCESSOR);
  EXPECT_EQ(*seen.rbegin(), LAST_PROCESSOR);
}

TEST(ProcessorTable, UnevenGeometry) {
  // Page and bank counts round up. 0x1800 words over 0x800-word pages give 3, and 0x50 bytes over
  // 0x20-byte banks give 2.5, so 3.
  EXPECT_EQ(numCodePages(71), 3u);
  EXPECT_EQ(numCodePages(75), 3u);
  EXPECT_EQ(numCodePages(19), 1u);  // 0x180 words in a page of 0x200
  EXPECT_EQ(numDataBanks(18), 3u);
  EXPECT_EQ(dataBankSize(18), 0x20u);
  EXPECT_EQ(dataMemorySize(18), 0x50u);
  EXPECT_EQ(numCodePages(134), 1u);  // a Halvern page holds 0x200000 bytes
}

TEST(ProcessorTable, BanksAndGprByFamily) {
  // One device of each family: Mirrow 7, Quenby 122, Tarsel 1, Halvern 133.
  EXPECT_EQ(bankOfAddress(7, 0x1234), 0x24u);
  EXPECT_EQ(bankOfAddress(122, 0x1234), 0x12u);
  EXPECT_EQ(bankOfAddress(133, 0x1234), 0x12u);
  EXPECT_EQ(bankOfAddress(1, 0x1234), 0x91u);
  EXPECT_EQ(offsetInBank(7, 0x1234), 0x34u);
  EXPECT_EQ(offsetInBank(122, 0x1234), 0x34u);
  EXPECT_EQ(offsetInBank(1, 0x1234), 0x14u);

  // isGpr compares the offset within the bank against the group's gprFrom. 0x8C & 0x7F is 0x0C,
  // which meets the limit, while 0x8B gives 0x0B.
  EXPECT_TRUE(isGpr(105, 0x8C));  // limit 0x0C, bank 1
  EXPECT_FALSE(isGpr(105, 0x8B));
  EXPECT_FALSE(isGpr(7, 0x8C));  // limit 0x20
  EXPECT_TRUE(isGpr(7, 0xA0));
  EXPECT_TRUE(isGpr(122, 0x90));  // Quenby: low 8 bits
  EXPECT_FALSE(isGpr(122, 0x10A));
  EXPECT_TRUE(isGpr(1, 0x2A));  // Tarsel: offset 0x0A at limit 8
  EXPECT_FALSE(isGpr(1, 0x27));
  EXPECT_TRUE(isGpr(133, 0x00));  // Halvern: everything
  // 0x5FF is the last byte of 6 banks of 0x100.
  EXPECT_TRUE(isGpr(134, 0x5FF));
}

TEST(ProcessorTable, IdsAndNamesRoundTrip) {
  std::set<uint16_t> ids;
  for (int code = FIRST_PROCESSOR; code <= LAST_PROCESSOR; ++code) {
    SCOPED_TRACE(code);
    ProcessorType p = static_cast<ProcessorType>(code);
    uint16_t id = processorToProcType(p);
    // Distinct codes must map to distinct 16-bit ids, so the reverse lookup below is unambiguous.
    EXPECT_TRUE(ids.insert(id).second);
    EXPECT_TRUE(isKnownProcType(id));
    EXPECT_EQ(procTypeToProcessor(id), p);
    EXPECT_EQ(procTypeToProcessor(0xABCD0000u | id), p);  // bits 16..31 ignored
    EXPECT_TRUE(isKnownProcType(0xFFFF0000u | id));

    ProcessorType found = 0;
    // processorFromName returns 1 on a match and writes the code. Starting found at 0 keeps a
    // match that did not write from passing.
    EXPECT_EQ(processorFromName(processorName(p), found), 1);
    EXPECT_EQ(found, p);
  }
  // Exactly the table's ids are known.
  int known = 0;
  // The scan covers all 65536 ids. With the ids already shown distinct and known, a count equal to
  // the table size leaves no other id known.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) known += isKnownProcType(id) ? 1 : 0;
  EXPECT_EQ(known, LAST_PROCESSOR - FIRST_PROCESSOR + 1);
}

TEST(ProcessorTable, NameLookupFoldsOnlyAsciiLetters) {
  std::string name = processorName(18);
  std::string mixed = name;
  // Only even positions are lowercased, so the name mixes cases and must still match.
  for (size_t i = 0; i < mixed.size(); i += 2) {
    if (mixed[i] >= 'A' && mixed[i] <= 'Z') mixed[i] = static_cast<char>(mixed[i] - 'A' + 'a');
  }
  struct Case {
    std::string text;
    int result;
  };
  // Surrounding spaces, a dropped or added last character and a three-character prefix must all
  // fail: matching is whole-string, with case folding as its only allowance.
  const Case cases[] = {
      {name, 1},       {mixed, 1},
      {"", 0},         {" " + name, 0},
      {name + " ", 0}, {name.substr(0, name.size() - 1), 0},
      {name + "0", 0}, {std::string(name.c_str(), 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // 77 is a valid code other than 18, so a failed lookup that wrote anything would show.
    ProcessorType out = 77;
    EXPECT_EQ(processorFromName(c.text, out), c.result);
    EXPECT_EQ(out, c.result ? 18 : 77);  // untouched on failure
  }
}

TEST(ProcessorTable, UnknownIdsAreRejected) {
  std::vector<uint32_t> unknown = {0x0000, 0x0001, 0x1000, 0x3000, 0x3101, 0x2001, 0x5001, 0xFFFF};
  // The first code past the table, in every family.
  for (uint32_t family = CORE_MIRROW; family <= CORE_HALVERN; ++family) {
    // Adds, for each family value walked as an integer, the id built from that family times 0x1000
    // plus the code after LAST_PROCESSOR.
    unknown.push_back(family * 0x1000u + LAST_PROCESSOR + 1u);
  }
  for (uint32_t id : unknown) EXPECT_FALSE(isKnownProcType(id)) << std::hex << id;
}

using ProcessorTableDeathTest = ::testing::Test;

TEST(ProcessorTableDeathTest, ContractViolationsEndTheProgram) {
  // EXPECT_DEATH requires the call to end the process with "mgproc" in its error output. The codes
  // just outside FIRST_PROCESSOR..LAST_PROCESSOR are used, and 0x1000 is also among the ids
  // rejected above.
  EXPECT_DEATH(processorFamily(0), "mgproc");
  EXPECT_DEATH(programMemorySize(LAST_PROCESSOR + 1), "mgproc");
  EXPECT_DEATH(isGpr(255, 0), "mgproc");
  EXPECT_DEATH(procTypeToProcessor(0x1000), "mgproc");
}

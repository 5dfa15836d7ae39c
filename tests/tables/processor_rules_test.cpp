// The rules that every row of the processor table keeps, whatever its values:
// a new device that breaks one fails here with the rule it breaks named.
//
// - Name: 5 to 8 upper-case letters and digits, unique; the family's prefix and
//   then the code in three decimal digits (TRSL018).
// - Id: family * 0x1000 + code (Tarsel code 18: 0x3012).
// - Data memory: banks * bank size, except device 18, whose 0x50 bytes fill
//   two banks of 0x20 and half of a third: it counts the 3 banks its data
//   memory reaches. No other device may leave its last bank partly empty.
// - Program memory: within what the family's jumps and page selection reach;
//   the page is the reach of GOTO, the pages the page selection can pick.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "mginst.h"
#include "mgproc.h"

namespace {

// The one device whose data memory leaves its last bank partly empty.
constexpr ProcessorType kPartialBankDevice = 18;

struct FamilyRules {
  const char* name;
  const char* prefix;
  uint32_t unitsPerWord;     // program address units in one instruction word
  uint32_t selectablePages;  // pages that page selection can pick
};

// Indexed by CoreFamily - 1. Page selection: Mirrow sets bits 3 and 4 of
// PCLATH (address bits 11 and 12), Quenby loads address bits 8 to 15 into it
// (3 bits above the 13-bit GOTO), Tarsel sets bits 5 and 6 of register 3
// (address bits 9 and 10); the Halvern CALL and GOTO reach the whole memory.
const FamilyRules kFamilyRules[] = {
    {"Mirrow", "MRRW", 1, 4},
    {"Quenby", "QNBY", 1, 8},
    {"Tarsel", "TRSL", 1, 4},
    {"Halvern", "HLVN", 2, 1},
};

uint32_t firstOperandBits(InstructionId id, CoreFamily family) {
  uint16_t word = 0;
  setOpcode(&word, id, family);
  setFirstOperand(&word, 0xFFFF, family);
  uint32_t bits = 0;
  for (uint16_t field = getFirstOperand(word, family); field != 0; field >>= 1) bits += field & 1;
  return bits;
}

// Program address units that one GOTO reaches, from the instruction table: a
// Halvern GOTO continues its word address in the second word.
uint32_t gotoReach(CoreFamily family, uint32_t unitsPerWord) {
  uint32_t bits = firstOperandBits(INSTR_GOTO, family);
  if (isTwoWordInstruction(INSTR_GOTO, family)) bits += firstOperandBits(INSTR_WORD2, family);
  return (1u << bits) * unitsPerWord;
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

bool isUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void expectNameRules(ProcessorType p, const FamilyRules& family, std::set<std::string>& names) {
  const std::string name = processorName(p);
  EXPECT_TRUE(names.insert(name).second) << name << " names two devices";
  EXPECT_GE(name.size(), 5u) << name << " is shorter than 5 characters";
  EXPECT_LE(name.size(), 8u) << name << " is longer than 8 characters";
  for (char c : name) {
    EXPECT_TRUE(isUpperOrDigit(c))
        << name << " holds '" << c << "', not an upper-case letter or digit";
  }
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(p));
  EXPECT_EQ(name.substr(0, 4), family.prefix)
      << name << " is a " << family.name << " device: its name starts with " << family.prefix;
  EXPECT_EQ(name.substr(4), digits) << name << " ends in its code in three digits, " << digits;
}

void expectIdRule(ProcessorType p, CoreFamily family) {
  EXPECT_EQ(processorToProcType(p), family * 0x1000u + p)
      << "the id of code " << int(p) << " is its family (" << int(family)
      << ") * 0x1000 + its code, " << hex(family * 0x1000u + p);
}

void expectDataRules(ProcessorType p) {
  const uint32_t data = dataMemorySize(p), banks = numDataBanks(p), bank = dataBankSize(p);
  const std::string held = hex(data) + " bytes of data memory in " + std::to_string(banks) +
                           " banks of " + hex(bank);
  EXPECT_GE(banks, 1u) << held;
  if (p == kPartialBankDevice) {
    EXPECT_LT(data, banks * bank) << held << ": this device's last bank is partly empty";
    EXPECT_GT(data, (banks - 1) * bank) << held << ": its data memory reaches every bank";
  } else {
    EXPECT_EQ(data, banks * bank) << held << ": the banks must hold the whole data memory ("
                                  << hex(banks * bank) << "); only device "
                                  << int(kPartialBankDevice) << " leaves a bank partly empty";
  }
  EXPECT_LE(data, maxDataAddress(p) + 1)
      << held << ": beyond the family's highest data address " << hex(maxDataAddress(p));
}

void expectProgramRules(ProcessorType p, const FamilyRules& family) {
  const CoreFamily core = processorFamily(p);
  const uint32_t page = gotoReach(core, family.unitsPerWord);
  const uint32_t reach = page * family.selectablePages;
  const uint32_t size = programMemorySize(p);
  EXPECT_EQ(codePageSize(p), page) << "a " << family.name << " page is what GOTO reaches";
  EXPECT_EQ(maxProgramAddress(p), reach - 1)
      << family.name << " reaches " << family.selectablePages << " pages of " << hex(page);
  EXPECT_GT(size, 0u) << "no program memory";
  EXPECT_LE(size, reach) << hex(size) << " of program memory: a " << family.name
                         << " device reaches only " << hex(reach);
  EXPECT_EQ(numCodePages(p), (size + page - 1) / page)
      << hex(size) << " of program memory in pages of " << hex(page);
}

}  // namespace

TEST(ProcessorRules, EveryDeviceKeepsItsFamilysRules) {
  std::set<std::string> names;
  for (uint32_t code = FIRST_PROCESSOR; code <= LAST_PROCESSOR; ++code) {
    const ProcessorType p = static_cast<ProcessorType>(code);
    const CoreFamily family = processorFamily(p);
    SCOPED_TRACE("device " + std::to_string(code) + ", " + processorName(p));
    ASSERT_GE(family, CORE_MIRROW);
    ASSERT_LE(family, CORE_HALVERN);
    const FamilyRules& rules = kFamilyRules[family - CORE_MIRROW];
    expectNameRules(p, rules, names);
    expectIdRule(p, family);
    expectDataRules(p);
    expectProgramRules(p, rules);
  }
}

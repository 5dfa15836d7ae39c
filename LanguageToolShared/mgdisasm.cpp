#include "mgdisasm.h"

#include <cstring>
#include <vector>

#include "Assert.h"
#include "HexDigits.h"
#include "mginstset.h"

// How the text of one instruction of a family is made. Its mnemonic stands
// left-justified in 10 columns (a longer one as it is), blank to 16
// characters so that it is copied whole in one step. An instruction whose
// operands are all fields of at most 8 bits in its own word (most are) has
// them written from the byte texts without a branch; the others take
// OperandText. Saves measuring and padding a name, and the branches of the
// operand loop, per word; guarded by bench/vostrum_bench.sh.
struct InstrFormat {
  char name[16];
  uint8_t nameLength;  // at least 10
  bool byteOperands;   // the operands come from byte fields of the word alone
  uint8_t operands;    // their number, when byteOperands
  uint16_t masks[3];   // each operand's field; 0 past the last
  uint8_t shifts[3];   // the field's lowest bit
};

namespace {

// The position of the lowest set bit of a non-zero field.
int lowestBit(uint16_t field) {
#if defined(__GNUC__)
  return __builtin_ctz(field);
#else
  int shift = 0;
  while ((field & (1u << shift)) == 0) ++shift;
  return shift;
#endif
}

// One buffer per family for disassembleInstruction: the text handed out.
char sText[4][kDisassemblyRoom + 1];

// "0x0" to "0xff": the text of every operand below 256, most operands.
// Saves formatting most operands digit by digit; guarded by bench/vostrum_bench.sh.
struct ByteTexts {
  char text[256][4];
  uint8_t length[256];

  constexpr ByteTexts() : text{}, length{} {
    for (uint32_t i = 0; i < 256; ++i) {
      text[i][0] = '0';
      text[i][1] = 'x';
      length[i] = static_cast<uint8_t>(putHexDigits(text[i] + 2, i) - text[i]);
    }
  }
};

constexpr ByteTexts kByteTexts;

// How a Halvern instruction's operands are written: its raw fields, a relative
// branch's target (from an 8- or 11-bit field), or fields of the next word too.
enum class HalvernOperands { Fields, Branch8, Branch11, TwoWords };

HalvernOperands halvernOperands(InstructionId id) {
  switch (id) {
    case INSTR_BC:
    case INSTR_BN:
    case INSTR_BNC:
    case INSTR_BNN:
    case INSTR_BNOV:
    case INSTR_BNZ:
    case INSTR_BOV:
    case INSTR_BZ: return HalvernOperands::Branch8;
    case INSTR_BRA:
    case INSTR_RCALL: return HalvernOperands::Branch11;
    case INSTR_CALL:
    case INSTR_GOTO:
    case INSTR_LFSR:
    case INSTR_MOVFF: return HalvernOperands::TwoWords;
    default: return HalvernOperands::Fields;
  }
}

// The formats of a family's instructions, by their index in its table.
struct FamilyFormats {
  std::vector<InstrFormat> formats;

  explicit FamilyFormats(CoreFamily family) {
    const InstrSet& set = instructionSet(family);
    formats.resize(set.cCount);
    for (size_t i = 0; i < set.cCount; ++i) formats[i] = formatOf(set.cDescs[i], family);
  }

  static InstrFormat formatOf(const InstrDesc& desc, CoreFamily family) {
    InstrFormat f{};
    const char* name = instructionName(desc.cId);
    const size_t length = std::strlen(name);
    ZV_ASSERT(length <= sizeof f.name);
    std::memset(f.name, ' ', sizeof f.name);
    std::memcpy(f.name, name, length);
    f.nameLength = static_cast<uint8_t>(length < 10 ? 10 : length);
    const OperandLayout& layout = desc.cLayout;
    f.byteOperands = family != CORE_HALVERN || halvernOperands(desc.cId) == HalvernOperands::Fields;
    f.operands = layout.cNumOperands;
    for (int i = 0; i < layout.cNumOperands; ++i) {
      const uint16_t field = layout.cFields[i];
      if (field == 0 || (field >> lowestBit(field)) > 0xFF) {
        f.byteOperands = false;
        continue;
      }
      f.masks[i] = field;
      f.shifts[i] = static_cast<uint8_t>(lowestBit(field));
    }
    return f;
  }
};

const InstrFormat* familyFormats(CoreFamily family) {
  ZV_ASSERT(family >= CORE_MIRROW && family <= CORE_HALVERN);
  static const FamilyFormats formats[4] = {FamilyFormats(CORE_MIRROW), FamilyFormats(CORE_QUENBY),
                                           FamilyFormats(CORE_TARSEL), FamilyFormats(CORE_HALVERN)};
  return formats[family - CORE_MIRROW].formats.data();
}

// The operands of an instruction of byte fields, each as its byte text, ","
// before every one but the first: written whole into room past the end
// (kDisassemblyRoom holds it) and counted only as far as they exist.
char* putByteOperands(char* at, uint16_t word, const InstrFormat& f) {
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t value = static_cast<uint32_t>(word & f.masks[i]) >> f.shifts[i];
    const bool present = i < f.operands;
    *at = ',';
    at += (i != 0 && present) ? 1 : 0;
    std::memcpy(at, kByteTexts.text[value], 4);
    at += present ? kByteTexts.length[value] : 0;
  }
  return at;
}

// The operand text as it is written: "0x" and the lower-case digits of the
// value without leading zeros, "," before every operand but the first, "???"
// for a missing one.
class OperandText {
 public:
  explicit OperandText(char* out) : cOut(out), cAt(out), cBytes(kByteTexts) {}

  void value(uint32_t value) {
    separate();
    if (value < 256) {
      std::memcpy(cAt, cBytes.text[value], 4);
      cAt += cBytes.length[value];
      return;
    }
    *cAt++ = '0';
    *cAt++ = 'x';
    cAt = putHexDigits(cAt, value);
  }

  void unknown() {
    separate();
    std::memcpy(cAt, "???", 3);
    cAt += 3;
  }

  char* end() const { return cAt; }

 private:
  void separate() {
    if (cAt != cOut) *cAt++ = ',';
  }

  char* cOut;
  char* cAt;
  const ByteTexts& cBytes;
};

// An operand field of the word, right-aligned; a field that lives in the
// second word (mask 0) reads 0.
uint32_t fieldValue(uint16_t word, uint16_t field) {
  if (field == 0) return 0;
  return static_cast<uint32_t>(word & field) >> lowestBit(field);
}

void appendFields(OperandText& out, uint16_t word, const OperandLayout& layout) {
  for (int i = 0; i < layout.cNumOperands; ++i) out.value(fieldValue(word, layout.cFields[i]));
}

// Byte target of a Halvern relative branch with a field of `bits` bits.
uint32_t branchTarget(uint32_t address, uint16_t word, int bits) {
  uint32_t field = word & ((1u << bits) - 1);
  int32_t offset = static_cast<int32_t>(field);
  if (field & (1u << (bits - 1))) offset -= static_cast<int32_t>(1u << bits);
  return address + 2 + 2 * static_cast<uint32_t>(offset);
}

bool isSecondWord(const WordLookup& halvern, uint16_t next) {
  const InstrDesc* desc = halvern.of(next);
  return desc != nullptr && desc->cId == INSTR_WORD2;
}

// The Halvern instructions whose text differs from their raw fields; false for
// the others.
bool appendHalvernOperands(OperandText& out, uint32_t address, uint16_t word, uint16_t next,
                           const InstrDesc& desc, const WordLookup& halvern, uint8_t& wordsUsed) {
  const InstructionId id = desc.cId;
  const uint16_t* fields = desc.cLayout.cFields;
  switch (halvernOperands(id)) {
    case HalvernOperands::Fields: return false;
    case HalvernOperands::Branch8: out.value(branchTarget(address, word, 8)); return true;
    case HalvernOperands::Branch11: out.value(branchTarget(address, word, 11)); return true;
    case HalvernOperands::TwoWords: break;
  }
  const bool second = isSecondWord(halvern, next);
  switch (id) {
    case INSTR_CALL:
    case INSTR_GOTO:
      if (second) {
        out.value(((word & 0xFFu) | ((next & 0xFFFu) << 8)) * 2);
      } else {
        out.unknown();
      }
      if (id == INSTR_CALL) out.value(fieldValue(word, fields[1]));
      break;
    case INSTR_LFSR:
      out.value(fieldValue(word, fields[0]));
      if (second) {
        out.value(((word & 0x0Fu) << 8) | (next & 0xFFu));
      } else {
        out.unknown();
      }
      break;
    default:  // MOVFF
      out.value(fieldValue(word, fields[0]));
      if (second) {
        out.value(next & 0xFFFu);
      } else {
        out.unknown();
      }
      break;
  }
  wordsUsed = second ? 2 : 1;
  return true;
}

}  // namespace

Disassembler::Disassembler(CoreFamily family)
    : cFamily(family),
      cWords(&wordLookup(family)),
      cHalvern(&wordLookup(CORE_HALVERN)),
      cFormats(familyFormats(family)) {
  ZV_ASSERT(cWords->cDescs == instructionSet(family).cDescs);
}

size_t Disassembler::text(char* out, uint32_t address, uint16_t word, uint16_t nextWord,
                          uint8_t& wordsUsed) const {
  const InstrDesc* desc = cWords->of(word);
  if (desc == nullptr) return 0;
  const InstrFormat& format = cFormats[desc - cWords->cDescs];
  std::memcpy(out, format.name, sizeof format.name);
  wordsUsed = 1;
  char* end;
  if (format.byteOperands) {
    end = putByteOperands(out + format.nameLength, word, format);
  } else {
    OperandText operands(out + format.nameLength);
    if (cFamily != CORE_HALVERN ||
        !appendHalvernOperands(operands, address, word, nextWord, *desc, *cHalvern, wordsUsed))
      appendFields(operands, word, desc->cLayout);
    end = operands.end();
  }
  const size_t length = static_cast<size_t>(end - out);
  ZV_ASSERT(length <= kDisassemblyRoom);
  return length;
}

size_t disassembleInto(char* out, uint32_t address, uint16_t word, uint16_t nextWord,
                       uint8_t& wordsUsed, CoreFamily family) {
  return Disassembler(family).text(out, address, word, nextWord, wordsUsed);
}

const char* disassembleInstruction(uint32_t address, uint16_t word, uint16_t nextWord,
                                   uint8_t& wordsUsed, CoreFamily family) {
  // An unknown family or a word that is no instruction of it fails here.
  decodeInstruction(word, family);
  char* text = sText[family - CORE_MIRROW];
  const size_t length = disassembleInto(text, address, word, nextWord, wordsUsed, family);
  text[length] = '\0';
  return text;
}

// Operations on instruction words: recognition, opcode and operand access,
// operand presence and the mnemonics.
#include "mginst.h"

#include "Assert.h"
#include "TextHelpers.h"
#include "mginstset.h"

// Mnemonics in id order: the text of id n is entry n - 1, so INSTR_PAGESEL, the highest id, takes
// the last of the INSTR_PAGESEL entries. The disassembler copies each name into a 16-byte slot and
// asserts it fits; the longest here, such as TBLRDPOSTINC, have 12 characters.
static const char* const kMnemonics[INSTR_PAGESEL] = {
    "ADDLW",        "ADDWF",        "ADDWFC",       "ANDLW",        "ANDWF",       "BC",
    "BCF",          "BN",           "BNC",          "BNN",          "BNOV",        "BNZ",
    "BOV",          "BRA",          "BSF",          "BTFSC",        "BTFSS",       "BTG",
    "BZ",           "CALL",         "CLRF",         "CLRW",         "CLRWDT",      "COMF",
    "CPFSEQ",       "CPFSGT",       "CPFSLT",       "DAW",          "DCFSNZ",      "DECF",
    "DECFSZ",       "GOTO",         "HALT",         "INCF",         "INCFSZ",      "INFSNZ",
    "IORLW",        "IORWF",        "LCALL",        "LFSR",         "LOG",         "MOVF",
    "MOVFF",        "MOVFP",        "MOVLB",        "MOVLR",        "MOVLW",       "MOVPF",
    "MOVWF",        "MULLW",        "MULWF",        "NEGF",         "NEGW",        "NOP",
    "OPTION",       "PAUSE",        "POP",          "PUSH",         "RCALL",       "RESET",
    "RETFIE",       "RETLW",        "RETURN",       "RLCF",         "RLF",         "RLNCF",
    "RRCF",         "RRF",          "RRNCF",        "SETF",         "SLEEP",       "STOP",
    "SUBFWB",       "SUBLW",        "SUBWF",        "SUBWFB",       "SWAPF",       "TABLRD",
    "TABLWT",       "TBLRD",        "TBLRDPOSTDEC", "TBLRDPOSTINC", "TBLRDPREINC", "TBLWT",
    "TBLWTPOSTDEC", "TBLWTPOSTINC", "TBLWTPREINC",  "TLRD",         "TLWT",        "TRAP",
    "TRET",         "TRIS",         "TSTFSZ",       "WORD2",        "XORLW",       "XORWF",
    "BANKSEL",      "PAGESEL",
};

const char* instructionName(InstructionId id) {
  ZV_ASSERT(id >= INSTR_ADDLW && id <= INSTR_PAGESEL);
  return kMnemonics[id - 1];
}

// The instruction a word fits; the word must be legal for the family.
static const InstrDesc& decoded(uint16_t word, CoreFamily family) {
  // An illegal word ends the program through the assertion instead of handing back null;
  // isLegalInstruction is the test to run first.
  const InstrDesc* desc = instructionOfWord(word, family);
  ZV_ASSERT(desc != nullptr);
  return *desc;
}

// The description of an id that must belong to the family.
static const InstrDesc& described(InstructionId id, CoreFamily family) {
  const InstrDesc* desc = instructionOfId(id, family);
  ZV_ASSERT(desc != nullptr);
  return *desc;
}

InstructionId decodeInstruction(uint16_t word, CoreFamily family) {
  return decoded(word, family).cId;
}

// The only word query here that does not assert, so it may take any word.
int isLegalInstruction(uint16_t word, CoreFamily family) {
  return instructionOfWord(word, family) != nullptr ? 1 : 0;
}

// The field of an operand in the word; 0 when the word holds none for it.
static uint16_t fieldOf(const InstrDesc& desc, int index) {
  ZV_ASSERT(index >= 0 && index <= 2);
  // An operand index past the instruction's count reads as field 0. getOperand then returns 0 and
  // setOperand leaves the word unchanged.
  return index < desc.cLayout.cNumOperands ? desc.cLayout.cFields[index] : 0;
}

// The mask must be non-zero, or the loop never ends; both callers return early on a zero field
// before calling.
static int lowestBit(uint16_t mask) {
  int shift = 0;
  while ((mask & (1u << shift)) == 0) ++shift;
  return shift;
}

uint16_t getOperand(uint16_t word, CoreFamily family, int index) {
  uint16_t field = fieldOf(decoded(word, family), index);
  if (field == 0) return 0;
  // Worked example: word 0x1234 with field 0x0F80 gives 0x1234 & 0x0F80 = 0x0200, and shifted
  // right by 7 that is 4.
  return static_cast<uint16_t>((word & field) >> lowestBit(field));
}

uint16_t getFirstOperand(uint16_t word, CoreFamily family) { return getOperand(word, family, 0); }
uint16_t getSecondOperand(uint16_t word, CoreFamily family) { return getOperand(word, family, 1); }
uint16_t getThirdOperand(uint16_t word, CoreFamily family) { return getOperand(word, family, 2); }

void setOpcode(uint16_t* word, InstructionId id, CoreFamily family) {
  ZV_ASSERT(word != nullptr);
  const InstrDesc& desc = described(id, family);
  // The bits that freeBits() reports and those above the family's word width survive; every other
  // bit is cleared and then takes the opcode.
  uint16_t keep = static_cast<uint16_t>(desc.freeBits() | ~instructionSet(family).cWidthMask);
  *word = static_cast<uint16_t>((*word & keep) | desc.cOpcode);
}

static void setOperand(uint16_t* word, uint16_t value, CoreFamily family, int index) {
  ZV_ASSERT(word != nullptr);
  // The word is decoded first to find the field, so it must already hold a legal opcode: call
  // setOpcode before the operand setters.
  uint16_t field = fieldOf(decoded(*word, family), index);
  if (field == 0) return;
  // Bits of the value wider than the field are dropped. Example: 0x3F into field 0x0F80 places
  // 0x1F80, and the mask leaves 0x0F80, so the top bit is lost.
  uint32_t placed = static_cast<uint32_t>(value) << lowestBit(field);
  *word = static_cast<uint16_t>((*word & ~field) | (placed & field));
}

void setFirstOperand(uint16_t* word, uint16_t value, CoreFamily family) {
  setOperand(word, value, family, 0);
}
void setSecondOperand(uint16_t* word, uint16_t value, CoreFamily family) {
  setOperand(word, value, family, 1);
}
void setThirdOperand(uint16_t* word, uint16_t value, CoreFamily family) {
  setOperand(word, value, family, 2);
}

int hasOperand(InstructionId id, CoreFamily family, int index) {
  ZV_ASSERT(index >= 0 && index <= 2);
  // Presence is judged by the operand count alone; a field mask of 0 (an operand held in the
  // second word) still counts as present.
  return index < described(id, family).cLayout.cNumOperands ? 1 : 0;
}

int hasFirstOperand(InstructionId id, CoreFamily family) { return hasOperand(id, family, 0); }
int hasSecondOperand(InstructionId id, CoreFamily family) { return hasOperand(id, family, 1); }
int hasThirdOperand(InstructionId id, CoreFamily family) { return hasOperand(id, family, 2); }

int isTwoWordInstruction(InstructionId id, CoreFamily family) {
  return described(id, family).cTwoWord ? 1 : 0;
}

// Scans the family's own table in its order and takes the first name that matches. Only mnemonics
// of that family are found, and on 0 `id` is left untouched.
int instructionFromName(const std::string& name, InstructionId& id, CoreFamily family) {
  const InstrSet& set = instructionSet(family);
  for (size_t i = 0; i < set.cCount; ++i) {
    if (equalsIgnoringAsciiCase(name, instructionName(set.cDescs[i].cId))) {
      id = set.cDescs[i].cId;
      return 1;
    }
  }
  return 0;
}

// Checking that the inputs belong together: every input must name the link's
// processor (or its family), like-named sections must agree (and are sized
// here), no input section may take a name the linker reserves, and SECTION
// declarations must not give a section a memory of the wrong kind.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "NameHint.h"
#include "NumberReader.h"
#include "linker.h"
#include "mgproc.h"

namespace {

// A name that a fill section of this link may take: ".fill_" and a number
// from 1 to `most`, written as the linker writes it (no leading zero).
bool isFillName(const std::string& name, uint64_t most) {
  const std::string prefix = ".fill_";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name[prefix.size()] == '0') return false;
  uint64_t number = 0;
  return readNumber(std::string_view(name).substr(prefix.size()), kDecimalNumber, number) &&
         number <= most;
}

// Inputs built for a whole family rather than one processor carry this flag.
constexpr uint16_t kFamilyObject = 0x8000;

bool isFamilyObject(const Coff& coff) { return (coff.cFileHdr.f_flags & kFamilyObject) != 0; }

}  // namespace

// --- Processors ------------------------------------------------------------------

int Linker::checkProcessors(std::string& message) {
  // The reference is the first input built for one processor, or the first
  // input when all of them are family objects.
  for (size_t i = 0; i < cCoff.size(); ++i) {
    const Coff& coff = *cCoff[i];
    uint32_t id = coff.cOptHdr.proc_type;
    if (!isKnownProcType(id)) {
      message = "Unsupported processor type in file '" + coff.cCoffName + "'";
      return 0;
    }
    if (i == 0 || !isFamilyObject(coff)) {
      cProcessor = procTypeToProcessor(id);
      cFamily = processorFamily(cProcessor);
      cRomWidthBits = static_cast<uint16_t>(romWidthBits(cProcessor));
      cRamWidthBits = static_cast<uint16_t>(ramWidthBits(cProcessor));
    }
    if (!isFamilyObject(coff)) break;
  }
  for (const auto& coff : cCoff) {
    uint32_t id = coff->cOptHdr.proc_type;
    if (!isKnownProcType(id)) {
      message = "Unsupported processor type in file '" + coff->cCoffName + "'";
      return 0;
    }
    ProcessorType processor = procTypeToProcessor(id);
    bool agrees = isFamilyObject(*coff) ? processorFamily(processor) == cFamily
                                        : processor == cProcessor;
    if (!agrees) {
      message = "processor types do not agree across all input files.";
      return 0;
    }
  }
  for (Memory& memory : cCodePage) memory.setWidthBits(cRomWidthBits);
  for (std::list<Memory>* banks : {&cDataBanks, &cShareBanks, &cAccessBanks})
    for (Memory& memory : *banks) memory.setWidthBits(cRamWidthBits);
  return 1;
}

// --- Sections ----------------------------------------------------------------------

// The most fill sections this link can make: none without a FILL; else one
// per free stretch, and each section placed in a filled page adds at most one
// stretch to the one the page starts with. The sections in program memory are
// at most the inputs' sections, a ROM image for each, and the init table.
uint64_t Linker::mostFillSections() const {
  uint64_t filled = 0, sections = 0;
  for (const Memory& page : cCodePage) filled += page.hasFill() ? 1 : 0;
  if (filled == 0) return 0;
  for (const auto& coff : cCoff) sections += coff->cScnNum.size();
  return filled + 2 * sections + 1;
}

int Linker::checkSectionConsistency(std::string& message) {
  const uint64_t mostFills = mostFillSections();
  for (const auto& coff : cCoff) {
    const std::string& file = coff->cCoffName;
    for (const auto& entry : coff->cScnNum) {
      const std::string& name = entry.second;
      const scnhdr& hdr = coff->cScnHdr.at(name);
      const bool seen = cScnSize.find(name) != cScnSize.end();
      // A name that one of this link's fill sections may take is the linker's.
      if (!seen && isFillName(name, mostFills)) {
        message = reservedNameMessage(name, file);
        return 0;
      }
      bool ok = seen ? mergeSection(name, hdr, file, message)
                     : recordSection(name, hdr, file, message);
      if (!ok) return 0;
    }
  }
  // The ROM image of an initialised-data section takes its name with "_i".
  for (const auto& [name, type] : cScnType) {
    if (type != SCNTYPE_IDATA || !cScnType.count(romImageName(name))) continue;
    message = reservedNameMessage(romImageName(name), firstFileWith(romImageName(name)));
    return 0;
  }
  return 1;
}

// The name of the first input that has a section of that name.
const std::string& Linker::firstFileWith(const std::string& section) const {
  for (const auto& coff : cCoff)
    for (const auto& entry : coff->cScnNum)
      if (entry.second == section) return coff->cCoffName;
  static const std::string none;
  return none;
}

std::string Linker::reservedNameMessage(const std::string& section, const std::string& file) {
  return "section '" + section + "' in file '" + file +
         "' has a name that the linker reserves for a section of its own.";
}

// The first occurrence of a section name in the link.
int Linker::recordSection(const std::string& name, const scnhdr& hdr, const std::string& file,
                          std::string& message) {
  // Memories tell a placed section from a free stretch by its name.
  if (name.empty()) {
    message = "a section of file '" + file + "' has an empty name.";
    return 0;
  }
  if (name == cCinitScnName || (cHasStackDesc && name == cStackScnName)) {
    message = reservedNameMessage(name, file);
    return 0;
  }
  setLast(cScnSize, name, hdr.s_size);
  uint8_t type = static_cast<uint8_t>(scnType(hdr));
  if (type == SCNTYPE_UNKNOWN) {
    message = "unknown section type for '" + name + "' in file '" + file + "'.";
    return 0;
  }
  setLast(cScnType, name, type);
  setLast(cScnAbs, name, int(scnIsAbs(hdr)));
  setLast(cScnShare, name, int(scnIsShare(hdr)));
  setLast(cScnAccess, name, int(scnIsAccess(hdr)));
  if (scnIsAbs(hdr)) {
    setLast(cScnAbsStart, name, hdr.s_paddr);
    setLast(cScnAbsSize, name, hdr.s_size);
  }
  setLast(cScnOverlay, name, int(scnIsOverlay(hdr)));
  return 1;
}

// A further occurrence: it must agree with the first, and adds to the size.
int Linker::mergeSection(const std::string& name, const scnhdr& hdr, const std::string& file,
                         std::string& message) {
  if (scnIsOverlay(hdr) != (cScnOverlay[name] != 0)) {
    message = "section overlay types for '" + name + "' do not match across input files.";
    return 0;
  }
  if (scnIsOverlay(hdr)) {
    if (!mergeOverlaySection(name, hdr, message)) return 0;
  } else if (!appendSectionPart(name, hdr, file, message)) {
    return 0;
  }
  if (scnType(hdr) != cScnType[name]) {
    message = "section types for '" + name + "' do not match across input files.";
    return 0;
  }
  if (scnIsShare(hdr) != (cScnShare[name] != 0)) {
    message = "section share types for '" + name + "' do not match across input files.";
    return 0;
  }
  if (scnIsAccess(hdr) != (cScnAccess[name] != 0)) {
    message = "section access types for '" + name + "' do not match across input files.";
    return 0;
  }
  if (!scnIsOverlay(hdr) && (scnIsAbs(hdr) || cScnAbs[name])) {
    message = "section '" + name +
              "' type is non-overlay and absolute but occurs in more than one input file.";
    return 0;
  }
  return 1;
}

// Overlay parts share one place: the section is as large as its largest part.
int Linker::mergeOverlaySection(const std::string& name, const scnhdr& hdr, std::string& message) {
  cScnSize[name] = std::max(cScnSize[name], hdr.s_size);
  if (scnIsAbs(hdr) != (cScnAbs[name] != 0)) {
    message = "section absolute types for '" + name + "' do not match across input files.";
    return 0;
  }
  if (!scnIsAbs(hdr)) return 1;
  if (hdr.s_paddr != cScnAbsStart[name]) {
    message = "starting addresses for absolute overlay section '" + name +
              "' do not match across all input files.";
    return 0;
  }
  cScnAbsSize[name] = cScnSize[name];
  return 1;
}

// Other parts are laid end to end. In program memory of 2-byte locations each
// part starts on a location boundary, so an odd part before it counts with its
// padding byte. The total is held in 64 bits and must fit 32.
int Linker::appendSectionPart(const std::string& name, const scnhdr& hdr, const std::string& file,
                              std::string& message) {
  uint64_t total = cScnSize[name];
  uint8_t type = cScnType[name];
  uint64_t perLocation = (type == SCNTYPE_CODE || type == SCNTYPE_ROMDATA)
                             ? (cRomWidthBits + 7u) / 8u
                             : 1u;
  if (perLocation > 1) total = (total + perLocation - 1) / perLocation * perLocation;
  total += hdr.s_size;
  if (total > UINT32_MAX) {
    message = "total size of section '" + name + "' exceeds 0xffffffff bytes in file '" + file +
              "'.";
    return 0;
  }
  cScnSize[name] = static_cast<uint32_t>(total);
  return 1;
}

int Linker::checkMemoryAttributes(std::string& message) {
  for (const SectionDesc& desc : cSectionDesc) {
    std::string fault;
    auto it = cScnType.find(desc.getName());
    if (it == cScnType.end()) continue;
    const std::string prefix = "section '" + desc.getName() + "' contains ";
    const std::string suffix = " memory attribute specified in the linker command file.";
    bool hasRom = !desc.getLoadMemory().empty();
    bool hasRam = !desc.getRunMemory().empty();
    switch (it->second) {
      case SCNTYPE_CODE:
        if (hasRam) fault = prefix + "code and can not have a 'RAM'" + suffix;
        break;
      case SCNTYPE_IDATA:
        if (hasRom) fault = prefix + "initialized data and can not have a 'ROM'" + suffix;
        break;
      case SCNTYPE_UDATA:
        if (hasRom) fault = prefix + "uninitialized data and can not have a 'ROM'" + suffix;
        break;
      case SCNTYPE_ROMDATA:
        if (hasRam) fault = prefix + "initialized rom data and can not have a 'RAM'" + suffix;
        break;
      default: break;
    }
    if (!fault.empty()) {
      message = fault;
      return 0;
    }
  }
  return 1;
}

// The output numbers every section name of the inputs, the ROM image of each
// initialised-data section, .cinit and, with a STACK, .stack (the names that
// buildOutputScnNum numbers); fills come later and no symbol names them. The
// names are counted one by one only where the plain sum passes the limit.
int Linker::checkSectionCount(std::string& message) {
  if (cStrip) return 1;
  size_t bound = cScnType.size() + 2;
  for (const auto& [name, type] : cScnType) bound += type == SCNTYPE_IDATA;
  if (bound <= kMaxNamedSections) return 1;
  std::set<std::string> names;
  for (const auto& [name, type] : cScnType) {
    names.insert(name);
    if (type == SCNTYPE_IDATA) names.insert(romImageName(name));
  }
  names.insert(cCinitScnName);
  if (cHasStackDesc) names.insert(cStackScnName);
  if (names.size() <= kMaxNamedSections) return 1;
  message = "the output file '" + cOutputFile + "' would have " + std::to_string(names.size()) +
            " sections, more than the " + std::to_string(kMaxNamedSections) +
            " that a symbol's section number can name.";
  return 0;
}

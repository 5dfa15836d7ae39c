// Collecting the map's symbol rows from the output's symbol table.
#include "MapSymbols.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// The section type of every section number an entry can name (1 to 32767),
// indexed by the number: most symbols of a large link are mapped, and each
// needs its section's type.
class SectionTypes {
 public:
  explicit SectionTypes(const Coff& output) {
    constexpr int kLastNumber = 0x7FFF;  // an entry's section number is 16 bits, signed
    int last = output.cScnNum.empty() ? 0 : std::min(output.cScnNum.rbegin()->first, kLastNumber);
    cTypes.assign(static_cast<size_t>(std::max(last, 0)) + 1, uint8_t(SCNTYPE_UNKNOWN));
    for (const auto& [number, name] : output.cScnNum) {
      if (number < 0 || number > last) continue;
      auto hdr = output.cScnHdr.find(name);
      if (hdr != output.cScnHdr.end())
        cTypes[static_cast<size_t>(number)] = static_cast<uint8_t>(scnType(hdr->second));
    }
  }

  // The type of the section numbered `number`, unknown when there is none.
  uint8_t of(int number) const {
    return number >= 0 && static_cast<size_t>(number) < cTypes.size()
               ? cTypes[static_cast<size_t>(number)]
               : uint8_t(SCNTYPE_UNKNOWN);
  }

 private:
  std::vector<uint8_t> cTypes;
};

bool isAuxAt(const Coff& coff, size_t i) {
  return i < coff.cAuxKinds.size() && coff.cAuxKinds[i] != AUX_NONE;
}

// Tells the ".file" and ".eof" entries that open and close a file's symbols
// from the others without looking every name up: most symbols of a large link
// are left out of the map, and their names are never needed.
class FileMarkers {
 public:
  enum Kind { kNone, kFile, kEof };

  explicit FileMarkers(const StringTbl& strings) : cStrings(strings) {
    for (const auto& [offset, text] : strings) {
      if (text == ".file") cFileOffsets.push_back(offset);
      if (text == ".eof") cEofOffsets.push_back(offset);
    }
  }

  // The marker the entry's name makes it, as Coff::nameView would give it.
  Kind kindOf(const syment& s) const {
    if (!nameInStringTable(s)) {
      std::string_view name = Coff::nameView(s, cStrings);  // the inline field: no lookup
      return name == ".file" ? kFile : name == ".eof" ? kEof : kNone;
    }
    uint32_t offset = s.n_offset();
    if (holds(cFileOffsets, offset)) return kFile;
    return holds(cEofOffsets, offset) ? kEof : kNone;
  }

 private:
  static bool holds(const std::vector<uint32_t>& offsets, uint32_t offset) {
    return !offsets.empty() && std::binary_search(offsets.begin(), offsets.end(), offset);
  }

  const StringTbl& cStrings;
  std::vector<uint32_t> cFileOffsets;  // ascending, as the table keeps them
  std::vector<uint32_t> cEofOffsets;
};

bool isMapped(const syment& s) {
  return s.n_scnum >= 1 && (s.n_sclass == C_EXT || s.n_sclass == C_STAT || s.n_sclass == C_LABEL);
}

}  // namespace

// Symbols with a section and class 2, 3 or 6, each with the file whose
// ".file" entry is open around it, in table order.
SymbolTable collectSymbols(const Coff& output) {
  SymbolTable symbols;
  std::vector<uint32_t> open;  // the files open at this point, innermost last
  const auto& table = output.cSymbols;
  const SectionTypes types(output);
  const FileMarkers markers(output.cStringTbl);
  size_t mapped = 0;
  for (size_t i = 0; i < table.size(); ++i) mapped += !isAuxAt(output, i) && isMapped(table[i].sym);
  symbols.rows.reserve(mapped);
  for (size_t i = 0; i < table.size(); ++i) {
    if (isAuxAt(output, i)) continue;
    const syment& s = table[i].sym;
    FileMarkers::Kind marker = markers.kindOf(s);
    if (marker == FileMarkers::kFile) {
      if (i + 1 < table.size() && output.cAuxKinds[i + 1] == AUX_FILE) {
        open.push_back(static_cast<uint32_t>(symbols.files.size()));
        symbols.files.push_back(Coff::getName(table[i + 1].file, output.cStringTbl));
      }
      continue;
    }
    if (marker == FileMarkers::kEof) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (!isMapped(s)) continue;
    uint8_t type = types.of(s.n_scnum);
    SymRow row;
    // A name in the string table is read once the rows are in the order of
    // its offsets (readTabledNames).
    row.tabled = nameInStringTable(s) ? 1 : 0;
    row.offset = row.tabled ? s.n_offset() : 0;
    if (!row.tabled) row.name = Coff::nameView(s, output.cStringTbl);
    row.address = s.n_value;
    row.file = open.empty() ? SymRow::kNoFile : open.back();
    row.location = (type == SCNTYPE_IDATA || type == SCNTYPE_UDATA) ? 1 : 0;
    row.storage = s.n_sclass == C_EXT ? 0 : 1;
    row.kind = isFunction(s) ? 0 : 1;
    symbols.rows.push_back(row);
  }
  return symbols;
}

// The symbol rows of a map: the output's mapped symbols, each with the file
// whose ".file" entry is open around it, collected for the map's two symbol
// tables (ordered by MapSort.h, written by MapFile.cpp).
#ifndef ZV_LINKER_MAPSYMBOLS_H
#define ZV_LINKER_MAPSYMBOLS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Coff.h"

// One row of the symbol tables. The name is a view into the output's symbol
// table or string table (the latter read by orderSymbols), which stay as they
// are while the map is written; the file an index into the list of file
// names. Saves a copy of every name; guarded by bench/zorvik_bench.sh.
struct SymRow {
  static constexpr uint32_t kNoFile = ~uint32_t(0);

  std::string_view name;
  uint32_t address;
  uint32_t file;
  uint32_t offset;   // the name's string-table offset, when `tabled`
  uint8_t tabled;    // 1 when the name is read through the string table
  uint8_t location;  // 0 program memory, 1 data memory
  uint8_t storage;   // 0 external, 1 static
  uint8_t kind;      // 0 function, 1 variable
};

// The symbols of the map and the names of their files.
struct SymbolTable {
  std::vector<SymRow> rows;
  std::vector<std::string> files;

  std::string_view fileOf(const SymRow& row) const {
    return row.file == SymRow::kNoFile ? std::string_view() : std::string_view(files[row.file]);
  }
};

// Symbols with a section and class 2, 3 or 6, each with the file whose
// ".file" entry is open around it, in table order.
SymbolTable collectSymbols(const Coff& output);

#endif

// The orders of a map's symbol rows: by name and by address.
#ifndef ZV_LINKER_MAPSORT_H
#define ZV_LINKER_MAPSORT_H

#include <cstdint>
#include <vector>

#include "MapSymbols.h"
#include "StringTbl.h"

// The order of the rows by name and the order by address, as places in the
// table. Program rows come before data rows in both. Rows with equal names keep
// their table order, and rows at one address their order by name: the order by
// address is the order by name sorted again by a stable sort of the addresses
// alone.
struct SymbolOrders {
  std::vector<uint32_t> byName;
  std::vector<uint32_t> byAddress;
};

// The rows' orders. Also reads the names of the rows that the string table names.
SymbolOrders orderSymbols(std::vector<SymRow>& rows, const StringTbl& strings);

#endif

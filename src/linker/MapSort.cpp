// Sorting the map's symbol rows by name and by address, with radix sorts
// where the names' string-table offsets or the addresses are keys enough.
#include "MapSort.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "NameKey.h"
#include "Reporter.h"

namespace {

// A row and its name's place in the order by name.
struct NameSlot {
  NameKey key;
  uint32_t row;  // the row's place in the table
};

// Rows in the order of the names' first sixteen bytes, the whole names where
// those tie, and the rows' places where the names are equal.
void sortByName(std::vector<NameSlot>& slots, const std::vector<SymRow>& rows) {
  std::sort(slots.begin(), slots.end(), [&rows](const NameSlot& a, const NameSlot& b) {
    if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
    if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
    std::string_view x = rows[a.row].name;
    std::string_view y = rows[b.row].name;
    if (x.size() != y.size() || x.size() > 16) {
      int order = x.compare(y);
      if (order != 0) return order < 0;
    }
    return a.row < b.row;
  });
}

// An item of the radix sort: a key in the high 32 bits, a row in the low ones,
// so that a pass reads no row.
using Keyed = std::vector<uint64_t>;

uint64_t keyed(uint32_t key, uint32_t row) { return uint64_t(key) << 32 | row; }
uint32_t rowOf(uint64_t item) { return static_cast<uint32_t>(item); }
uint32_t keyOf(uint64_t item) { return static_cast<uint32_t>(item >> 32); }

// Sorts the items by their keys and keeps the order of items with equal keys:
// a radix sort of eleven bits a pass from the lowest up, each pass stable. One
// count finds the buckets of every pass; a pass whose bits are one value in
// every item is left out. `spare` is room for a copy.
void sortByKey(Keyed& items, Keyed& spare) {
  constexpr unsigned kBits = 11;
  constexpr unsigned kPasses = 3;
  constexpr size_t kBuckets = size_t(1) << kBits;
  std::vector<uint32_t> start(kPasses * kBuckets);
  for (uint64_t item : items)
    for (unsigned pass = 0; pass < kPasses; ++pass)
      ++start[pass * kBuckets + ((item >> (32 + pass * kBits)) & (kBuckets - 1))];
  spare.resize(items.size());
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    uint32_t* bucket = start.data() + pass * kBuckets;
    if (std::find(bucket, bucket + kBuckets, items.size()) != bucket + kBuckets) continue;
    uint32_t place = 0;
    for (size_t b = 0; b < kBuckets; ++b) place += std::exchange(bucket[b], place);
    const unsigned shift = 32 + pass * kBits;
    for (uint64_t item : items) spare[bucket[(item >> shift) & (kBuckets - 1)]++] = item;
    items.swap(spare);
  }
}

// Gives the rows of `items`, sorted by string-table offset, their names in one
// walk of the table's entries rather than a lookup each.
void readTabledNames(const Keyed& items, const StringTbl& strings, std::vector<SymRow>& rows) {
  auto entry = strings.begin();
  for (uint64_t item : items) {
    const uint32_t offset = keyOf(item);
    while (entry != strings.end() && (*entry).first < offset) ++entry;
    if (entry == strings.end() || (*entry).first != offset)
      reportFatal("Coff::getName()", "Unable to find symbol name in string table.");
    rows[rowOf(item)].name = (*entry).second;
  }
}

// True when the names of items sorted by string-table offset ascend strictly
// wherever the offsets differ: then the order of the offsets is the order of
// the names. The merged table of a link holds its texts in byte order.
bool namesAscend(const Keyed& items, const std::vector<SymRow>& rows) {
  for (size_t i = 1; i < items.size(); ++i)
    if (keyOf(items[i]) != keyOf(items[i - 1]) &&
        rows[rowOf(items[i - 1])].name.compare(rows[rowOf(items[i])].name) >= 0)
      return false;
  return true;
}

// Appends the rows of `location` in the order by name to `order`. Names read
// through a string table in byte order are ordered by their offsets, with a
// radix sort; the others (names held in their entries, or every name when the
// table is in another order) by their keys, and the two are then merged.
void appendByName(std::vector<SymRow>& rows, const StringTbl& strings, uint8_t location,
                  Keyed& items, Keyed& spare, std::vector<uint32_t>& order) {
  items.clear();
  std::vector<NameSlot> held;
  const auto count = static_cast<uint32_t>(rows.size());
  for (uint32_t i = 0; i < count; ++i) {
    const SymRow& r = rows[i];
    if (r.location != location) continue;
    if (r.tabled)
      items.push_back(keyed(r.offset, i));
    else
      held.push_back(NameSlot{nameKeyOf(r.name), i});
  }
  sortByKey(items, spare);
  readTabledNames(items, strings, rows);
  if (!namesAscend(items, rows)) {
    for (uint64_t item : items)
      held.push_back(NameSlot{nameKeyOf(rows[rowOf(item)].name), rowOf(item)});
    items.clear();
  }
  sortByName(held, rows);
  auto before = [&rows](uint32_t a, uint32_t b) {
    int names = rows[a].name.compare(rows[b].name);
    return names != 0 ? names < 0 : a < b;
  };
  auto slot = held.begin();
  for (uint64_t item : items) {
    for (; slot != held.end() && before(slot->row, rowOf(item)); ++slot) order.push_back(slot->row);
    order.push_back(rowOf(item));
  }
  for (; slot != held.end(); ++slot) order.push_back(slot->row);
}

// Appends the rows order[begin, end) to `byAddress` sorted by address, rows at
// one address in their order in `order`.
void appendByAddress(const std::vector<SymRow>& rows, const std::vector<uint32_t>& order,
                     size_t begin, size_t end, Keyed& items, Keyed& spare,
                     std::vector<uint32_t>& byAddress) {
  items.clear();
  for (size_t i = begin; i < end; ++i) items.push_back(keyed(rows[order[i]].address, order[i]));
  sortByKey(items, spare);
  for (uint64_t item : items) byAddress.push_back(rowOf(item));
}

}  // namespace

// Also reads the names of the rows that the string table names.
SymbolOrders orderSymbols(std::vector<SymRow>& rows, const StringTbl& strings) {
  SymbolOrders orders;
  orders.byName.reserve(rows.size());
  orders.byAddress.reserve(rows.size());
  Keyed items, spare;
  items.reserve(rows.size());
  appendByName(rows, strings, 0, items, spare, orders.byName);
  const size_t dataBegin = orders.byName.size();
  appendByName(rows, strings, 1, items, spare, orders.byName);
  appendByAddress(rows, orders.byName, 0, dataBegin, items, spare, orders.byAddress);
  appendByAddress(rows, orders.byName, dataBegin, orders.byName.size(), items, spare,
                  orders.byAddress);
  return orders;
}

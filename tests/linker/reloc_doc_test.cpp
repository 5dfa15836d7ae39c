// docs/objects.md publishes the relocation types; its table must say what the
// family patchers' tables do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "PatchSupport.h"

#ifndef ZV_SOURCE_DIR
#error "ZV_SOURCE_DIR must name the source tree"
#endif

namespace {

std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::string::size_type start = 1;
  while (start < line.size()) {
    std::string::size_type end = line.find('|', start);
    if (end == std::string::npos) break;
    std::string cell = line.substr(start, end - start);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
    start = end + 1;
  }
  return cells;
}

// The body rows of the table whose header row starts with `header`.
std::vector<std::vector<std::string>> tableAfter(const std::string& header) {
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/docs/objects.md");
  EXPECT_TRUE(in.good());
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (!inTable) {
      inTable = line.rfind(header, 0) == 0;
      if (inTable) std::getline(in, line);  // the |---| row
      continue;
    }
    if (line.empty() || line[0] != '|') break;
    rows.push_back(cellsOf(line));
  }
  return rows;
}

// A row as the page writes it: the kind, then "src,dst,width" when the kind
// writes a bit field ("Field 8,0,8", "BankSel", "unsupported").
std::string cellOf(const RelocRowInfo& row) {
  std::string cell = row.kind;
  if (row.field.width != 0) {
    cell += ' ' + std::to_string(row.field.srcBegin) + ',' + std::to_string(row.field.dstBegin) +
            ',' + std::to_string(row.field.width);
  }
  return cell;
}

// The page writes the names in backquotes.
std::string unquoted(const std::string& cell) {
  return cell.size() >= 2 && cell.front() == '`' && cell.back() == '`'
             ? cell.substr(1, cell.size() - 2)
             : cell;
}

TEST(RelocDoc, TypeTableMatchesTheFamilyTables) {
  const std::vector<std::vector<std::string>> rows = tableAfter(
      "| Type | Name | Halvern | Quenby | Tarsel | Mirrow |");
  ASSERT_EQ(rows.size(), size_t(kLastRelocType));
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    const uint16_t type = static_cast<uint16_t>(i + kFirstRelocType);
    SCOPED_TRACE(relocTypeName(type));
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(std::strtoul(r[0].c_str(), nullptr, 10), type);
    EXPECT_EQ(unquoted(r[1]), relocTypeName(type));
    EXPECT_EQ(r[2], cellOf(halvernRelocRow(type)));
    EXPECT_EQ(r[3], cellOf(quenbyRelocRow(type)));
    EXPECT_EQ(r[4], cellOf(tarselRelocRow(type)));
    EXPECT_EQ(r[5], cellOf(mirrowRelocRow(type)));
  }
}

}  // namespace

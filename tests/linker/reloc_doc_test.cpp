// docs/objects.md publishes the relocation types; its table must say what the
// family patchers' tables do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DocTables.h"
#include "PatchSupport.h"

#ifndef ZV_SOURCE_DIR
#error "ZV_SOURCE_DIR must name the source tree"
#endif

namespace {

// The body rows of the table of docs/objects.md whose header row starts with
// `header`.
std::vector<std::vector<std::string>> tableAfter(const std::string& header) {
  return ::tableAfter(sourceText(ZV_SOURCE_DIR, "docs/objects.md"), header);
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

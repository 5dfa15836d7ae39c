/*
 * Reads a Markdown page from the source tree and splits one of its tables into trimmed cells.
 * tableAfter scans the lines for the header row, skips the separator row under it, then hands each
 * following line that starts with '|' to tableCells until a blank or non-table line ends the
 * table.
 */
#include "DocTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::string sourceText(const std::string& root, const std::string& path) {
  std::ifstream in(root + "/" + path);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> tableCells(const std::string& line) {
  std::vector<std::string> cells;
  // Starting at 1 skips the row's opening '|', and text after the last '|' is dropped, so "| a | b
  // |" gives {"a", "b"}.
  std::string::size_type start = 1;
  while (start < line.size()) {
    std::string::size_type end = line.find('|', start);
    if (end == std::string::npos) break;
    std::string cell = line.substr(start, end - start);
    // An all-blank cell ends up empty: the first erase removes everything, and npos + 1 wraps to 0
    // in the second.
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
    start = end + 1;
  }
  return cells;
}

std::vector<std::vector<std::string>> tableAfter(const std::string& text,
                                                 const std::string& header) {
  std::istringstream in(text);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (!inTable) {
      // This is a prefix test. Lines before the first match are skipped, and a later table with
      // the same header is never read because the loop breaks at the end of the first one.
      inTable = line.rfind(header, 0) == 0;
      if (inTable) std::getline(in, line);  // the |---| row
      continue;
    }
    if (line.empty() || line[0] != '|') break;
    rows.push_back(tableCells(line));
  }
  return rows;
}

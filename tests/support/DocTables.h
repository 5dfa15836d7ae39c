// The tables of the Markdown pages in docs/, read by the tests that keep a
// page equal to the code's tables.
#ifndef ZV_TESTS_DOCTABLES_H
#define ZV_TESTS_DOCTABLES_H

#include <string>
#include <vector>

// The text of a file of the source tree, by its path from the tree's root
// (`root`, the tests' ZV_SOURCE_DIR); a file that cannot be read fails the test.
std::string sourceText(const std::string& root, const std::string& path);

// The cells of one table row ("| a | b |"), blanks around each cell removed.
std::vector<std::string> tableCells(const std::string& line);

// The body rows of the first table in `text` whose header row starts with
// `header`.
std::vector<std::vector<std::string>> tableAfter(const std::string& text,
                                                 const std::string& header);

#endif

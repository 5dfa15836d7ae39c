// The number reader in each of its forms, over one table of texts: the values
// of kCLibraryNumber are those of toNumber, of kAddressNumber those of
// pellund's /r bounds and of kDecimalNumber those of the number in a fill
// section's name, as each read them with a reader of its own.
#include "NumberReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Read {
  bool ok;
  uint64_t value;
};
constexpr Read kNo{false, 0};

struct Case {
  const char* text;
  uint32_t cLibrary;
  Read address;
  Read decimal;
};

// text, then its value in the C-library form, the address form and the decimal form.
const Case kCases[] = {
    {"", 0, kNo, kNo},
    {"0", 0, {true, 0}, {true, 0}},
    {"10", 10, {true, 10}, {true, 10}},
    {"007", 7, {true, 7}, {true, 7}},
    {"0x10", 16, {true, 16}, kNo},
    {"0X1f", 31, {true, 31}, kNo},
    {"0xABCDEF", 0xABCDEF, {true, 0xABCDEF}, kNo},
    {"0x", 0, kNo, kNo},
    {"0x0x5", 5, kNo, kNo},
    {"0x 5", 5, kNo, kNo},
    {"1x1F", 31, kNo, kNo},
    {"7x", 7, kNo, kNo},
    {"zxff", 255, kNo, kNo},
    {"x10", 0, kNo, kNo},
    {"0x1G", 1, kNo, kNo},
    {"  42", 42, kNo, kNo},
    {"\t7", 7, kNo, kNo},
    {"1 ", 1, kNo, kNo},
    {"+7", 7, kNo, kNo},
    {"-1", 0xFFFFFFFFu, kNo, kNo},
    {"-2", 0xFFFFFFFEu, kNo, kNo},
    {" -0x10", 0, kNo, kNo},
    {"0x-1", 0xFFFFFFFFu, kNo, kNo},
    {"0x+a", 10, kNo, kNo},
    {"12ab", 12, kNo, kNo},
    {"abc", 0, kNo, kNo},
    {"1-2", 1, kNo, kNo},
    {"4294967295", 0xFFFFFFFFu, {true, 0xFFFFFFFFu}, {true, 4294967295u}},
    {"4294967296", 0xFFFFFFFFu, kNo, {true, 4294967296u}},
    {"-4294967296", 0xFFFFFFFFu, kNo, kNo},
    {"0xffffffff", 0xFFFFFFFFu, {true, 0xFFFFFFFFu}, kNo},
    {"0x00000000ffffffff", 0xFFFFFFFFu, {true, 0xFFFFFFFFu}, kNo},
    {"0x100000000", 0xFFFFFFFFu, kNo, kNo},
    {"9999999999999999999", 0xFFFFFFFFu, kNo, {true, 9999999999999999999u}},
    {"18446744073709551615", 0xFFFFFFFFu, kNo, {true, 18446744073709551615u}},
    {"18446744073709551616", 0xFFFFFFFFu, kNo, kNo},
    {"99999999999999999999", 0xFFFFFFFFu, kNo, kNo},
};

void expectRead(const std::string& text, const NumberForm& form, Read expected, const char* name) {
  uint64_t value = 7;
  const bool ok = readNumber(text, form, value);
  EXPECT_EQ(ok, expected.ok) << name << " '" << text << "'";
  EXPECT_EQ(value, expected.ok ? expected.value : 7) << name << " '" << text << "'";
}

TEST(NumberReader, EveryFormOverOneTable) {
  for (const Case& c : kCases) {
    expectRead(c.text, kCLibraryNumber, {true, c.cLibrary}, "C library");
    expectRead(c.text, kAddressNumber, c.address, "address");
    expectRead(c.text, kDecimalNumber, c.decimal, "decimal");
  }
}

}  // namespace

// The hex formatter against the C library's "%x" conversions: widths, case,
// zero fill and values wider than the width.
#include "HexDigits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Values at the edges of every digit count.
const uint32_t kValues[] = {0,          1,          0xF,        0x10,       0xFF,      0x100,
                            0xABC,      0xFFFF,     0x10000,    0xFEDCBA,   0xFFFFFF,  0x1000000,
                            0x12345678, 0x9ABCDEF0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000};

// The width comes before the value because every format passed in has a "*" width.
std::string printed(const char* format, uint32_t value, int width = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, width, static_cast<unsigned>(value));
  return text;
}

// Checks putHexBytes in both cases against printf with exactly 2 * Bytes digits.
template <int Bytes>
void expectBytes(uint32_t value) {
  // Only the low Bytes bytes are kept, so for Bytes 3, 0x12345678 gives 0x345678 and "345678".
  // Bytes 4 skips the mask because shifting 1u by 32 is undefined.
  const uint32_t kept = Bytes == 4 ? value : value & ((1u << (8 * Bytes)) - 1);
  char out[8];
  // putHexBytes returns how many characters it wrote, which bounds the string built from out.
  EXPECT_EQ(std::string(out, putHexBytes<Bytes>(out, value)), printed("%0*x", kept, 2 * Bytes))
      << Bytes << " " << value;
  EXPECT_EQ(std::string(out, putHexBytes<Bytes, HexCase::kUpper>(out, value)),
            printed("%0*X", kept, 2 * Bytes))
      << Bytes << " " << value;
}

TEST(HexDigits, EveryByteInEitherCase) {
  // All 256 byte values, each giving exactly two digits.
  for (uint32_t b = 0; b < 256; ++b) {
    char out[2];
    EXPECT_EQ(std::string(out, putHexByte(out, static_cast<uint8_t>(b))), printed("%0*x", b, 2));
    EXPECT_EQ(std::string(out, putHexByte<HexCase::kUpper>(out, static_cast<uint8_t>(b))),
              printed("%0*X", b, 2));
  }
}

TEST(HexDigits, FixedWidthDropsHigherBytes) {
  for (uint32_t value : kValues) {
    expectBytes<1>(value);
    expectBytes<2>(value);
    expectBytes<3>(value);
    expectBytes<4>(value);
  }
}

// least is a minimum number of digits: 0xABC with least 2 still gives "abc", just as %02x does.
TEST(HexDigits, LeastDigitsZeroFilledNeverCut) {
  for (uint32_t value : kValues)
    for (int least = 1; least <= 8; ++least) {
      char out[8];
      EXPECT_EQ(std::string(out, putHexDigits(out, value, least)), printed("%0*x", value, least))
          << least << " " << value;
      EXPECT_EQ(std::string(out, putHexDigits<HexCase::kUpper>(out, value, least)),
                printed("%0*X", value, least))
          << least << " " << value;
    }
}

}  // namespace

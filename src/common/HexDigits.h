// Hexadecimal digits of unsigned values, written into the caller's buffer: the
// one formatter of the HEX records, the map file, the listing, the
// disassembler's operands, the data dumps and toHex. Header-only and
// table-driven, a byte's two digits copied in one step, because the HEX writer
// and the listing run it for every byte and word they write (guarded by
// bench/pellund_bench.sh and bench/vostrum_bench.sh).
//
//   putHexByte<HexCase::kUpper>(p, 0x3f)  "3F"
//   putHexBytes<3>(p, 0x12345678)         "345678"   (fixed width: higher digits dropped)
//   putHexDigits(p, 0x2a)                 "2a"       (no leading zeros)
//   putHexDigits(p, 0x2a, 6)              "00002a"   (zero-filled, never cut)
//
// No function writes a terminating '\0'; each returns the end of its digits.
#ifndef ZV_COMMON_HEXDIGITS_H
#define ZV_COMMON_HEXDIGITS_H

#include <cstdint>
#include <cstring>

enum class HexCase { kLower, kUpper };

namespace hexdigits {

// The two digits of every byte value, highest first.
struct PairTable {
  char pair[256][2];

  constexpr explicit PairTable(const char (&digits)[17]) : pair{} {
    for (int b = 0; b < 256; ++b) {
      pair[b][0] = digits[b >> 4];
      pair[b][1] = digits[b & 0xF];
    }
  }
};

inline constexpr char kLowerDigits[17] = "0123456789abcdef";
inline constexpr char kUpperDigits[17] = "0123456789ABCDEF";
inline constexpr PairTable kLowerPairs(kLowerDigits);
inline constexpr PairTable kUpperPairs(kUpperDigits);

template <HexCase Case>
constexpr const PairTable& pairs() {
  return Case == HexCase::kUpper ? kUpperPairs : kLowerPairs;
}

template <HexCase Case>
constexpr const char* digits() {
  return Case == HexCase::kUpper ? kUpperDigits : kLowerDigits;
}

// The digits `value` needs without leading zeros: 1 (for 0) to 8.
constexpr int significantDigits(uint32_t value) {
#if defined(__GNUC__)
  return (32 - __builtin_clz(value | 1) + 3) / 4;
#else
  int count = 1;
  while (count < 8 && (value >> (4 * count)) != 0) ++count;
  return count;
#endif
}

}  // namespace hexdigits

// The two digits of `byte`.
template <HexCase Case = HexCase::kLower>
inline char* putHexByte(char* out, uint8_t byte) {
  std::memcpy(out, hexdigits::pairs<Case>().pair[byte], 2);
  return out + 2;
}

// The low `Bytes` bytes of `value` as 2 x Bytes digits, zero-filled, highest
// first; the digits of higher bytes are dropped.
template <int Bytes, HexCase Case = HexCase::kLower>
inline char* putHexBytes(char* out, uint32_t value) {
  static_assert(Bytes >= 1 && Bytes <= 4, "a 32-bit value has 1 to 4 bytes");
  for (int i = Bytes - 1; i >= 0; --i, value >>= 8)
    std::memcpy(out + 2 * i, hexdigits::pairs<Case>().pair[value & 0xFF], 2);
  return out + 2 * Bytes;
}

// The digits of `value` without leading zeros, zero-filled to at least
// `minDigits` (1 to 8): never fewer than the value needs, so at most 8.
// Usable in constant expressions, so that tables of texts can be built at
// compile time (the disassembler's operands below 256).
template <HexCase Case = HexCase::kLower>
constexpr char* putHexDigits(char* out, uint32_t value, int minDigits = 1) {
  int count = hexdigits::significantDigits(value);
  if (count < minDigits) count = minDigits;
  for (int i = count - 1; i >= 0; --i, value >>= 4) out[i] = hexdigits::digits<Case>()[value & 0xF];
  return out + count;
}

#endif

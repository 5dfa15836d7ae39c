// The one reader of unsigned numbers written in text. The programs take three
// forms of number, each a NumberForm below:
//
//   kCLibraryNumber  command files and FILL values (toNumber): "0x1F", "1x1F",
//                    "  42", "-1", "12ab" read as the 32-bit C library
//                    conversion reads them, and every text reads as a number
//   kAddressNumber   pellund's /r bounds: "0x1F" or "31" whole, within 32 bits
//   kDecimalNumber   the number of a fill section's name: "31" whole, within
//                    64 bits
#ifndef ZV_COMMON_NUMBERREADER_H
#define ZV_COMMON_NUMBERREADER_H

#include <cstdint>
#include <string_view>

struct NumberForm {
  // Where the digits are hexadecimal instead of decimal.
  enum class Hex : uint8_t {
    kNever,
    kAfterZeroX,    // after a leading "0x" or "0X"
    kAfterSecondX,  // from the third character, when the text has one and the
                    // second is 'x' or 'X', whatever the first is
  };
  Hex hex;
  // True: the rest of the text is digits alone, at least one, with no blank or
  // sign, and a value above `most` is no number.
  // False: the rest is read as the C library's strtoul reads it: blanks, a
  // sign and in base 16 a "0x" may come first; digits are taken up to the
  // first character that is none, no digit reading 0; a value above `most`
  // reads as `most`, and a minus sign negates modulo most + 1 (then a power of
  // two).
  bool whole;
  uint64_t most;
};

inline constexpr NumberForm kCLibraryNumber{NumberForm::Hex::kAfterSecondX, false, 0xFFFFFFFFu};
inline constexpr NumberForm kAddressNumber{NumberForm::Hex::kAfterZeroX, true, 0xFFFFFFFFu};
inline constexpr NumberForm kDecimalNumber{NumberForm::Hex::kNever, true, UINT64_MAX};

// Reads `text` in `form` into `value`; false, `value` untouched, when the text
// is no number of a whole form (a form that is not whole reads every text).
bool readNumber(std::string_view text, const NumberForm& form, uint64_t& value);

#endif

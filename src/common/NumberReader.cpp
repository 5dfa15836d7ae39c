/*
 * digitsOf finds where the digits start and their base, then readWhole takes the rest strictly or
 * readLeading takes it as strtoul would; both bound the value through addDigit.
 */
#include "NumberReader.h"

#include "TextHelpers.h"

namespace {

bool isX(char c) { return c == 'x' || c == 'X'; }

// Where the digits start in `text`, and their base.
struct Digits {
  std::string_view::size_type at;
  int base;
};

Digits digitsOf(std::string_view text, NumberForm::Hex hex) {
  const bool secondX = text.size() >= 2 && isX(text[1]);
  switch (hex) {
    case NumberForm::Hex::kAfterZeroX:
      if (secondX && text[0] == '0') return {2, 16};
      break;
    case NumberForm::Hex::kAfterSecondX:
      // Any first character is taken: "1x1F" reads 1F in base 16, while "0x" alone needs a third
      // character and stays decimal.
      if (secondX && text.size() >= 3) return {2, 16};
      break;
    case NumberForm::Hex::kNever: break;
  }
  return {0, 10};
}

// value * base + digit, false when that passes `most`.
bool addDigit(uint64_t& value, int base, int digit, uint64_t most) {
  const uint64_t d = static_cast<uint64_t>(digit);
  // Checks value * base + d <= most without overflow: with most 0xFFFFFFFF and base 10, 429496729
  // takes digit 5 but not 6.
  if (d > most || value > (most - d) / static_cast<uint64_t>(base)) return false;
  value = value * static_cast<uint64_t>(base) + d;
  return true;
}

bool readWhole(std::string_view text, Digits digits, uint64_t most, uint64_t& value) {
  if (digits.at >= text.size()) return false;
  uint64_t v = 0;
  for (auto i = digits.at; i < text.size(); ++i) {
    const int d = digitValue(text[i]);
    if (d >= digits.base || !addDigit(v, digits.base, d, most)) return false;
  }
  value = v;
  return true;
}

uint64_t readLeading(std::string_view text, Digits digits, uint64_t most) {
  auto i = digits.at;
  while (i < text.size() && isAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // In base 16 a further "0x" is skipped only when a hex digit follows it.
  if (digits.base == 16 && i + 2 < text.size() && text[i] == '0' && isX(text[i + 1]) &&
      digitValue(text[i + 2]) < 16) {
    i += 2;
  }
  uint64_t v = 0;
  for (; i < text.size() && digitValue(text[i]) < digits.base; ++i) {
    // Overflow saturates at most, whatever the sign.
    if (!addDigit(v, digits.base, digitValue(text[i]), most)) return most;
  }
  // Negation wraps: "-1" within 32 bits reads 0xFFFFFFFF.
  return negative ? (0 - v) & most : v;
}

}  // namespace

bool readNumber(std::string_view text, const NumberForm& form, uint64_t& value) {
  const Digits digits = digitsOf(text, form.hex);
  if (form.whole) return readWhole(text, digits, form.most, value);
  value = readLeading(text, digits, form.most);
  return true;
}

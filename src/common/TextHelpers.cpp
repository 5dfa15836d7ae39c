/*
 * ASCII-only character tests and small text helpers for the parsers: number reading through
 * readNumber, quoting, splitting, tokenizing from a stream, and hex and time formatting. None of
 * them looks at the locale.
 */
#include "TextHelpers.h"

#include <ctime>

#include "HexDigits.h"
#include "NumberReader.h"

bool isAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char toAsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(const std::string& a, const char* b) {
  std::string::size_type i = 0;
  // The loop stops at the end of the shorter text; the check after it demands both ended together,
  // so "ab" against "abc" is false.
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (toAsciiLower(a[i]) != toAsciiLower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

uint32_t toNumber(const std::string& text) {
  uint64_t value = 0;
  // The result of readNumber is not checked, and the 64-bit value is cut to its low 32 bits.
  readNumber(text, kCLibraryNumber, value);
  return static_cast<uint32_t>(value);
}

std::string quote(const std::string& text) { return "\"" + text + "\""; }

std::string unquote(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '"') out += c;
  }
  return out;
}

std::list<std::string> split(const std::string& text, char separator) {
  std::list<std::string> pieces;
  std::string current;
  for (char c : text) {
    if (c == separator) {
      pieces.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // Only a nonempty last piece is kept: "a,b," gives "a" and "b", while ",a" gives "" and "a".
  if (!current.empty()) pieces.push_back(current);
  return pieces;
}

bool readToken(std::istream& in, std::string& token) {
  token.clear();
  while (in.good() && isAsciiSpace(static_cast<char>(in.peek()))) in.get();
  bool quoted = false;
  bool taken = false;
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof() || in.fail()) break;
    char ch = static_cast<char>(c);
    // A quote flips quoting and is never stored, so "a b" in quotes is one token, a b; a bare ""
    // takes nothing, and the call returns false.
    if (ch == '"') {
      quoted = !quoted;
    } else if (!quoted && isAsciiSpace(ch)) {
      break;
    } else {
      token += ch;
      taken = true;
    }
  }
  return taken && !quoted;
}

uint32_t swapBytes(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

std::string toHex(uint32_t value, int width) {
  static const uint32_t masks[] = {0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};
  if (width < 1 || width > 4) return "<NaN>";
  char text[10] = {'0', 'x'};
  // The value is masked to the width before its digits are written: 0x12345 at width 2 gives
  // "0x2345". The array holds "0x" and at most 8 digits.
  char* end = putHexDigits(text + 2, value & masks[width - 1], 2 * width);
  return std::string(text, end);
}

std::string localTimeText(uint32_t stamp) {
  std::time_t t = static_cast<std::time_t>(stamp);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return "";
  char text[64];
  // strftime gives 0 when the text does not fit, and the result is then empty.
  size_t n = std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", &local);
  return std::string(text, n);
}

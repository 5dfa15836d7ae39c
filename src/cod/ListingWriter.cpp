/*
 * Formats listing rows into one reused buffer and hands it to the TextWriter whenever a request
 * would overflow it, and again at finish. The fast paths copy a ready-made blank row and write
 * each field at its fixed column. Code rows are split: startCodeRow lays out the address and value
 * and returns where the caller writes the disassembly, and endCodeRow then adds source, file and
 * newline. Any field that does not fit its column goes through row, which lays the columns out one
 * after another so wide text pushes the rest right. A pointer from room is valid only until commit
 * or the next room.
 */
#include "ListingWriter.h"

#include <array>
#include <cstring>

#include "Assert.h"
#include "HexDigits.h"

namespace {

// Rows gather up to this many bytes before they go to the file in one write.
constexpr size_t kBufferSize = size_t(1) << 18;

constexpr size_t kAddressWidth = 6;  // column 0
constexpr size_t kValueWidth = 6;    // column 9
// 6 address digits plus 3 blanks.
constexpr size_t kValueColumn = 9;
constexpr size_t kDisassemblyWidth = 24;
// 9 + 6 value digits + 3 blanks.
constexpr size_t kDisassemblyColumn = 18;
constexpr size_t kSourceWidth = 80;
// 18 + 24 + 1 blank.
constexpr size_t kSourceColumn = 43;
// 43 + 80 + 1 blank; also the sum of every width and gap that row writes.
constexpr size_t kFileColumn = 124;

// A row of blanks up to the file column, copied whole as the start of a row.
constexpr std::array<char, kFileColumn> blankRow() {
  std::array<char, kFileColumn> row{};
  for (char& c : row) c = ' ';
  return row;
}
// The row is built when the program is compiled.
constexpr std::array<char, kFileColumn> kBlankRow = blankRow();

// Most rows after a source line's first leave the source and file empty.
void putText(char* out, std::string_view text) {
  // The copy is skipped for empty text, whose data() may be null.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
}

// `text`, then blanks up to `width`.
char* putColumn(char* out, std::string_view text, size_t width) {
  // A text longer than `width` is copied whole and gets no blanks, which moves every later column
  // right.
  std::memcpy(out, text.data(), text.size());
  out += text.size();
  if (text.size() < width) {
    std::memset(out, ' ', width - text.size());
    out += width - text.size();
  }
  return out;
}

char* putBlanks(char* out, size_t count) {
  std::memset(out, ' ', count);
  return out + count;
}

}  // namespace

ListingWriter::ListingWriter() : cBuffer(kBufferSize) {}

bool ListingWriter::open(const std::string& name) {
  cUsed = 0;
  return cFile.open(name);
}

bool ListingWriter::finish() {
  handOver();
  return cFile.finish();
}

char* ListingWriter::room(size_t size) {
  if (cUsed + size > cBuffer.size()) {
    // Whatever the buffer already holds goes to the file first, so cUsed is 0 afterwards. The
    // buffer grows only when a single request is larger than the whole buffer.
    handOver();
    if (size > cBuffer.size()) cBuffer.resize(size);
  }
  return cBuffer.data() + cUsed;
}

void ListingWriter::handOver() {
  if (cUsed != 0) cFile.write(std::string_view(cBuffer.data(), cUsed));
  cUsed = 0;
}

void ListingWriter::text(std::string_view text) {
  char* out = room(text.size());
  std::memcpy(out, text.data(), text.size());
  commit(out + text.size());
}

char* ListingWriter::startCodeRow(uint32_t address, uint16_t value, size_t fileSize) {
  // Reserves the blank row, the file name and the newline. The disassembly room, 18 + 40 = 58
  // characters, lies inside the blank row.
  char* out = room(kFileColumn + fileSize + 1);
  std::memcpy(out, kBlankRow.data(), kFileColumn);
  putHexBytes<3>(out, address);
  putHexBytes<2>(out + kValueColumn, value);
  // endCodeRow needs both values again if it falls back to wideCodeRow.
  cRowAddress = address;
  cRowValue = value;
  return out + kDisassemblyColumn;
}

void ListingWriter::endCodeRow(size_t length, std::string_view source, std::string_view file) {
  // The row still starts at cUsed, because nothing is committed between startCodeRow and
  // endCodeRow.
  char* out = cBuffer.data() + cUsed;
  // The fixed layout holds only if the address has at most 6 digits and the disassembly and source
  // fit their columns.
  if (cRowAddress <= 0xFFFFFF && length <= kDisassemblyWidth && source.size() <= kSourceWidth) {
    // The room past the text, blank again; it ends before the file column.
    static_assert(kDisassemblyColumn + kDisassemblyWidth + kCodeColumnRoom <= kFileColumn,
                  "the blanked room lies inside the row");
    std::memcpy(out + kDisassemblyColumn + length, kBlankRow.data(), kCodeColumnRoom);
    putText(out + kSourceColumn, source);
    putText(out + kFileColumn, file);
    out[kFileColumn + file.size()] = '\n';
    commit(out + kFileColumn + file.size() + 1);
    return;
  }
  ZV_ASSERT(length <= kCodeColumnRoom);
  char text[kCodeColumnRoom];
  // The disassembly is copied out of the buffer first, since row calls room, which may hand over
  // or grow the buffer. row then writes over the unfinished row starting at cUsed.
  std::memcpy(text, out + kDisassemblyColumn, length);
  wideCodeRow(cRowAddress, cRowValue, std::string_view(text, length), source, file);
}

void ListingWriter::wideCodeRow(uint32_t address, uint16_t value, std::string_view disassembly,
                                std::string_view source, std::string_view file) {
  // The address zero-filled to 6 digits: 6, 7 or 8 of them.
  char digits[8], valueDigits[4];
  const size_t length = static_cast<size_t>(putHexDigits(digits, address, 6) - digits);
  putHexBytes<2>(valueDigits, value);
  row(std::string_view(digits, length), std::string_view(valueDigits, 4), disassembly, source,
      file);
}

void ListingWriter::textRow(std::string_view source, std::string_view file) {
  if (source.size() <= kSourceWidth) {
    char* out = room(kFileColumn + file.size() + 1);
    std::memcpy(out, kBlankRow.data(), kFileColumn);
    std::memcpy(out + kSourceColumn, source.data(), source.size());
    std::memcpy(out + kFileColumn, file.data(), file.size());
    out[kFileColumn + file.size()] = '\n';
    commit(out + kFileColumn + file.size() + 1);
    return;
  }
  // Empty address, value and disassembly are padded to blanks, so only the source pushes the file
  // column right.
  row("", "", "", source, file);
}

void ListingWriter::row(std::string_view address, std::string_view value,
                        std::string_view disassembly, std::string_view source,
                        std::string_view file) {
  // The fixed widths and gaps add up to kFileColumn, 124. With the sizes of the texts added, this
  // bounds the row whether or not any field overflows its column.
  char* out = room(kFileColumn + address.size() + value.size() + disassembly.size() +
                   source.size() + file.size() + 1);
  out = putColumn(out, address, kAddressWidth);
  out = putBlanks(out, 3);
  out = putColumn(out, value, kValueWidth);
  out = putBlanks(out, 3);
  out = putColumn(out, disassembly, kDisassemblyWidth);
  out = putBlanks(out, 1);
  out = putColumn(out, source, kSourceWidth);
  out = putBlanks(out, 1);
  std::memcpy(out, file.data(), file.size());
  out += file.size();
  *out++ = '\n';
  commit(out);
}

/*
 * Collects text in a buffer of up to 64 KiB before handing it to an OutputFile. The first failure
 * sets cFailed; later writes are then dropped, and finish and close return false. close is finish
 * followed by commit.
 */
#include "TextWriter.h"

#include <cstdarg>

#include "Assert.h"

namespace {
constexpr size_t kBufferSize = size_t(1) << 16;
}  // namespace

bool TextWriter::open(const std::string& name) {
  ZV_ASSERT(!cFile.isOpen());
  cName = name;
  cBuffer.clear();
  cBuffer.reserve(kBufferSize);
  cFailed = !cFile.open(name);
  return !cFailed;
}

void TextWriter::write(std::string_view text) {
  ZV_ASSERT(cFile.isOpen());
  if (cFailed) return;
  // The buffer is flushed before an append would overflow it, so the text keeps its order. For
  // example, 60000 bytes buffered plus 6000 more flushes first. Text of 64 KiB or more bypasses
  // the buffer.
  if (cBuffer.size() + text.size() > kBufferSize) flushBuffer();
  if (text.size() >= kBufferSize) {
    put(text);
    return;
  }
  cBuffer.append(text);
}

void TextWriter::put(std::string_view text) {
  if (!cFailed && !cFile.write(text.data(), text.size())) cFailed = true;
}

void TextWriter::print(const char* format, ...) {
  char small[256];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    cFailed = true;  // a format the C library cannot convert
  } else if (static_cast<size_t>(length) < sizeof small) {
    write(std::string_view(small, static_cast<size_t>(length)));
  } else {
    // vsnprintf gives the full length even when it was cut short. The text is formatted again,
    // from the copied argument list, into length plus one bytes, and the terminating NUL is then
    // popped.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, again);
    text.pop_back();
    write(text);
  }
  va_end(again);
}

void TextWriter::flushBuffer() {
  if (!cBuffer.empty()) put(cBuffer);
  cBuffer.clear();
}

bool TextWriter::finish() {
  if (!cFile.isOpen()) return false;
  flushBuffer();
  const bool ok = !cFailed && cFile.finish();
  // On any failure the temporary is dropped, so the previous file stays. cFailed keeps the outcome
  // for close.
  if (!ok) cFile.discard();
  cFailed = !ok;
  return ok;
}

bool TextWriter::close() {
  if (!finish()) return false;
  cFailed = !cFile.commit();
  return !cFailed;
}

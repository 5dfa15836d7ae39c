/*
 * Writes go to the descriptor: xsputn gathers pieces below 1 KB in the put area, and passes larger
 * ones on after flushing it. Overflow and sync flush through handOn, and seeks flush before moving
 * the file offset. With a buffer size of 0 the put area is empty, so every piece is written at
 * once.
 */
#include "FdStreamBuf.h"

#include <unistd.h>

#include <cerrno>

namespace {
constexpr size_t kStraightThrough = 1024;
}  // namespace

bool writeAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, so the loop cannot spin.
    if (done <= 0) return false;
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

FdStreamBuf::FdStreamBuf(int fd, size_t bufferSize) : cFd(fd), cBuffer(bufferSize) {
  setp(cBuffer.data(), cBuffer.data() + cBuffer.size());
}

bool FdStreamBuf::handOn() {
  const size_t n = static_cast<size_t>(pptr() - pbase());
  // The put area is reset before the write, so the bytes of a failed write are dropped, not tried
  // again.
  setp(cBuffer.data(), cBuffer.data() + cBuffer.size());
  return n == 0 || writeAll(cFd, cBuffer.data(), n);
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!handOn()) return traits_type::eof();
  // An eof argument only flushes.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

// A piece of 1 KB or more goes to the file at once, after what is buffered:
// a failed write is then found at the part that makes it.
std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
  const size_t size = static_cast<size_t>(n);
  // A piece that does not fit the free space is not split: 100 bytes with 50 free flush the
  // buffer, then go out whole.
  if (size < kStraightThrough && size <= static_cast<size_t>(epptr() - pptr())) {
    traits_type::copy(pptr(), s, size);
    pbump(static_cast<int>(size));
    return n;
  }
  return handOn() && writeAll(cFd, s, size) ? n : 0;
}

int FdStreamBuf::sync() { return handOn() ? 0 : -1; }

FdStreamBuf::pos_type FdStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                           std::ios_base::openmode) {
  if (!handOn()) return pos_type(off_type(-1));
  const int whence = dir == std::ios_base::beg   ? SEEK_SET
                     : dir == std::ios_base::cur ? SEEK_CUR
                                                 : SEEK_END;
  // After the flush the file offset is the stream position, so seekoff(0, cur) reports it.
  const off_t at = ::lseek(cFd, static_cast<off_t>(off), whence);
  return at < 0 ? pos_type(off_type(-1)) : pos_type(static_cast<off_type>(at));
}

FdStreamBuf::pos_type FdStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

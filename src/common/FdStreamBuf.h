// An output stream buffer over an open file descriptor: every write goes to
// the file (writeAll), straight through or, given a buffer size, small pieces
// gathered in blocks of that size; seeking hands on what is buffered, then moves the file's offset.
// The descriptor stays its owner's and must outlive the buffer; sync (a
// stream's flush) hands on the buffered bytes and reports a failed write.
#ifndef ZV_COMMON_FDSTREAMBUF_H
#define ZV_COMMON_FDSTREAMBUF_H

#include <cstddef>
#include <streambuf>
#include <vector>

// Writes all `n` bytes to `fd`, again after an interrupted or short write;
// false when a write fails.
bool writeAll(int fd, const void* data, size_t n);

class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd, size_t bufferSize = 0);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  bool handOn();  // writes the buffered bytes

  int cFd;
  std::vector<char> cBuffer;
};

#endif

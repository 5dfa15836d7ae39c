// An unbuffered output stream buffer over a file descriptor: every write goes
// straight to the descriptor (write(2), retried for the rest), and seeking
// moves the descriptor's offset. The descriptor stays its owner's.
#ifndef ZV_COMMON_FDSTREAMBUF_H
#define ZV_COMMON_FDSTREAMBUF_H

#include <streambuf>

class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd) : cFd(fd) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  int cFd;
};

#endif

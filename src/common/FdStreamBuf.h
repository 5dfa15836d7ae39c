// An unbuffered output stream buffer over an open OutputFile: every write goes
// straight to the file (OutputFile::write), and seeking moves the file's
// offset. The file stays its owner's and must outlive the buffer.
#ifndef ZV_COMMON_FDSTREAMBUF_H
#define ZV_COMMON_FDSTREAMBUF_H

#include <streambuf>

class OutputFile;

class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(OutputFile& file) : cFile(file) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  OutputFile& cFile;
};

#endif

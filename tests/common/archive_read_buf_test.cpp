#include "ArchiveReadBuf.h"

#include <gtest/gtest.h>

#include <istream>
#include <string>

#include "RunProgram.h"

namespace {

// Reads of a window's size and more go past the window straight into the
// caller's buffer; the read position, later reads and seeks back into the
// window stay those of a plain stream.
TEST(ArchiveReadBuf, LargeReadsContinueFromTheReadPosition) {
  std::string bytes(300000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  TempDir dir;
  dir.write("f", bytes);
  ArchiveReadBuf buf;
  ASSERT_TRUE(buf.open(dir.file("f")));
  std::istream in(&buf);
  auto read = [&](size_t count) {
    std::string got(count, '\0');
    in.read(&got[0], static_cast<std::streamsize>(count));
    got.resize(static_cast<size_t>(in.gcount()));
    return got;
  };

  EXPECT_EQ(read(10), bytes.substr(0, 10));           // loads the window
  EXPECT_EQ(read(100000), bytes.substr(10, 100000));  // the window's rest, then the file
  EXPECT_EQ(in.tellg(), std::streampos(100010));
  EXPECT_EQ(read(20), bytes.substr(100010, 20));  // on from there
  in.seekg(200000);
  EXPECT_EQ(read(70000), bytes.substr(200000, 70000));  // after a seek: all from the file
  in.seekg(5);
  EXPECT_EQ(read(3), bytes.substr(5, 3));
  in.seekg(250000);
  EXPECT_EQ(read(100000), bytes.substr(250000));  // short at the end of the file
  EXPECT_TRUE(in.eof());
}

}  // namespace

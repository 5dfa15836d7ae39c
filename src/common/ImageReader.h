// Bounded positioned reads of one COFF image, for the reader
// (CoffReader.cpp): the image is held in memory, or lies inside a stream (a
// file, or a library member at its offset); nothing is read past the image's
// limit.
#ifndef ZV_COMMON_IMAGEREADER_H
#define ZV_COMMON_IMAGEREADER_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>

class ImageReader {
 public:
  ImageReader(std::istream& in, uint64_t base, uint64_t end) : cIn(&in), cBase(base) {
    in.clear();
    in.seekg(0, std::ios::end);
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    uint64_t streamEnd = size > 0 ? static_cast<uint64_t>(size) : 0;
    cEnd = std::min(end, streamEnd);
  }

  // The image is the `length` bytes at `bytes`, which outlive the reader.
  ImageReader(const uint8_t* bytes, uint64_t length) : cBytes(bytes), cEnd(length) {}

  // True when the image is read from a stream rather than held in memory.
  bool streamed() const { return cIn != nullptr; }

  // The bytes from the image start to its limit.
  uint64_t length() const { return cEnd > cBase ? cEnd - cBase : 0; }

  bool fits(uint64_t offset, uint64_t count) const {
    uint64_t len = length();
    return offset <= len && count <= len - offset;
  }

  // Reads `count` bytes at image offset `offset`; false unless all arrive.
  bool read(uint64_t offset, uint64_t count, void* dst) {
    if (!fits(offset, count)) return false;
    if (count == 0) return true;
    if (!cIn) {
      std::memcpy(dst, cBytes + offset, count);
      return true;
    }
    cIn->clear();
    cIn->seekg(static_cast<std::streamoff>(cBase + offset));
    if (!*cIn) return false;
    cIn->read(static_cast<char*>(dst), static_cast<std::streamsize>(count));
    return static_cast<uint64_t>(cIn->gcount()) == count;
  }

  // Points `p` at the `count` bytes at image offset `offset`: at the image in
  // memory, or at `scratch` once they are read from the stream into it. False
  // unless all arrive. Records are then converted from it in runs. Saves a
  // copy of every part of an image read whole; guarded by bench/zorvik_bench.sh.
  // The scratch bytes are not zero-filled first: the read overwrites them
  // all, and only a read that delivers all of them is looked at.
  bool view(uint64_t offset, uint64_t count, std::unique_ptr<uint8_t[]>& scratch,
            const uint8_t*& p) {
    if (!fits(offset, count)) return false;
    if (!cIn) {
      p = cBytes + offset;
      return true;
    }
    scratch.reset(new uint8_t[count]);
    p = scratch.get();
    return read(offset, count, scratch.get());
  }

 private:
  std::istream* cIn = nullptr;      // null when the image is held in memory
  const uint8_t* cBytes = nullptr;  // the image in memory
  uint64_t cBase = 0;
  uint64_t cEnd = 0;
};

#endif

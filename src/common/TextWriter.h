// A text file written through a buffer, every step checked: the writes, the
// flush and the close. The first failure sticks; close() then returns false, so
// a full disk is never taken for a written file. Usage:
//
//   TextWriter out;
//   if (!out.open(name)) ...                       // "Could not open ..."
//   out << "Section Info\n";
//   out.print("%-24s %#08x\n", name.c_str(), address);
//   if (!out.close()) ...                          // "Could not write ..."
//
// Line ends are written as given ('\n'). The file is an OutputFile: the text
// goes to a temporary beside it that close() puts in its place, so a failed
// write leaves the previous file. A writer destroyed while open drops the
// temporary without a word (failure paths only).
#ifndef ZV_COMMON_TEXTWRITER_H
#define ZV_COMMON_TEXTWRITER_H

#include <string>
#include <string_view>

#include "OutputFile.h"

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Opens the file `name`, the name as the user wrote it, to be replaced; false
  // when it cannot be opened for writing (a directory, a missing folder, no
  // permission). The writer must not be open already.
  bool open(const std::string& name);
  const std::string& name() const { return cName; }

  void write(std::string_view text);
  TextWriter& operator<<(std::string_view text) {
    write(text);
    return *this;
  }
  // printf-style output of any length.
#if defined(__GNUC__)
  __attribute__((format(printf, 2, 3)))
#endif
  void
  print(const char* format, ...);

  // Flushes, closes and puts the file in place; false when the file was never
  // opened or any write, the flush, the close or the rename failed since open.
  bool close();
  // As close, but the complete file is left for its owner to put in place
  // (file().commit(), or commitAll with other outputs).
  bool finish();
  OutputFile& file() { return cFile; }
  // True after a failed open or a failed write.
  bool failed() const { return cFailed; }

 private:
  void put(std::string_view text);
  void flushBuffer();

  OutputFile cFile;
  std::string cName;
  std::string cBuffer;  // text not yet handed to the file
  bool cFailed = false;
};

#endif

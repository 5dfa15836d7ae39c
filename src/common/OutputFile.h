// An output of a program (executable, map, HEX, COD, listing), replaced whole
// or not at all. open() makes a temporary file beside the target, hidden as
// ".zvout-XXXXXX", with the attributes of the file it replaces
// (FileAttributes.h); finish() closes it complete, and commitAll puts a
// program's outputs in place together: when one of them cannot be put there,
// those already in place are put back, so that the previous files all stay. A
// failure, a signal or an exit before that removes the temporaries and leaves
// the previous files as they were.
//
// The target is the name as written (through osPath) or, for a symbolic link,
// the file the link leads to, so that the link stays; a dangling link's target
// is created. A hard link to the old file keeps the old contents: the target's
// name leads to a new file.
//
// Written in place, as an open with O_TRUNC does, and so lost when the run
// then fails:
//   - a target that is not a regular file (/dev/null, a FIFO, a terminal);
//   - a file the user may write whose directory takes no new file (making the
//     temporary is refused: EACCES, EPERM, EROFS);
//   - a file the user may write but not replace: in a sticky directory, the
//     file and the directory both another user's.
// The program's own standard output or error (the same file as descriptor 1
// or 2: /dev/stdout, or the file the shell redirected to) is written through
// that descriptor, in order with the console's lines, and never renamed; a
// binary output is refused there. Any other failure to make the temporary
// (no free inode, a quota, a name too long) fails the open: the previous file
// is untouched. A regular file the user may not write is refused as the open
// in place would be.
#ifndef ZV_COMMON_OUTPUTFILE_H
#define ZV_COMMON_OUTPUTFILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "TemporaryFile.h"

class OutputFile {
 public:
  // What goes into the file: text written front to back, or a binary image
  // whose writer may seek, which a console stream cannot take.
  enum class Content { text, binary };

  OutputFile() = default;
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output for writing; false when it cannot be opened, as an open
  // in place fails (a directory, a missing folder, no permission), or when the
  // temporary cannot be made.
  bool open(const std::string& name, Content content = Content::text);
  // Opened, and neither committed nor discarded.
  bool isOpen() const { return cFd >= 0 || cReleased || cFinished; }
  // Written straight into the target (no temporary): what is written there
  // stays, whatever the run's outcome.
  bool inPlace() const { return isOpen() && !cTemp.made(); }
  // The descriptor to write to, until released.
  int fd() const { return cFd; }
  // Gives the descriptor to a caller that closes it itself (a stdio stream);
  // commit() then only puts the file in place. Not for a console stream.
  int release();

  // Writes all `n` bytes; false when a write fails.
  bool write(const void* data, size_t n);

  // Closes the file (unless released), which is then complete but not yet in
  // place; false when the close fails, the file then discarded.
  bool finish();
  // Finishes the file, if that is still to do, and puts it in the target's
  // place; false when the close or the placing fails, the previous file then
  // kept.
  bool commit();
  // Closes the file (unless released) and removes the temporary: the output
  // was not completed. The object can open another file after commit or this.
  void discard();

 private:
  friend OutputFile* commitAll(std::initializer_list<OutputFile*> files);

  bool openStandard(int stream);
  bool openTemporary(const std::string& path);
  bool openInPlace(const std::string& path, bool exists);

  int cFd = -1;
  bool cReleased = false;
  bool cFinished = false;
  bool cConsole = false;   // a dup of descriptor 1 or 2
  std::string cTarget;     // the path the temporary replaces
  PreviousFile cPrevious;  // the regular file at cTarget at open, if any
  TemporaryFile cTemp;     // made unless written in place
};

// Finishes every open file of `files` and puts them in place together, with
// the signals held back, so that a signal comes before all of them are in
// place or after; files not opened are passed over. Gives the first that
// could not be finished or put in place, or null. On a failure every file is
// discarded and those already placed are put back: the previous files stay
// (where the file system has no exchange, one already renamed cannot be).
OutputFile* commitAll(std::initializer_list<OutputFile*> files);

#endif

// An output of a program (executable, map, HEX, COD, listing), replaced whole
// or not at all. open() makes a temporary file beside the target, hidden as
// ".zvout-XXXXXX"; commit() renames it over the target once the writer has
// handed over everything without error. A failure, an interrupt or an exit
// before commit removes the temporary and leaves the previous file as it was.
// A program with several outputs finishes each, then puts them in place
// together with commitAll, so that an interrupt finds all of them or none.
//
// The target is the name as written (through osPath) or, for a symbolic link,
// the file the link leads to, so that the link stays; a dangling link's target
// is created. The new file gets the permission bits of the file it replaces,
// or those a new file gets (0666 less the umask). A hard link to the old file
// keeps the old contents: the target's name leads to a new file.
//
// Written in place, as an open with O_TRUNC does: a target that is not a
// regular file (/dev/null, a FIFO, a terminal), and one whose directory takes
// no new file (the file is writable, its directory not). A regular file the
// user may not write is refused as the open in place would be: a rename must
// not pass over a read-only file.
#ifndef ZV_COMMON_OUTPUTFILE_H
#define ZV_COMMON_OUTPUTFILE_H

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "TemporaryFile.h"

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output for writing; false when it cannot be opened, as an open
  // in place fails (a directory, a missing folder, no permission).
  bool open(const std::string& name);
  // Opened, and neither committed nor discarded.
  bool isOpen() const { return cFd >= 0 || cReleased || cFinished; }
  // The descriptor to write to, until released.
  int fd() const { return cFd; }
  // Gives the descriptor to a caller that closes it itself (a stdio stream);
  // commit() then only puts the file in place.
  int release();

  // Writes all `n` bytes; false when a write fails.
  bool write(const void* data, size_t n);

  // Closes the file (unless released), which is then complete but not yet in
  // place; false when the close fails, the file then discarded.
  bool finish();
  // Finishes the file, if that is still to do, and puts it in the target's
  // place; false when the close or the rename fails, the previous file then
  // kept.
  bool commit();
  // Closes the file (unless released) and removes the temporary: the output
  // was not completed. The object can open another file after commit or this.
  void discard();

 private:
  bool openTemporary(mode_t mode);
  bool openInPlace(const std::string& path);

  int cFd = -1;
  bool cReleased = false;
  bool cFinished = false;
  std::string cTarget;  // the path the temporary replaces
  TemporaryFile cTemp;  // made unless written in place
};

// Commits every open file of `files` in turn with the interrupts held back, so
// that an interrupt comes before all of them are in place or after; files not
// opened are passed over. Gives the first that could not be put in place (it
// and those after it are discarded, their previous files kept), or null.
OutputFile* commitAll(std::initializer_list<OutputFile*> files);

#endif

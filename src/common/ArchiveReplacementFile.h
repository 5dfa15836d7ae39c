// The file a library (or an extracted member) is written to: a new file beside
// the target, made anew under a unique name and written through that
// descriptor alone (its name is never opened again, so nobody can swap it for
// a link meanwhile), which takes the target's place only once it is complete
// and on disk, with the attributes of the file it replaces (FileAttributes.h).
// Until commit() has put it there, destroying it removes it, and so do a
// signal and an early exit (TemporaryFile), so a failed or interrupted write
// leaves the old file as it was and no temporary file behind. What stands at
// the target's name is replaced only if it is the file that stood there at
// open(). The program's own standard output or error is never a target.
#ifndef ZV_COMMON_ARCHIVEREPLACEMENTFILE_H
#define ZV_COMMON_ARCHIVEREPLACEMENTFILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <ostream>
#include <string>

#include "FdStreamBuf.h"

#include "TemporaryFile.h"

class ReplacementFile {
 public:
  // What a target that is a symbolic link means: the file it leads to (a
  // library is replaced where it lies), or only the directory entry itself (an
  // extracted member replaces a link of its name and never writes through it).
  enum class Links { follow, replace };
  // Whether commit() makes the replacement outlast a power loss (a library, the
  // user's data changed in place) or leaves that to the system (a member
  // extracted from a library, which the library still holds).
  enum class Sync { toDisk, none };

  // `target` is handed to the system as it stands.
  explicit ReplacementFile(const std::string& target, Links links = Links::follow,
                           Sync sync = Sync::toDisk);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the new file; false when the target cannot take one: it is not a
  // regular file (a directory, a device, a FIFO; or a link, when links are
  // followed to one of those), the user may not write it, it is the file of
  // descriptor 1 or 2, or its directory does not take a new file.
  bool open();

  std::ostream& stream() { return *cOut; }

  // Completes the new file and puts it in the target's place. With
  // Sync::toDisk the file is flushed to disk before, and the directory after.
  bool commit();

 private:
  bool targetStatus(struct stat& st) const;  // stat or lstat, as links are taken

  std::string cTarget;
  Links cLinks;
  Sync cSync;
  TemporaryFile cTemp;     // removed on failure, interrupt or exit
  int cFd = -1;            // the new file
  PreviousFile cPrevious;  // the file at the target at open(), if any
  std::unique_ptr<FdStreamBuf> cBuffer;
  std::unique_ptr<std::ostream> cOut;
};

#endif

// A new file made beside the file it is to replace, with a unique name from a
// template, written through the descriptor that made it and never
// opened by its name again. Until it is put in place for good it is
// registered with InterruptCleanup, so that a signal or an early exit removes
// it, and destroying the object removes it too: a failed write never leaves
// it behind.
//
// Putting it in place takes two steps, so that a program can put a set of
// files in place together and put them all back when one of them fails:
//
//   place()   where a file stood at the target when the output was opened,
//             the two names are swapped (renameat2 with RENAME_EXCHANGE): as
//             atomic as a rename over the target, and the previous file stays
//             under the temporary's name, to be put back by undo(). What comes
//             out must be that previous file; anything else (a directory or
//             another file made at the target meanwhile) is swapped back and
//             the placing fails. Where no file stood, the name is taken only
//             while it is free. A file system without the exchange takes a
//             plain rename, which cannot be undone.
//   settle()  removes the previous file and forgets the temporary.
#ifndef ZV_COMMON_TEMPORARYFILE_H
#define ZV_COMMON_TEMPORARYFILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// The directory part of `path` with its final '/', or empty for a bare name:
// where a file beside `path` is made.
std::string directoryOf(const std::string& path);

// The file that stood at a target when its replacement began, held open
// (O_PATH) until the replacement is placed: its inode cannot be freed
// meanwhile, so a file made at the name in between never gets its number and
// passes for it.
class PreviousFile {
 public:
  PreviousFile() = default;
  ~PreviousFile() { release(); }
  PreviousFile(const PreviousFile&) = delete;
  PreviousFile& operator=(const PreviousFile&) = delete;

  // Holds what `path` names (a symbolic link itself, not followed); false when
  // nothing can be held there.
  bool hold(const std::string& path);
  bool held() const { return cFd >= 0; }
  // Its status when held; null otherwise.
  const struct stat* status() const { return held() ? &cStatus : nullptr; }
  void release();

 private:
  int cFd = -1;
  struct stat cStatus = {};
};

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file from `templ` (ending in "XXXXXX", replaced by six unique
  // characters) with O_EXCL, opened with `mode` as any new file is (less the
  // umask, or as the directory's default ACL says): 0600 for a file that is to
  // take the attributes of the one it replaces, 0666 for one that replaces
  // none and so gets what a plain new file would. Its open descriptor, or -1
  // (errno set) when it cannot be made. Nothing may be made already.
  int create(const std::string& templ, mode_t mode);
  // As create, in the directory of `target`, the name `prefix` and six unique
  // characters.
  int createBeside(const std::string& target, const char* prefix, mode_t mode) {
    return create(directoryOf(target) + prefix + "XXXXXX", mode);
  }
  const std::string& path() const { return cPath; }
  bool made() const { return cSlot >= 0; }

  // Puts the file at `target`; `previous` is the status of the regular file
  // that stood there when the output was opened, or null when none did.
  // False (the file still made, nothing moved) on failure. Call with the
  // signals held back (InterruptBlock) until settle() or undo().
  bool place(const std::string& target, const struct stat* previous);
  // Puts back what place() moved: the previous file at the target, this one
  // under its own name again. False where that cannot be done (a plain rename).
  bool undo();
  // Removes the previous file that place() left under the temporary's name (a
  // warning names it where that fails) and forgets the file, now in place.
  void settle();

  // place() and settle() at once.
  bool renameOver(const std::string& target, const struct stat* previous) {
    if (!place(target, previous)) return false;
    settle();
    return true;
  }
  // Removes the file, if one is made and not placed.
  void remove();

 private:
  enum class Placed { no, exchanged, renamedNew, renamedOver };

  bool renameWithoutFlags(int error);
  void forget();

  std::string cPath;  // registered while made: never changed meanwhile
  std::string cTarget;
  int cSlot = -1;
  Placed cPlaced = Placed::no;
};

#endif

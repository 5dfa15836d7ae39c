// A new file made beside the file it is to replace, with a unique name from a
// mkstemp template. Until renamed into place it is registered with
// InterruptCleanup, so that an interrupt or an early exit removes it, and
// destroying the object removes it too: a failed write never leaves it behind.
#ifndef ZV_COMMON_TEMPORARYFILE_H
#define ZV_COMMON_TEMPORARYFILE_H

#include <sys/types.h>

#include <string>

// The directory part of `path` with its final '/', or empty for a bare name:
// where a file beside `path` is made.
std::string directoryOf(const std::string& path);

// The permission bits a new file gets from open(..., 0666): 0666 less the umask.
mode_t newFileMode();

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file from `templ` (ending in "XXXXXX"), mode 0600; its open
  // descriptor, or -1 when it cannot be made. Nothing may be made already.
  int create(const std::string& templ);
  // As create, in the directory of `target`, the name `prefix` and six unique
  // characters.
  int createBeside(const std::string& target, const char* prefix) {
    return create(directoryOf(target) + prefix + "XXXXXX");
  }
  const std::string& path() const { return cPath; }
  bool made() const { return cSlot >= 0; }

  // Renames the file over `target`; false (the file still made) on failure.
  bool renameOver(const std::string& target);
  // Removes the file, if one is made.
  void remove();

 private:
  std::string cPath;  // registered while made: never changed meanwhile
  int cSlot = -1;
};

#endif

#include "TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Assert.h"
#include "InterruptCleanup.h"

std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int TemporaryFile::create(const std::string& templ) {
  ZV_ASSERT(!made());
  cPath = templ;
  InterruptBlock block;
  const int fd = ::mkstemp(&cPath[0]);
  if (fd >= 0) cSlot = registerTemporary(cPath.c_str());
  return fd;
}

// Where the target exists, the two names are swapped and the previous file,
// now under the temporary's name, is removed: as atomic as a rename over the
// target, but the file system does not write the new file's data out at the
// rename, as some do for a rename over an existing file. That write-out cost
// a large map about 20 ms; guarded by bench/zorvik_bench.sh. A target that is
// not there yet, or a file system without the exchange, takes a plain rename.
bool TemporaryFile::renameOver(const std::string& target) {
  ZV_ASSERT(made());
  InterruptBlock block;
  if (::renameat2(AT_FDCWD, cPath.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
    ::unlink(cPath.c_str());
  else if (std::rename(cPath.c_str(), target.c_str()) != 0)
    return false;
  unregisterTemporary(cSlot);
  cSlot = -1;
  return true;
}

void TemporaryFile::remove() {
  if (!made()) return;
  InterruptBlock block;
  ::unlink(cPath.c_str());
  unregisterTemporary(cSlot);
  cSlot = -1;
}

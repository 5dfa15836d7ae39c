#include "ArchiveReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "SameFile.h"

namespace {

// A library reached through a symbolic link is replaced where it lies; a
// link whose target does not exist yet creates that target.
std::string resolved(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return linkedPath(path);
  std::string r = real;
  std::free(real);
  return r;
}

bool syncFd(int fd) {
  int rc;
  do rc = fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// Makes the rename durable. The new file is already in place, so a directory
// that cannot be flushed (a file system without the call) fails nothing.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  syncFd(fd);
  ::close(fd);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target, Links links, Sync sync)
    : cTarget(links == Links::follow ? resolved(target) : target), cLinks(links), cSync(sync) {}

ReplacementFile::~ReplacementFile() {
  if (cOut.is_open()) cOut.close();
  if (cFd >= 0) ::close(cFd);
  // cTemp removes the new file unless commit() put it in place.
}

bool ReplacementFile::targetStatus(struct stat& st) const {
  return (cLinks == Links::follow ? stat(cTarget.c_str(), &st) : lstat(cTarget.c_str(), &st)) == 0;
}

bool ReplacementFile::open() {
  struct stat st;
  if (targetStatus(st)) {
    bool replaceable = S_ISREG(st.st_mode) ? access(cTarget.c_str(), W_OK) == 0
                                           : cLinks == Links::replace && S_ISLNK(st.st_mode);
    if (!replaceable) return false;
  }
  cFd = cTemp.createBeside(cTarget, ".zvlib-");
  if (cFd < 0) return false;
  cOut.open(cTemp.path(), std::ios::out | std::ios::binary | std::ios::trunc);
  return cOut.is_open();
}

bool ReplacementFile::commit() {
  cOut.flush();
  bool ok = cOut.good();
  cOut.close();
  ok = ok && !cOut.fail();
  ok = ok && fchmod(cFd, modeForTarget()) == 0;
  ok = ok && (cSync == Sync::none || syncFd(cFd));
  ok = ::close(cFd) == 0 && ok;
  cFd = -1;
  if (!ok || !cTemp.renameOver(cTarget)) return false;
  if (cSync == Sync::toDisk) syncDirectory(directoryOf(cTarget));
  return true;
}

// The permissions of the file replaced, or those a new file gets.
mode_t ReplacementFile::modeForTarget() const {
  struct stat st;
  if (targetStatus(st) && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return newFileMode();
}

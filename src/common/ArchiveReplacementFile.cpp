#include "ArchiveReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "FileAttributes.h"
#include "InterruptCleanup.h"
#include "SameFile.h"

namespace {

// The library goes to the file in blocks of this size, a stdio buffer's: a
// part at least as large goes straight through.
constexpr size_t kBufferSize = BUFSIZ;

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
  cOut.reset();
  if (cFd >= 0) ::close(cFd);
  // cTemp removes the new file unless commit() put it in place.
}

bool ReplacementFile::targetStatus(struct stat& st) const {
  return (cLinks == Links::follow ? stat(cTarget.c_str(), &st) : lstat(cTarget.c_str(), &st)) == 0;
}

bool ReplacementFile::open() {
  struct stat st;
  const bool exists = targetStatus(st);
  if (exists) {
    bool replaceable = S_ISREG(st.st_mode)
                           ? access(cTarget.c_str(), W_OK) == 0 && standardStreamOf(st) < 0
                           : cLinks == Links::replace && S_ISLNK(st.st_mode);
    if (!replaceable) return false;
  }
  // What is replaced is held, so that only it is taken at the commit.
  if (exists && !cPrevious.hold(cTarget)) return false;
  const bool replacesFile = exists && S_ISREG(st.st_mode);
  cFd = cTemp.createBeside(cTarget, ".zvlib-", replacesFile ? 0600 : 0666);
  if (cFd < 0) return false;
  if (replacesFile) takeAttributes(cFd, cTarget, st);
  cBuffer = std::make_unique<FdStreamBuf>(cFd, kBufferSize);
  cOut = std::make_unique<std::ostream>(cBuffer.get());
  return true;
}

bool ReplacementFile::commit() {
  cOut->flush();
  bool ok = cOut->good();
  ok = ok && (cSync == Sync::none || syncFd(cFd));
  ok = ::close(cFd) == 0 && ok;
  cFd = -1;
  if (!ok) return false;
  {
    InterruptBlock block;
    if (!cTemp.renameOver(cTarget, cPrevious.status())) return false;
  }
  if (cSync == Sync::toDisk) syncDirectory(directoryOf(cTarget));
  return true;
}

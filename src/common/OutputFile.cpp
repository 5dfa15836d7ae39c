#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Assert.h"
#include "InterruptCleanup.h"
#include "OsPath.h"
#include "SameFile.h"

void OutputFile::discard() {
  if (cFd >= 0) ::close(cFd);
  cFd = -1;
  cReleased = false;
  cFinished = false;
  cTemp.remove();
}

bool OutputFile::open(const std::string& name) {
  ZV_ASSERT(!isOpen());
  const std::string path = osPath(name);
  cTarget = linkedPath(path);
  struct stat st;
  if (::lstat(cTarget.c_str(), &st) != 0) {
    // No file yet: a temporary where the directory takes one.
    return openTemporary(newFileMode()) || openInPlace(path);
  }
  if (!S_ISREG(st.st_mode)) return openInPlace(path);
  // A file the user may not write fails as writing it in place does.
  if (::access(cTarget.c_str(), W_OK) != 0) return openInPlace(path);
  return openTemporary(st.st_mode & 0777) || openInPlace(path);
}

bool OutputFile::openTemporary(mode_t mode) {
  cFd = cTemp.createBeside(cTarget, ".zvout-");
  if (cFd < 0) return false;
  if (::fchmod(cFd, mode) == 0) return true;
  discard();
  return false;
}

bool OutputFile::openInPlace(const std::string& path) {
  do {
    cFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (cFd < 0 && errno == EINTR);
  return cFd >= 0;
}

int OutputFile::release() {
  ZV_ASSERT(cFd >= 0);
  cReleased = true;
  return std::exchange(cFd, -1);
}

bool OutputFile::write(const void* data, size_t n) {
  ZV_ASSERT(cFd >= 0);
  const char* p = static_cast<const char*>(data);
  while (n) {
    const ssize_t done = ::write(cFd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

bool OutputFile::finish() {
  ZV_ASSERT(isOpen());
  const bool ok = cFd < 0 || ::close(cFd) == 0;
  cFd = -1;
  cReleased = false;
  cFinished = true;
  if (!ok) discard();
  return ok;
}

bool OutputFile::commit() {
  if (!cFinished && !finish()) return false;
  cFinished = false;
  if (!cTemp.made() || cTemp.renameOver(cTarget)) return true;
  discard();
  return false;
}

OutputFile* commitAll(std::initializer_list<OutputFile*> files) {
  InterruptBlock block;
  OutputFile* failed = nullptr;
  for (OutputFile* file : files) {
    if (!file->isOpen()) continue;
    if (failed)
      file->discard();
    else if (!file->commit())
      failed = file;
  }
  return failed;
}

#include "TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "Assert.h"
#include "InterruptCleanup.h"
#include "Reporter.h"
#include "SameFile.h"

namespace {

// Whether the file at `path` is the one `previous` describes: the same kind
// of file (a regular file, or a link that an extracted member replaces), the
// same device and inode.
bool isPrevious(const std::string& path, const struct stat& previous) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == (previous.st_mode & S_IFMT) &&
         sameIdentity(st, previous);
}

// Replaces the last six characters of `path` with random letters and digits
// until a file of that name can be made anew (O_EXCL, so never through a link
// or over a file); its descriptor, or -1 with errno set.
int makeUnique(std::string& path, mode_t mode) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int tries = 0; tries < 1000; ++tries) {
    for (size_t i = path.size() - 6; i < path.size(); ++i)
      path[i] = kChars[random() % (sizeof kChars - 1)];
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool exchange(const std::string& a, const std::string& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool PreviousFile::hold(const std::string& path) {
  release();
  cFd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (cFd >= 0 && ::fstat(cFd, &cStatus) != 0) release();
  return held();
}

void PreviousFile::release() {
  if (cFd >= 0) ::close(cFd);
  cFd = -1;
}

int TemporaryFile::create(const std::string& templ, mode_t mode) {
  ZV_ASSERT(!made() && templ.size() >= 6);
  cPath = templ;
  InterruptBlock block;
  const int fd = makeUnique(cPath, mode);
  if (fd >= 0) cSlot = registerTemporary(cPath.c_str());
  return fd;
}

// Swapping the names, rather than renaming over the target, also spares the
// file system writing the new file's data out at the rename, as some do for a
// rename over an existing file: that write-out cost a large map about 20 ms;
// guarded by bench/zorvik_bench.sh.
bool TemporaryFile::place(const std::string& target, const struct stat* previous) {
  ZV_ASSERT(made() && cPlaced == Placed::no);
  cTarget = target;
  if (previous) {
    if (exchange(cPath, target)) {
      cPlaced = Placed::exchanged;
      if (isPrevious(cPath, *previous)) return true;
      undo();  // not what was replaced: put it back
      return false;
    }
    // A previous file removed meanwhile leaves the name free to take.
    if (errno != ENOENT) return renameWithoutFlags(errno);
  }
  if (::renameat2(AT_FDCWD, cPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
    return renameWithoutFlags(errno);
  cPlaced = Placed::renamedNew;
  return true;
}

// A file system that does not know the flags of renameat2 (`error` EINVAL or
// ENOSYS) takes a plain rename over the target, which cannot be undone.
bool TemporaryFile::renameWithoutFlags(int error) {
  if ((error != EINVAL && error != ENOSYS) || std::rename(cPath.c_str(), cTarget.c_str()) != 0)
    return false;
  cPlaced = Placed::renamedOver;
  return true;
}

bool TemporaryFile::undo() {
  ZV_ASSERT(made());
  bool undone = false;
  if (cPlaced == Placed::exchanged)
    undone = exchange(cPath, cTarget);
  else if (cPlaced == Placed::renamedNew)
    undone = ::renameat2(AT_FDCWD, cTarget.c_str(), AT_FDCWD, cPath.c_str(), RENAME_NOREPLACE) == 0;
  if (undone) cPlaced = Placed::no;
  return undone;
}

void TemporaryFile::settle() {
  ZV_ASSERT(made() && cPlaced != Placed::no);
  if (cPlaced == Placed::exchanged && ::unlink(cPath.c_str()) != 0)
    reportWarning("TemporaryFile::settle()", "Could not remove the previous file of '" + cTarget +
                                                 "'; it is left as '" + cPath + "'.");
  forget();
}

void TemporaryFile::forget() {
  InterruptBlock block;
  unregisterTemporary(cSlot);
  cSlot = -1;
  cPlaced = Placed::no;
}

void TemporaryFile::remove() {
  if (!made()) return;
  InterruptBlock block;
  // A file placed for good is no longer this object's to remove, nor is what
  // an exchange that cannot be undone left under its name.
  if (cPlaced == Placed::no || undo()) ::unlink(cPath.c_str());
  forget();
}

#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <utility>

#include "Assert.h"
#include "FdStreamBuf.h"
#include "FileAttributes.h"
#include "InterruptCleanup.h"
#include "OsPath.h"
#include "SameFile.h"

namespace {

// The descriptor, 1 or 2, whose file `path` reaches, or -1.
int standardStreamOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? standardStreamOf(st) : -1;
}

// In a sticky directory only the owner of a file or of the directory (or
// root) may rename over the file.
bool mayNotReplace(const std::string& target, const struct stat& file) {
  const std::string dir = directoryOf(target);
  struct stat st;
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !(st.st_mode & S_ISVTX)) return false;
  const uid_t me = ::geteuid();
  return me != 0 && file.st_uid != me && st.st_uid != me;
}

// The directory refuses a new file, as it would refuse creating the target.
bool mayNotCreate(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

void OutputFile::discard() {
  if (cFd >= 0) ::close(cFd);
  cFd = -1;
  cReleased = false;
  cFinished = false;
  cConsole = false;
  cTemp.remove();
  cPrevious.release();
}

bool OutputFile::open(const std::string& name, Content content) {
  ZV_ASSERT(!isOpen());
  const std::string path = osPath(name);
  const int stream = standardStreamOf(path);
  if (stream >= 0) return content == Content::text && openStandard(stream);
  cTarget = linkedPath(path);
  if (!cPrevious.hold(cTarget)) return openTemporary(path);
  const struct stat previous = *cPrevious.status();
  // A file the user may not write fails as writing it in place does.
  if (!S_ISREG(previous.st_mode) || ::access(cTarget.c_str(), W_OK) != 0 ||
      mayNotReplace(cTarget, previous)) {
    cPrevious.release();
    return openInPlace(path, true);
  }
  return openTemporary(path);
}

bool OutputFile::openStandard(int stream) {
  cFd = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
  cConsole = cFd >= 0;
  return cConsole;
}

bool OutputFile::openTemporary(const std::string& path) {
  const bool replaces = cPrevious.held();
  cFd = cTemp.createBeside(cTarget, ".zvout-", replaces ? 0600 : 0666);
  if (cFd < 0) {
    const int error = errno;
    cPrevious.release();
    return mayNotCreate(error) && openInPlace(path, replaces);
  }
  if (replaces) takeAttributes(cFd, cTarget, *cPrevious.status());
  return true;
}

// A file that exists is opened without O_CREAT, which a system protecting
// sticky directories refuses for another user's file.
bool OutputFile::openInPlace(const std::string& path, bool exists) {
  const int flags = O_WRONLY | O_TRUNC | O_CLOEXEC | (exists ? 0 : O_CREAT);
  do {
    cFd = ::open(path.c_str(), flags, 0666);
  } while (cFd < 0 && errno == EINTR);
  return cFd >= 0;
}

int OutputFile::release() {
  ZV_ASSERT(cFd >= 0 && !cConsole);
  cReleased = true;
  return std::exchange(cFd, -1);
}

bool OutputFile::write(const void* data, size_t n) {
  ZV_ASSERT(cFd >= 0);
  // The console's lines so far come first.
  if (cConsole) {
    std::cout.flush();
    std::fflush(stdout);
  }
  return writeAll(cFd, data, n);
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

bool OutputFile::commit() { return commitAll({this}) == nullptr; }

OutputFile* commitAll(std::initializer_list<OutputFile*> files) {
  InterruptBlock block;
  OutputFile* failed = nullptr;
  for (OutputFile* file : files) {
    if (!file->isOpen() || failed) continue;
    if (!file->cFinished && !file->finish()) {
      failed = file;
    } else if (file->cTemp.made() && !file->cTemp.place(file->cTarget, file->cPrevious.status())) {
      failed = file;
    }
  }
  for (OutputFile* file : files) {
    if (!file->isOpen()) continue;
    if (failed) {
      file->discard();  // puts back a file already placed
      continue;
    }
    if (file->cTemp.made()) file->cTemp.settle();
    file->cPrevious.release();
    file->cFinished = false;
  }
  return failed;
}

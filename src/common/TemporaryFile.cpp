#include "TemporaryFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Assert.h"
#include "InterruptCleanup.h"

int TemporaryFile::create(const std::string& templ) {
  ZV_ASSERT(!made());
  cPath = templ;
  InterruptBlock block;
  const int fd = ::mkstemp(&cPath[0]);
  if (fd >= 0) cSlot = registerTemporary(cPath.c_str());
  return fd;
}

bool TemporaryFile::renameOver(const std::string& target) {
  ZV_ASSERT(made());
  InterruptBlock block;
  if (std::rename(cPath.c_str(), target.c_str()) != 0) return false;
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

#include "FileAttributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>


namespace {

const char kAclName[] = "system.posix_acl_access";

// The ACL of the file at `path` as its extended attribute; false when it has
// none (or the file system keeps none).
bool readAcl(const std::string& path, std::vector<char>& acl) {
  for (;;) {
    const ssize_t size = ::getxattr(path.c_str(), kAclName, nullptr, 0);
    if (size <= 0) return false;
    acl.resize(static_cast<size_t>(size));
    const ssize_t got = ::getxattr(path.c_str(), kAclName, acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<size_t>(got));
      return got > 0;
    }
    if (errno != ERANGE) return false;  // ERANGE: the ACL grew meanwhile
  }
}

}  // namespace

void takeAttributes(int fd, const std::string& previousPath, const struct stat& previous) {
  // The owner first: a change of owner clears the set-id bits, which the
  // mode below never sets anyway.
  if (::geteuid() == 0)
    (void)::fchown(fd, previous.st_uid, previous.st_gid);
  else
    (void)::fchown(fd, static_cast<uid_t>(-1), previous.st_gid);
  const mode_t mode = previous.st_mode & 0777;
  (void)::fchmod(fd, mode);
  std::vector<char> acl;
  if (!readAcl(previousPath, acl)) {
    // A default ACL of the directory gave the new file one that the previous
    // file did not have.
    (void)::fremovexattr(fd, kAclName);
    return;
  }
  if (::fsetxattr(fd, kAclName, acl.data(), acl.size(), 0) != 0) (void)::fchmod(fd, mode & 0700);
}

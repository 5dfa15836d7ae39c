// What a new file takes over from the file it replaces, so that replacing an
// output or a library changes who may use it in no way: the permission bits
// (never setuid, setgid or sticky: a program's output is no privileged
// program), the POSIX ACL, and, for root, the owner and group. A user who is
// not root keeps the group where the system lets him.
//
// An ACL that cannot be given to the new file leaves it to its owner alone
// (0700 part), so that no user or group named there gains access through the
// plain bits. A file that replaces none is made as any new file is
// (TemporaryFile::create) and needs nothing of this. A file system without modes or ACLs refuses
// the calls; the new file is then as the system made it, which is no reason to give it up.
#ifndef ZV_COMMON_FILEATTRIBUTES_H
#define ZV_COMMON_FILEATTRIBUTES_H

#include <sys/stat.h>

#include <string>

// Gives the open file `fd` the attributes of `previous`, the status of the
// regular file at `previousPath` that it is to replace.
void takeAttributes(int fd, const std::string& previousPath, const struct stat& previous);

#endif

// Whether a directory's file system keeps user extended attributes (tmpfs
// before Linux 6.6 does not), for tests that need them to skip elsewhere.
#ifndef TEV_TESTS_SUPPORT_USER_XATTRS_H_
#define TEV_TESTS_SUPPORT_USER_XATTRS_H_

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

namespace tev::testing {

inline bool UserXattrsWork(const std::string& directory) {
  const std::string probe = directory + "/.user-xattr-probe";
  const int fd = open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  const char value = '1';
  const bool works = setxattr(probe.c_str(), "user.probe", &value, 1, 0) == 0;
  unlink(probe.c_str());
  return works;
}

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_USER_XATTRS_H_

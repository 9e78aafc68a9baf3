// Descriptors 0 to 2 filled with /dev/null where they are closed.
#include "platform/standard_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tev {

void OpenMissingStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower numbers are open by now, so this one is the lowest free.
    const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

}  // namespace tev

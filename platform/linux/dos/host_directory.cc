// Reading a host directory's names with readdir(3).
#include "platform/linux/dos/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "platform/linux/unique_fd.h"

namespace tev::dos {

// Lists a directory's names through readdir and feeds them to a visitor, which
// DirectoryNames::FromListing supplies when a whole listing is wanted.
bool ForEachHostName(int dir_fd, const HostNameVisitor& visit) {
  // Opening "." anew gives a separate read position, so the caller's descriptor does not move, and
  // an O_PATH descriptor, which cannot be read itself, works too.
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    // fdopendir takes over the descriptor only on success, when closedir closes it.
    close(fd);
    return false;
  }
  while (dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!visit(name)) break;
  }
  return true;
}

std::optional<DirectoryNames> ReadDirectoryNamesAt(int dir_fd) {
  return DirectoryNames::FromListing([dir_fd](const HostNameVisitor& visit) {
    return ForEachHostName(dir_fd, visit);
  });
}

std::optional<DirectoryNames> ReadDirectoryNames(
    const std::string& host_directory) {
  const UniqueFd fd(
      open(host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return ReadDirectoryNamesAt(fd.get());
}

}  // namespace tev::dos

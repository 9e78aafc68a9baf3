// A host directory's names read for the DOS side: the Linux lister behind
// DirectoryNames (platform/dos/dos_names.h).
#ifndef TEV_PLATFORM_LINUX_DOS_HOST_DIRECTORY_H_
#define TEV_PLATFORM_LINUX_DOS_HOST_DIRECTORY_H_

#include <optional>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/linux/host_layer.h"

namespace tev::dos {

// Calls `visit` with each host name of the directory open as `dir_fd`
// (without "." and "..") until it gives false; the descriptor stays open
// and unmoved. False when the directory cannot be read.
bool ForEachHostName(int dir_fd, const HostNameVisitor& visit);

// The names of the directory at `host_directory`, or of the one open as
// `dir_fd` (which stays open and the caller's); nothing when it cannot be
// read.
std::optional<DirectoryNames> ReadDirectoryNames(
    const std::string& host_directory);
std::optional<DirectoryNames> ReadDirectoryNamesAt(int dir_fd);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_HOST_DIRECTORY_H_

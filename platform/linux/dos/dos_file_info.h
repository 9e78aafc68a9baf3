// What DOS shows of a host file: its attribute byte (read-only from the
// owner's write permission and user.DOSATTRIB; hidden, system and archive
// from user.DOSATTRIB), its 32-bit size; the lock under which attributes
// change.
#ifndef TEV_PLATFORM_LINUX_DOS_DOS_FILE_INFO_H_
#define TEV_PLATFORM_LINUX_DOS_DOS_FILE_INFO_H_

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_attrib_value.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/host_layer.h"

namespace tev::dos {

// The DOS attribute byte of the host object at `host_path` whose stat is
// `st` and whose name in its directory is `host_name`: 10h for a directory;
// 01h for a file without the owner's write permission or whose
// user.DOSATTRIB holds 01h (never for a directory); 02h, 04h and 20h from
// user.DOSATTRIB when it holds a value in a known form, else 20h for a file
// and 02h for a name that begins with '.'.
std::uint8_t DosAttributesOf(const std::string& host_path,
                             std::string_view host_name, const struct stat& st);

// The same for the entry `host_name` of the directory open as `dir_fd`,
// read relative to that directory (so at any depth of the host tree).
std::uint8_t DosAttributesAt(int dir_fd, const char* host_name,
                             const struct stat& st);

// Whether DOS shows the host object as read-only (01h above).
bool IsDosReadOnly(const std::string& host_path, const struct stat& st);

// An exclusive lock (flock) on one host file or directory, under which its
// attributes are read and changed, so that two programs that change one
// file both have their change and neither sees the other's change half
// made. Taking it waits up to kAttributeLockWaitMs for another holder.
// Objects that are neither files nor directories, and files that cannot be
// opened for reading or writing, are not locked: their attributes are read
// and changed as they are.
inline constexpr int kAttributeLockWaitMs = 5000;
class AttributeLock {
 public:
  explicit AttributeLock(const std::string& host_path);
  AttributeLock(const AttributeLock&) = delete;
  AttributeLock& operator=(const AttributeLock&) = delete;
  ~AttributeLock();

  // The locked object's descriptor, or -1 when nothing is locked.
  int fd() const { return fd_; }
  // True when another holder kept the lock for longer than the wait.
  bool timed_out() const { return timed_out_; }
  // Whether the lock is on the object whose stat is `st`.
  bool Covers(const struct stat& st) const;

 private:
  int fd_ = -1;
  bool timed_out_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Sets the attribute byte of the host object: the mode and user.DOSATTRIB
// value that PlanAttributeChange gives, in an order that keeps the file
// read-only until the change is whole. `locked_fd`, when not -1, is the
// descriptor of an AttributeLock on the object: the change is then read and
// made through it. Where the file system keeps no user extended attributes,
// hidden, system and archive can stay as they read but not change. Fails with 5
// (access denied) when the change cannot be made (2 when the file is gone); on
// failure the file is as it was.
DosStatus SetDosAttributes(const std::string& host_path,
                           std::string_view host_name, std::uint8_t attributes,
                           int locked_fd = -1);

// The size as DOS's 32 bits hold it: saturated at FFFFFFFFh.
inline std::uint32_t DosSizeOf(long long host_size) {
  if (host_size < 0) return 0;
  if (host_size > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(host_size);
}

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_DOS_FILE_INFO_H_

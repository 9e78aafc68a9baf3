// Attributes of host files as DOS shows them, read and changed through
// user.DOSATTRIB and the mode, and the lock under which they change.
#include "platform/linux/dos/dos_file_info.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <string_view>
#include <thread>

#include "platform/dos/attribute_plan.h"
#include "platform/dos/dos_structures.h"
#include "platform/linux/dos/host_dos.h"

namespace tev::dos {
namespace {

// One host object, reached through the descriptor of its lock when it has
// one, else by its path.
class HostObject {
 public:
  HostObject(const std::string& path, int fd) : path_(path), fd_(fd) {}

  int Stat(struct stat& st) const {
    return fd_ >= 0 ? fstat(fd_, &st) : stat(path_.c_str(), &st);
  }

  // The raw user.DOSATTRIB value, or nothing when there is none (or the
  // file system keeps no user extended attributes).
  std::optional<std::string> DosAttrib() const {
    std::string value(256, '\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
      const ssize_t got = Get(value.data(), value.size());
      if (got >= 0) {
        value.resize(static_cast<std::size_t>(got));
        return value;
      }
      if (errno != ERANGE) return std::nullopt;
      const ssize_t needed = Get(nullptr, 0);
      if (needed < 0) return std::nullopt;
      value.assign(static_cast<std::size_t>(needed) + 1, '\0');
    }
    return std::nullopt;
  }

  bool SetDosAttrib(std::string_view value) const {
    return (fd_ >= 0
                ? fsetxattr(fd_, kDosAttribXattr, value.data(), value.size(), 0)
                : setxattr(path_.c_str(), kDosAttribXattr, value.data(),
                           value.size(), 0)) == 0;
  }

  // Puts back the value the object had: `old`, or none.
  void RestoreDosAttrib(const std::optional<std::string>& old) const {
    if (old) {
      SetDosAttrib(*old);
    } else if (fd_ >= 0) {
      fremovexattr(fd_, kDosAttribXattr);
    } else {
      removexattr(path_.c_str(), kDosAttribXattr);
    }
  }

  bool Chmod(mode_t mode) const {
    return (fd_ >= 0 ? fchmod(fd_, mode) : chmod(path_.c_str(), mode)) == 0;
  }

 private:
  ssize_t Get(char* buffer, std::size_t size) const {
    return fd_ >= 0 ? fgetxattr(fd_, kDosAttribXattr, buffer, size)
                    : getxattr(path_.c_str(), kDosAttribXattr, buffer, size);
  }

  const std::string& path_;
  int fd_;
};

std::optional<DosAttribValue> StoredDosAttrib(const HostObject& object) {
  if (std::optional<std::string> raw = object.DosAttrib()) {
    return DosAttribValue::Parse(*raw);
  }
  return std::nullopt;
}

// getxattrat(2), where the kernel has it: the extended attribute of a name
// in a directory, without a path walk from the root.
constexpr long kGetXattrAtCall = 464;
// listxattrat(2): the names of the extended attributes of a name in a
// directory.
constexpr long kListXattrAtCall = 465;
struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

// File systems whose list of a file's extended attributes names every
// user.* attribute that a read by name would find, so that a list without
// user.DOSATTRIB stands for a read that finds nothing.
bool ListsEveryUserAttribute(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Whether the file system `device`, that of the entry `name` of `dir_fd`,
// lists every user attribute. Asked of the entry itself, as a link may
// lead to another file system, and kept for the few devices a search
// meets.
bool DeviceListsEveryUserAttribute(int dir_fd, const char* name, dev_t device) {
  struct Known {
    dev_t device;
    bool lists_all;
  };
  static Known known[8];
  static std::size_t count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (known[i].device == device) return known[i].lists_all;
  }
  const int fd = openat(dir_fd, name, O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  struct statfs fs;
  const bool read = fstat(fd, &st) == 0 && fstatfs(fd, &fs) == 0;
  close(fd);
  // An entry replaced since its stat tells nothing of `device`.
  if (!read || st.st_dev != device) return false;
  const bool lists_all = ListsEveryUserAttribute(fs);
  known[count < std::size(known) ? count++ : 0] = {device, lists_all};
  return lists_all;
}

// Whether `name` is one of the names of a list as listxattr(2) gives it.
bool ListNames(const char* list, std::size_t size, std::string_view name) {
  std::string_view rest(list, size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// Set once a list showed user.DOSATTRIB, cleared by an entry without it.
bool read_directly = false;

// Whether the entry `name` of `dir_fd`, on the file system `device`, is
// known to have no user.DOSATTRIB. Most entries have no extended attribute
// at all, or none of ours, and the kernel lists a name's attributes for
// much less than it takes to look one up by name and not find it (some
// 550 against 850 ns), so a search through a large folder lists them
// first. Where a list does hold ours (a folder Samba keeps has it on every
// entry), the value is read straight away for the entries after it, until
// one of them lacks it. Only a list that was read whole, on a file system
// known to list every user attribute, is taken as an answer.
bool KnownWithoutDosAttrib(int dir_fd, const char* name, dev_t device) {
  static bool have_listxattrat = true;
  if (!have_listxattrat || read_directly) return false;
  if (!DeviceListsEveryUserAttribute(dir_fd, name, device)) return false;
  char list[256];
  const long listed =
      syscall(kListXattrAtCall, dir_fd, name, 0, list, sizeof list);
  if (listed < 0) {
    if (errno == ENOSYS || errno == EPERM || errno == EINVAL) {
      have_listxattrat = false;
    }
    return false;
  }
  if (!ListNames(list, static_cast<std::size_t>(listed), kDosAttribXattr)) {
    return true;
  }
  read_directly = true;
  return false;
}

std::optional<std::string> DosAttribAt(int dir_fd, const char* name,
                                       dev_t device) {
  static bool have_getxattrat = true;
  if (have_getxattrat) {
    if (KnownWithoutDosAttrib(dir_fd, name, device)) return std::nullopt;
    char value[256];
    XattrArgs args{reinterpret_cast<std::uintptr_t>(value), sizeof value, 0};
    const long got = syscall(kGetXattrAtCall, dir_fd, name, 0, kDosAttribXattr,
                             &args, sizeof args);
    if (got >= 0) return std::string(value, static_cast<std::size_t>(got));
    if (errno != ENOSYS && errno != EPERM && errno != EINVAL &&
        errno != ERANGE) {
      read_directly = false;
      return std::nullopt;
    }
    if (errno != ERANGE) have_getxattrat = false;
  }
  // The directory's descriptor as a path: short whatever the depth.
  const std::string path =
      "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
  return HostObject(path, -1).DosAttrib();
}

mode_t ProcessUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

std::uint8_t DosAttributesOf(const std::string& host_path,
                             std::string_view host_name,
                             const struct stat& st) {
  return DosAttributesFrom(
      st.st_mode, StoredDosAttrib(HostObject(host_path, -1)), host_name);
}

std::uint8_t DosAttributesAt(int dir_fd, const char* host_name,
                             const struct stat& st) {
  std::optional<DosAttribValue> stored;
  if (std::optional<std::string> raw =
          DosAttribAt(dir_fd, host_name, st.st_dev)) {
    stored = DosAttribValue::Parse(*raw);
  }
  return DosAttributesFrom(st.st_mode, stored, host_name);
}

bool IsDosReadOnly(const std::string& host_path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & S_IWUSR) == 0) return true;
  const std::optional<DosAttribValue> stored =
      StoredDosAttrib(HostObject(host_path, -1));
  return stored && (stored->attributes() & kAttrReadOnly) != 0;
}

AttributeLock::AttributeLock(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return;
  const bool file = S_ISREG(st.st_mode);
  if (!file && !S_ISDIR(st.st_mode)) return;
  constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(host_path.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && file) fd = open(host_path.c_str(), O_WRONLY | kFlags);
  if (fd < 0) return;
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    close(fd);
    return;
  }
  // Another holder keeps the lock only while it changes the attributes, so
  // short waits come first; one that keeps it for seconds is given up on.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kAttributeLockWaitMs);
  auto pause = std::chrono::microseconds(50);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if ((error != EWOULDBLOCK && error != EINTR) ||
        std::chrono::steady_clock::now() >= deadline) {
      timed_out_ = error == EWOULDBLOCK;
      close(fd);
      return;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2,
                                                std::chrono::milliseconds(10));
  }
  fd_ = fd;
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
}

AttributeLock::~AttributeLock() {
  // Closing alone lets the lock go: a process forked while it was held
  // shares it, and an explicit unlock would take it from that one too.
  if (fd_ >= 0) close(fd_);
}

bool AttributeLock::Covers(const struct stat& st) const {
  return fd_ >= 0 && st.st_dev == device_ && st.st_ino == inode_;
}

DosStatus SetDosAttributes(const std::string& host_path,
                           std::string_view host_name, std::uint8_t attributes,
                           int locked_fd) {
  const HostObject object(host_path, locked_fd);
  struct stat st;
  if (object.Stat(st) != 0) return {kDosFileNotFound};
  const mode_t old_mode = st.st_mode & 07777;
  const std::optional<std::string> old_raw = object.DosAttrib();
  const AttributePlan plan = PlanAttributeChange(st.st_mode, old_raw, host_name,
                                                 attributes, ProcessUmask());
  const mode_t mode = plan.mode;
  const bool change_value = plan.dos_attrib.has_value();

  // The order keeps the file read-only, for a reader that takes no lock,
  // until the change is whole: a file that stops being read-only gets its
  // write bits first and loses 01h last; one that becomes read-only gets
  // 01h first and loses its write bits last.
  mode_t now_mode = old_mode;
  const auto undo = [&](bool value_written) {
    if (value_written) object.RestoreDosAttrib(old_raw);
    if (now_mode != old_mode) object.Chmod(old_mode);
    return DosStatus{kDosAccessDenied};
  };
  if (!plan.read_only && mode != old_mode) {
    if (!object.Chmod(mode)) return {kDosAccessDenied};
    now_mode = mode;
  }
  if (change_value && !object.SetDosAttrib(*plan.dos_attrib)) {
    // Anyone but root needs write permission on a file to change its
    // extended attributes, also when it stays read-only: the owner's write
    // bit is lifted for as long as that takes, under the lock.
    const bool denied = errno == EACCES || errno == EPERM;
    if (!denied || (now_mode & S_IWUSR) != 0 ||
        !object.Chmod(now_mode | S_IWUSR)) {
      return undo(false);
    }
    now_mode |= S_IWUSR;
    if (!object.SetDosAttrib(*plan.dos_attrib)) return undo(false);
  }
  if (mode != now_mode && !object.Chmod(mode)) {
    // Someone who may write the file but does not own it: leave the file
    // as it was.
    return undo(change_value);
  }
  return {};
}

}  // namespace tev::dos

// The Linux host's DOS handles over file descriptors.
#include "platform/linux/dos/handles.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/handle_table.h"
#include "platform/linux/dos/host_dos.h"

namespace tev::dos {
namespace {

// The host side of the handle table: descriptors are file descriptors.
struct PosixFiles {
  using Descriptor = int;
  static constexpr int kNone = -1;
  static int Standard(std::uint16_t handle) {
    switch (handle) {
      case kStdinHandle:
        return STDIN_FILENO;
      case kStdoutHandle:
        return STDOUT_FILENO;
      default:
        return STDERR_FILENO;
    }
  }
  static void Close(int fd) { close(fd); }
};

using Table = HandleTable<PosixFiles>;

Table& Handles() {
  static Table table;
  return table;
}

std::uint16_t DosErrorOfWrite(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EBADF:
      return kDosInvalidHandle;
    case EACCES:
    case EPERM:
      return kDosAccessDenied;
    default:
      return kDosWriteFault;
  }
}

WriteOutcome WriteDescriptor(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by someone else: wait until it takes
      // bytes again rather than calling that a failure.
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n < 0) return {DosErrorOfWrite(errno), errno};
    // A write that takes nothing makes no progress; only a full device
    // does that to a regular file.
    if (n == 0) return {kDosDiskFull, ENOSPC};
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (int error = FlushForVerify(fd); error != 0) {
    return {DosErrorOfWrite(error), error};
  }
  return {};
}

}  // namespace

WriteOutcome WriteHandle(std::uint16_t handle, std::string_view bytes) {
  Table& table = Handles();
  if (Table::IsPortHandle(handle)) return table.WritePort(handle, bytes);
  const int fd = table.Of(handle);
  if (fd < 0) return {kDosInvalidHandle, EBADF};
  if (bytes.empty()) return {};
  return WriteDescriptor(fd, bytes);
}

bool AdoptFileDescriptor(int fd, std::uint16_t& handle) {
  return Handles().Adopt(fd, handle);
}

int FileDescriptorOf(std::uint16_t handle) { return Handles().FileOf(handle); }

int CloseHandle(std::uint16_t handle) {
  const int closing = Handles().Release(handle);
  if (closing < 0) return EBADF;
  return close(closing) == 0 ? 0 : errno;
}

std::uint16_t ClosePortHandles() { return Handles().ClosePorts(); }

bool VerifyWrites() { return Handles().verify(); }
void SetVerifyWrites(bool on) { Handles().set_verify(on); }

int FlushForVerify(int fd) {
  if (!Handles().verify()) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return 0;
  while (fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    // Some file systems (and /dev files on them) cannot be synchronised;
    // their data went where it goes.
    if (errno == EINVAL || errno == EROFS) return 0;
    return errno;
  }
  return 0;
}

}  // namespace tev::dos

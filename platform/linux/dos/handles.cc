// The DOS handle table of the host layer.
#include "platform/linux/dos/handles.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/dos/host_dos.h"
#include "platform/ports/ports.h"

namespace tev::dos {
namespace {

struct Table {
  std::array<int, kHandleCount> fds;
  std::unique_ptr<PortDevice> aux;
  std::unique_ptr<PortDevice> printer;
  bool verify = false;

  Table() {
    fds.fill(-1);
    fds[kStdinHandle] = STDIN_FILENO;
    fds[kStdoutHandle] = STDOUT_FILENO;
    fds[kStderrHandle] = STDERR_FILENO;
  }
  ~Table() {
    for (std::size_t h = kFirstFileHandle; h < fds.size(); ++h) {
      if (fds[h] >= 0) close(fds[h]);
    }
  }
};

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

WriteOutcome WritePort(std::unique_ptr<PortDevice>& device, PortId port,
                       std::string_view bytes) {
  try {
    if (device == nullptr) device = Ports().Open(port);
    device->Write(bytes);
    return {};
  } catch (const Error&) {
    // The layer answers with a DOS error; the port's own note belongs to
    // no report.
    TakeHostNote();
    return {kDosWriteFault, 0};
  }
}

}  // namespace

WriteOutcome WriteHandle(std::uint16_t handle, std::string_view bytes) {
  Table& table = Handles();
  if (handle == kAuxHandle) {
    if (bytes.empty()) return {};
    return WritePort(table.aux, PortId::kCom1, bytes);
  }
  if (handle == kPrinterHandle) {
    if (bytes.empty()) return {};
    return WritePort(table.printer, PortId::kPrinterDevice, bytes);
  }
  if (handle >= kHandleCount || table.fds[handle] < 0) {
    return {kDosInvalidHandle, EBADF};
  }
  if (bytes.empty()) return {};
  return WriteDescriptor(table.fds[handle], bytes);
}

bool AdoptFileDescriptor(int fd, std::uint16_t& handle) {
  Table& table = Handles();
  for (std::uint16_t h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (table.fds[h] < 0) {
      table.fds[h] = fd;
      handle = h;
      return true;
    }
  }
  close(fd);
  return false;
}

int FileDescriptorOf(std::uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount) return -1;
  return Handles().fds[handle];
}

int CloseHandle(std::uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount) return EBADF;
  int& fd = Handles().fds[handle];
  if (fd < 0) return EBADF;
  const int closing = fd;
  fd = -1;
  return close(closing) == 0 ? 0 : errno;
}

std::uint16_t ClosePortHandles() {
  std::uint16_t result = 0;
  for (std::unique_ptr<PortDevice>* device :
       {&Handles().aux, &Handles().printer}) {
    std::unique_ptr<PortDevice> closing = std::move(*device);
    if (closing == nullptr) continue;
    try {
      closing->Close();
    } catch (const Error&) {
      TakeHostNote();
      result = kDosWriteFault;
    }
  }
  return result;
}

bool VerifyWrites() { return Handles().verify; }
void SetVerifyWrites(bool on) { Handles().verify = on; }

int FlushForVerify(int fd) {
  if (!Handles().verify) return 0;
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

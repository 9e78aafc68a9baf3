// The host's port table: port names mapped to host devices and files.
// (First cut: regular files only; devices follow.)
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/ports.h"

namespace tev {
namespace {

// Opens a port as a file whose path comes from an environment variable, and writes to it through a
// descriptor that the device owns. Close reports a failure to close, which the destructor ignores.
class FileDevice : public PortDevice {
 public:
  explicit FileDevice(int fd) : fd_(fd) {}
  ~FileDevice() override {
    if (fd_ >= 0) close(fd_);
  }
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      // Zero counts as a failure too, since retrying a write that takes nothing could loop for
      // ever.
      if (n <= 0) Raise(kErrorDeviceIo);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void Close() override {
    int fd = fd_;
    // Cleared before the close, so that the destructor does not close the descriptor again when
    // Raise throws.
    fd_ = -1;
    if (close(fd) != 0) Raise(kErrorDeviceIo);
  }

 private:
  int fd_;
};

class HostPorts : public PortOpener {
 public:
  std::unique_ptr<PortDevice> Open(PortName port) override {
    static constexpr const char* kVariables[] = {
        "TEV_LPT1", "TEV_LPT1", "TEV_LPT2", "TEV_LPT3",
        "TEV_COM1", "TEV_COM2", "TEV_COM3", "TEV_COM4"};
    const char* path = std::getenv(kVariables[static_cast<int>(port)]);
    if (path == nullptr) Raise(kErrorDeviceUnavailable);
    // Appending keeps what the file already holds.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) Raise(kErrorDeviceUnavailable);
    return std::make_unique<FileDevice>(fd);
  }
};

}  // namespace

PortOpener& HostPortOpener() {
  static HostPorts ports;
  return ports;
}

}  // namespace tev

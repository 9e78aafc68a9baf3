// Regular files as ports.
#include "platform/linux/ports/file_port.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"

namespace tev {
namespace {

class FileDevice : public FdPortDevice {
 public:
  FileDevice(UniqueFd fd, PortId port, std::string path, off_t length)
      : FdPortDevice(std::move(fd), port, std::move(path)), length_(length) {}

 protected:
  [[noreturn]] void FailWrite(int err) override {
    // A cut that fails leaves the run's bytes there; the run still reports
    // the write's own failure.
    [[maybe_unused]] const int cut = ftruncate(fd(), length_);
    FdPortDevice::FailWrite(err);
  }

 private:
  off_t length_;
};

}  // namespace

std::unique_ptr<PortDevice> OpenFileDevice(UniqueFd fd, PortId port,
                                           std::string path) {
  struct stat info;
  if (fstat(fd.get(), &info) != 0) {
    RaiseHostErrno(kErrorDeviceUnavailable, path, errno);
  }
  return std::make_unique<FileDevice>(std::move(fd), port, std::move(path),
                                      info.st_size);
}

}  // namespace tev

// Files and parallel printer devices as ports.
#include <windows.h>
// The driver header needs windows.h's types first.
#include <ntddpar.h>

#include "platform/error.h"
#include "platform/windows/ports/win_device.h"

namespace tev::win {
namespace {

// A regular file, opened for appending only: Windows writes an existing
// file from its start otherwise and leaves stale bytes behind. A failed
// write cuts the file back to where the run began.
class FileDevice : public HandleDevice {
 public:
  FileDevice(UniqueHandle handle, PortId port, std::string where,
             LARGE_INTEGER length)
      : HandleDevice(std::move(handle), port, std::move(where), false),
        length_(length) {}

 protected:
  [[noreturn]] void FailWrite(DWORD error) override {
    // The append-only handle cannot move the end; a second one can. A cut
    // that fails leaves the run's bytes; the write's failure is reported.
    UniqueHandle writer(ReOpenFile(handle(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
    if (writer &&
        SetFilePointerEx(writer.get(), length_, nullptr, FILE_BEGIN)) {
      SetEndOfFile(writer.get());
    }
    HandleDevice::FailWrite(error);
  }

 private:
  LARGE_INTEGER length_;
};

// A parallel printer. While it takes nothing its status is read, where the
// driver answers: paper out or off line, held for the fault time, ends the
// run with 27 or 24 before the stall timeout does.
class ParallelDevice : public HandleDevice {
 public:
  using HandleDevice::HandleDevice;

 protected:
  void Stalled(long long stalled_ms) override {
    if (stalled_ms < Timeouts().status_after_ms) return;
    const std::optional<UCHAR> status = Controls().ParallelStatus(handle());
    int code = 0;
    std::string_view what;
    if (status && (*status & PARALLEL_PAPER_EMPTY) != 0) {
      code = kErrorOutOfPaper;
      what = "the printer is out of paper";
    } else if (status && (*status & (PARALLEL_OFF_LINE | PARALLEL_POWER_OFF |
                                     PARALLEL_NOT_CONNECTED)) != 0) {
      code = kErrorDeviceTimeout;
      what = "the printer is off line";
    }
    if (code != fault_code_) {
      fault_code_ = code;
      fault_since_ms_ = stalled_ms;
    }
    if (code != 0 && stalled_ms - fault_since_ms_ >= Timeouts().fault_hold_ms) {
      Fail(code, what);
    }
  }

 private:
  int fault_code_ = 0;
  long long fault_since_ms_ = 0;
};

}  // namespace

std::unique_ptr<PortDevice> OpenFileDevice(UniqueHandle handle, PortId port,
                                           std::string where) {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle.get(), &length)) {
    RaiseWin32(kErrorDeviceUnavailable, where, GetLastError());
  }
  return std::make_unique<FileDevice>(std::move(handle), port, std::move(where),
                                      length);
}

std::unique_ptr<PortDevice> OpenParallelDevice(UniqueHandle handle, PortId port,
                                               std::string where) {
  return std::make_unique<ParallelDevice>(std::move(handle), port,
                                          std::move(where), true);
}

}  // namespace tev::win

// Parallel and USB printer devices.
#include "platform/linux/ports/parallel_port.h"

#include <errno.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/linux/ports/device_controls.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/ports/printer_languages.h"

namespace tev {
namespace {

constexpr unsigned kParallelPrinterMajor = 6;
constexpr unsigned kUsbMajor = 180;
constexpr unsigned kUsbPrinterMinors = 16;

// The slice of the wait for a queued transfer, and how long a failing
// device is watched for the sign that it has gone.
constexpr int kTransferPollMs = 50;
constexpr int kGoneWatchMs = 1000;

bool DeviceGone(int err) { return err == ENODEV || err == ENXIO; }

class ParallelDevice : public FdPortDevice {
 public:
  ParallelDevice(UniqueFd fd, PortId port, std::string path)
      : FdPortDevice(std::move(fd), port, std::move(path)),
        watch_(PortTimeouts().fault_hold_ms, PortTimeouts().off_line_hold_ms) {}

  // A line is sent once the printer has it. The USB printer driver answers
  // a write on a non-blocking descriptor as soon as the transfer is queued,
  // and cancels a queued transfer when the descriptor is closed: without
  // this wait the run's last line could be lost while the run ended with
  // 0.
  void Write(std::string_view bytes) override {
    WriteBytes(bytes);
    AwaitTransfer();
  }

  // A USB printer unplugged during the run also ends the wait for its
  // transfer, as a cancelled one, so it is asked once more before the run
  // can end with 0.
  void Close() override {
    if (!failed() && !Controls().PrinterStatus(fd()).ok()) {
      if (int gone = GoneErrno(); gone != 0) {
        descriptor().Reset();
        Fail(kErrorDeviceUnavailable, std::strerror(gone));
      }
    }
    FdPortDevice::Close();
  }

 protected:
  // The USB printer driver does not refuse a write while the printer is
  // out of paper or off line, it only stops taking bytes; so a printer
  // that has taken nothing for a while is asked why.
  void Stalled(long long stalled_ms) override {
    const HostPortTimeouts& timeouts = PortTimeouts();
    if (stalled_ms < timeouts.status_after_ms) return;
    if (last_reading_ms_ >= 0 &&
        stalled_ms - last_reading_ms_ < timeouts.status_every_ms) {
      return;
    }
    last_reading_ms_ = stalled_ms;
    ControlReading status = Controls().PrinterStatus(fd());
    if (!status.ok()) {
      // A status that cannot be read leaves the judgement to the stall
      // bound; a device that has gone ends the run.
      if (DeviceGone(status.err)) FdPortDevice::FailWrite(status.err);
      return;
    }
    if (int code = watch_.Reading(status.value, stalled_ms); code != 0) {
      Fail(code, PrinterStateName(code));
    }
  }

  void Took() override {
    watch_.Took();
    last_reading_ms_ = -1;
  }

  // A printer that has gone is named as gone, not by the failure its
  // driver gave on the way (a USB printer's EIO before its ENODEV).
  [[noreturn]] void FailWrite(int err) override {
    if (!DeviceGone(err)) {
      if (int gone = GoneErrno(); gone != 0) {
        Fail(kErrorDeviceUnavailable, std::strerror(gone));
      }
      ControlReading status = Controls().PrinterStatus(fd());
      if (!status.ok() && DeviceGone(status.err)) {
        Fail(kErrorDeviceUnavailable, std::strerror(status.err));
      }
      if (status.ok()) {
        if (int code = PrinterStatusCode(status.value); code != 0) {
          Fail(code, PrinterStateName(code));
        }
      }
    }
    FdPortDevice::FailWrite(err);
  }

 private:
  // poll shows the device writable once its last transfer is done (the
  // parallel printer driver writes synchronously and so is writable at
  // once) and hung up once the printer has gone; a printer that does not
  // finish is judged by its status lines as a stalled write is.
  void AwaitTransfer() {
    const int stall_ms = PortTimeouts().stall_ms;
    const long long started = MonotonicMs();
    for (;;) {
      pollfd wait = {fd(), POLLOUT, 0};
      int ready = poll(&wait, 1, kTransferPollMs);
      if (ready < 0 && errno != EINTR) FailWrite(errno);
      if (ready > 0 && (wait.revents & POLLHUP)) FailWrite(ENODEV);
      if (ready > 0 && (wait.revents & POLLOUT)) break;
      long long waited = MonotonicMs() - started;
      Stalled(waited);
      stall_notice().Waited(waited, [&] {
        return where() + " has not yet printed the last line sent";
      });
      if (waited >= stall_ms) {
        FailTimeout("no byte taken for " + DurationText(stall_ms));
      }
    }
  }

  // A USB printer being removed first fails its calls with EIO and only a
  // moment later with ENODEV; this waits for that moment. Gives the errno
  // that says the device has gone (ENODEV for a hung-up device), or 0.
  int GoneErrno() {
    const long long until = MonotonicMs() + kGoneWatchMs;
    for (;;) {
      pollfd wait = {fd(), POLLOUT, 0};
      if (poll(&wait, 1, 0) > 0 && (wait.revents & POLLHUP)) return ENODEV;
      ControlReading status = Controls().PrinterStatus(fd());
      // A driver without status lines tells nothing either way.
      if (status.ok() || status.err == ENOTTY) return 0;
      if (DeviceGone(status.err)) return status.err;
      if (MonotonicMs() >= until) return 0;
      SleepMs(kTransferPollMs);
    }
  }

  PrinterStallWatch watch_;
  long long last_reading_ms_ = -1;
};

// A printer whose device ID lists its languages without PCL is told about
// on standard error; the bytes still go, as the lists are often
// incomplete.
void WarnWithoutPcl(int fd, const std::string& path) {
  std::optional<std::string> id = Controls().DeviceId(fd);
  if (!id) return;
  std::optional<std::string> warning =
      NoPclWarning({ParseDeviceId(DeviceIdText(*id)), {}, {}});
  if (!warning) return;
  const std::string note = HostFailureNote(path, *warning) + "\n";
  std::fwrite(note.data(), 1, note.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool IsPrinterDevice(const struct stat& info) {
  if (!S_ISCHR(info.st_mode)) return false;
  unsigned device_major = major(info.st_rdev);
  return device_major == kParallelPrinterMajor ||
         (device_major == kUsbMajor && minor(info.st_rdev) < kUsbPrinterMinors);
}

int PrinterStatusCode(int status) {
  if (status & LP_POUTPA) return kErrorOutOfPaper;
  if (!(status & LP_PERRORP)) return kErrorDeviceFault;
  if (!(status & LP_PSELECD)) return kErrorDeviceTimeout;
  return 0;
}

std::string_view PrinterStateName(int code) {
  switch (code) {
    case kErrorOutOfPaper:
      return "out of paper";
    case kErrorDeviceFault:
      return "printer error";
    case kErrorDeviceTimeout:
      return "off line";
    default:
      return "ready";
  }
}

int PrinterStallWatch::Reading(int status, long long stalled_ms) {
  if (status & LP_PSELECD) selected_unreliable_ = false;
  int fault = PrinterStatusCode(status);
  said_off_line_ = fault == kErrorDeviceTimeout;
  if (said_off_line_ && selected_unreliable_) fault = 0;
  if (fault != fault_) {
    fault_ = fault;
    fault_since_ms_ = stalled_ms;
  }
  if (fault == 0) return 0;
  int hold_ms =
      fault == kErrorDeviceTimeout ? off_line_hold_ms_ : fault_hold_ms_;
  return stalled_ms - fault_since_ms_ >= hold_ms ? fault : 0;
}

void PrinterStallWatch::Took() {
  if (said_off_line_) selected_unreliable_ = true;
  said_off_line_ = false;
  fault_ = 0;
}

std::unique_ptr<PortDevice> OpenParallelDevice(UniqueFd fd, PortId port,
                                               std::string path) {
  // The USB printer driver has no such switch and fails at once anyway.
  ioctl(fd.get(), LPABORT, 1);
  WarnWithoutPcl(fd.get(), path);
  return std::make_unique<ParallelDevice>(std::move(fd), port, std::move(path));
}

}  // namespace tev

// Serial ports: 300 baud, 7 data bits, even parity, 1 stop bit, DTR and
// RTS raised, DSR awaited at opening and CTS and DSR before each byte.
#include "platform/error.h"
#include "platform/windows/ports/win_device.h"

namespace tev::win {
namespace {

constexpr DWORD kLinePollMs = 10;

class SerialDevice : public HandleDevice {
 public:
  using HandleDevice::HandleDevice;

  void Start() {
    if (!Controls().SetSerialLine(handle(), SerialLine{})) {
      RaiseWin32(kErrorDeviceUnavailable, where(), GetLastError(),
                 "the line cannot be set to 300 baud, 7 data bits, even "
                 "parity");
    }
    // Writes return when the driver has the bytes; the stall is ours.
    COMMTIMEOUTS timeouts{};
    SetCommTimeouts(handle(), &timeouts);
    // A port that cannot report its lines (a pseudo-terminal under Wine, an
    // adapter without them) is written as a terminal is on Linux.
    modem_lines_ = Controls().ModemStatus(handle()).has_value();
    if (!modem_lines_) return;
    Controls().SetModemLine(handle(), SETDTR);
    Controls().SetModemLine(handle(), SETRTS);
    if (!WaitForLines(MS_DSR_ON, Timeouts().dsr_open_ms)) {
      Fail(kErrorDeviceTimeout,
           "no DSR within " + DurationText(Timeouts().dsr_open_ms),
           "is the printer on and cabled?");
    }
  }

  void Write(std::string_view bytes) override {
    if (!modem_lines_) {
      HandleDevice::Write(bytes);
      return;
    }
    const int wait_ms = Timeouts().byte_handshake_ms;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!WaitForLines(MS_CTS_ON | MS_DSR_ON, wait_ms)) {
        Fail(kErrorDeviceTimeout,
             "no CTS and DSR within " + DurationText(wait_ms));
      }
      HandleDevice::Write(bytes.substr(i, 1));
    }
  }

  void Close() override {
    // What is queued leaves the line before the port is let go.
    FlushFileBuffers(handle());
    HandleDevice::Close();
  }

 private:
  bool WaitForLines(DWORD lines, int wait_ms) {
    const ULONGLONG deadline =
        GetTickCount64() + static_cast<ULONGLONG>(wait_ms);
    for (;;) {
      const std::optional<DWORD> status = Controls().ModemStatus(handle());
      if (!status) {
        RaiseWin32(kErrorDeviceIo, where(), GetLastError());
      }
      if ((*status & lines) == lines) return true;
      if (GetTickCount64() >= deadline) return false;
      Sleep(kLinePollMs);
    }
  }

  bool modem_lines_ = false;
};

}  // namespace

std::unique_ptr<PortDevice> OpenSerialDevice(UniqueHandle handle, PortId port,
                                             std::string where) {
  auto device = std::make_unique<SerialDevice>(std::move(handle), port,
                                               std::move(where), true);
  device->Start();
  return device;
}

}  // namespace tev::win

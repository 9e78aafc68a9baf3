// The Windows host's port devices: the timeouts every wait is bounded by,
// the notes a failure leaves, the seam to what the device drivers report
// (modem lines, parallel-port status, spooler job state), and a device
// written through a handle.
#ifndef TEV_PLATFORM_WINDOWS_PORTS_WIN_DEVICE_H_
#define TEV_PLATFORM_WINDOWS_PORTS_WIN_DEVICE_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_note.h"
#include "platform/ports/ports.h"
#include "platform/seam.h"
#include "platform/windows/host_layer.h"
#include "platform/windows/win_text.h"

namespace tev::win {

// How long the devices wait before they give up, as on Linux.
struct PortTimeouts {
  int stall_ms = 30000;          // no byte taken this long: 24
  int dsr_open_ms = 10000;       // no DSR this long after opening: 24
  int byte_handshake_ms = 1000;  // no CTS and DSR before a byte: 24
  int status_after_ms = 1000;    // a stalled printer's status read after
  int fault_hold_ms = 1000;      // paper out or off line held this long
  int connect_ms = 10000;        // a network printer's answer
  int close_wait_ms = 10000;     // a network printer closing its side
  int job_follow_ms = 60000;     // a spooled job followed this long
  int job_poll_ms = 500;
};
PortTimeouts& Timeouts();

// "30 s", or "250 ms" where the time is no whole number of seconds.
std::string DurationText(int ms);

// Raises `code` with the system's wording of `error` in the note.
[[noreturn]] void RaiseWin32(int code, std::string_view where, DWORD error,
                             std::string_view fix = {});

// The code a write that the system refused with `error` raises on `port`:
// the printer conditions (out of paper 27, write fault 25, not ready 24),
// a device that is gone 68, otherwise 57 on the printer device "LPT1" and
// the serial ports and 68 on LPT1: to LPT3:.
int WriteFailureCode(PortId port, DWORD error);

// How a serial line is set: speed, frame and the two lines we raise.
struct SerialLine {
  DWORD baud = CBR_300;
  BYTE data_bits = 7;
  BYTE parity = EVENPARITY;
  BYTE stop_bits = ONESTOPBIT;
  bool dtr = true;
  bool rts = true;
};

// What the drivers are asked and report beside the bytes. Under Wine the
// reports mostly do not answer; tests install a scripted fake.
class Win32DeviceControls {
 public:
  virtual ~Win32DeviceControls() = default;
  // Sets the line, the handshake left to the writer; false with the
  // system's error when the driver refuses.
  virtual bool SetSerialLine(HANDLE port, const SerialLine& line) = 0;
  // MS_CTS_ON, MS_DSR_ON, ... or nothing where the port cannot report its
  // lines (a pseudo-terminal, a USB adapter without them).
  virtual std::optional<DWORD> ModemStatus(HANDLE port) = 0;
  virtual bool SetModemLine(HANDLE port, DWORD function) = 0;
  // PARALLEL_PAPER_EMPTY, PARALLEL_OFF_LINE, ... or nothing where the
  // driver does not answer IOCTL_PAR_QUERY_INFORMATION.
  virtual std::optional<UCHAR> ParallelStatus(HANDLE port) = 0;
  // The spooler's JOB_STATUS_ bits of a job, or nothing once the spooler
  // no longer knows the job (printed, or a spooler that keeps no state).
  virtual std::optional<DWORD> JobStatus(HANDLE printer, DWORD job) = 0;
};
Win32DeviceControls& Controls();

// Installs `controls` for the lifetime of the object (tests).
using ScopedWin32DeviceControls = Seam<Win32DeviceControls>::Scoped;

// A port reached through a handle: a file, a parallel or serial device.
// Writes hand over every byte or raise; a write that takes nothing for the
// stall timeout raises 24.
class HandleDevice : public PortDevice {
 public:
  HandleDevice(UniqueHandle handle, PortId port, std::string where,
               bool overlapped);
  void Write(std::string_view bytes) override;
  void Close() override;

 protected:
  HANDLE handle() const { return handle_.get(); }
  PortId port() const { return port_; }
  const std::string& where() const { return where_; }
  // Hands over what it can of `bytes` within `wait_ms`; the count taken.
  DWORD Put(std::string_view bytes, DWORD wait_ms);
  // The write has taken nothing for `stalled_ms`.
  virtual void Stalled(long long stalled_ms);
  [[noreturn]] virtual void FailWrite(DWORD error);
  [[noreturn]] void Fail(int code, std::string_view what,
                         std::string_view fix = {});

 private:
  UniqueHandle handle_;
  PortId port_;
  std::string where_;
  bool overlapped_;
  UniqueHandle event_;
  bool failed_ = false;
};

// The devices the port table opens.
std::unique_ptr<PortDevice> OpenFileDevice(UniqueHandle handle, PortId port,
                                           std::string where);
std::unique_ptr<PortDevice> OpenParallelDevice(UniqueHandle handle, PortId port,
                                               std::string where);
std::unique_ptr<PortDevice> OpenSerialDevice(UniqueHandle handle, PortId port,
                                             std::string where);
// A Windows printer queue (printer:NAME), the job sent RAW.
std::unique_ptr<PortDevice> OpenSpooledPrinter(PortId port,
                                               std::wstring_view name);
// Follows a spooled job while the spooler reports it queued or printing:
// paper out raises 27, off line 24, an error 25, a job still waiting after
// the follow time 24. A spooler that no longer knows the job (or keeps no
// state, as Wine's) has passed it on.
void FollowSpooledJob(HANDLE printer, DWORD job, std::string_view where);
// A network printer (socket://HOST[:PORT]) through Winsock.
std::unique_ptr<PortDevice> OpenSocketPrinter(PortId port,
                                              std::string_view location);

}  // namespace tev::win

#endif  // TEV_PLATFORM_WINDOWS_PORTS_WIN_DEVICE_H_

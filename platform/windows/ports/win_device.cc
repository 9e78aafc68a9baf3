// Timeouts, notes, the driver seam and the bounded write of handle devices.
#include "platform/windows/ports/win_device.h"

#include <windows.h>
// The driver and spooler headers need windows.h's types first.
#include <ntddpar.h>
#include <winspool.h>

#include <algorithm>
#include <vector>

#include "platform/error.h"
#include "platform/host_note.h"

namespace tev::win {
namespace {

class SystemControls : public Win32DeviceControls {
 public:
  bool SetSerialLine(HANDLE port, const SerialLine& wanted) override {
    DCB line{};
    line.DCBlength = sizeof line;
    // The driver's current settings are read first and only the fields below are changed, so the
    // rest keep the values the driver gave.
    if (!GetCommState(port, &line)) return false;
    line.BaudRate = wanted.baud;
    line.ByteSize = wanted.data_bits;
    line.Parity = wanted.parity;
    line.StopBits = wanted.stop_bits;
    line.fBinary = TRUE;
    line.fParity = wanted.parity != NOPARITY;
    // The handshake is judged by the writer, byte by byte, not by the
    // driver.
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fDtrControl = wanted.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    line.fRtsControl = wanted.rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    return SetCommState(port, &line) != FALSE;
  }
  std::optional<DWORD> ModemStatus(HANDLE port) override {
    DWORD status = 0;
    if (!GetCommModemStatus(port, &status)) return std::nullopt;
    return status;
  }
  bool SetModemLine(HANDLE port, DWORD function) override {
    return EscapeCommFunction(port, function) != FALSE;
  }
  std::optional<UCHAR> ParallelStatus(HANDLE port) override {
    PAR_QUERY_INFORMATION info{};
    DWORD returned = 0;
    // A short answer counts as no answer, so a status byte the driver did not fill in is never
    // returned.
    if (!DeviceIoControl(port, IOCTL_PAR_QUERY_INFORMATION, nullptr, 0, &info,
                         sizeof info, &returned, nullptr) ||
        returned < sizeof info) {
      return std::nullopt;
    }
    return info.Status;
  }
  std::optional<DWORD> JobStatus(HANDLE printer, DWORD job) override {
    DWORD needed = 0;
    // The first call has no buffer and is expected to fail; it only reports the size needed. A
    // size still at 0 means the spooler has nothing on this job.
    GetJobW(printer, job, 1, nullptr, 0, &needed);
    if (needed == 0) return std::nullopt;
    std::vector<BYTE> buffer(needed);
    if (!GetJobW(printer, job, 1, buffer.data(), needed, &needed)) {
      return std::nullopt;
    }
    // Copied out by value, since the structure lives in `buffer` and goes with it.
    return reinterpret_cast<const JOB_INFO_1W*>(buffer.data())->Status;
  }
};

Win32DeviceControls& SystemDeviceControls() {
  static SystemControls system;
  return system;
}

}  // namespace

// One mutable set shared by all port devices. Waits read it as they begin, so a change takes
// effect from the next wait on.
PortTimeouts& Timeouts() {
  static PortTimeouts timeouts;
  return timeouts;
}

// 30000 gives "30 s", while 1500 gives "1500 ms" and not a fraction.
std::string DurationText(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

void RaiseWin32(int code, std::string_view where, DWORD error,
                std::string_view fix) {
  RaiseHostFailure(code, HostFailureNote(where, SystemMessage(error), fix));
}

// SocketPrinter passes Winsock errors through here as well. Their numbers start at 10000 and match
// none of these cases, so they take the default for the port.
int WriteFailureCode(PortId port, DWORD error) {
  switch (error) {
    case ERROR_OUT_OF_PAPER:
      return kErrorOutOfPaper;
    case ERROR_WRITE_FAULT:
      return kErrorDeviceFault;
    case ERROR_NOT_READY:
    case ERROR_SEM_TIMEOUT:
      return kErrorDeviceTimeout;
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_FILE_NOT_FOUND:
      return kErrorDeviceUnavailable;
    default:
      return RefusedWriteCode(port);
  }
}

Win32DeviceControls& Controls() {
  return Seam<Win32DeviceControls>::Or(SystemDeviceControls);
}

HandleDevice::HandleDevice(UniqueHandle handle, PortId port, std::string where,
                           bool overlapped)
    : handle_(std::move(handle)),
      port_(port),
      where_(std::move(where)),
      overlapped_(overlapped) {
  if (overlapped_) {
    // A manual-reset event, created unsignaled, that Put uses again for each request. Devices that
    // are not overlapped have none.
    event_ = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_) RaiseWin32(kErrorDeviceUnavailable, where_, GetLastError());
  }
}

// Makes one write of at most 1 MiB and returns the count taken, which may be 0. `wait_ms` bounds
// overlapped handles only; on others WriteFile blocks for as long as the driver does.
DWORD HandleDevice::Put(std::string_view bytes, DWORD wait_ms) {
  const DWORD size = static_cast<DWORD>(
      std::min<std::size_t>(bytes.size(), std::size_t{1} << 20));
  DWORD taken = 0;
  if (!overlapped_) {
    if (!WriteFile(handle(), bytes.data(), size, &taken, nullptr)) {
      FailWrite(GetLastError());
    }
    return taken;
  }
  OVERLAPPED request{};
  request.hEvent = event_.get();
  ResetEvent(request.hEvent);
  if (!WriteFile(handle(), bytes.data(), size, nullptr, &request)) {
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) FailWrite(error);
    if (WaitForSingleObject(request.hEvent, wait_ms) != WAIT_OBJECT_0) {
      // What the device took before the cancel still counts.
      CancelIoEx(handle(), &request);
    }
  }
  // Waits until the request has really ended, even after a cancel, because `request` and the
  // caller's bytes must stay valid until the system lets go of them. An aborted request is the
  // expected result of the cancel and not a failure; its partial count is returned.
  if (!GetOverlappedResult(handle(), &request, &taken, TRUE)) {
    const DWORD error = GetLastError();
    if (error != ERROR_OPERATION_ABORTED) FailWrite(error);
  }
  return taken;
}

void HandleDevice::Write(std::string_view bytes) {
  const int stall_ms = Timeouts().stall_ms;
  ULONGLONG last_progress = GetTickCount64();
  while (!bytes.empty()) {
    const ULONGLONG now = GetTickCount64();
    const long long stalled = static_cast<long long>(now - last_progress);
    // Measured from the last byte taken and not from the start of the write, so a long job on a
    // slow device may run far beyond stall_ms.
    if (stalled >= stall_ms) {
      Fail(kErrorDeviceTimeout, "no byte taken for " + DurationText(stall_ms));
    }
    // Short slices, so that a stalled printer's status is read in time.
    const DWORD slice_ms = static_cast<DWORD>(std::clamp<long long>(
        std::min<long long>(stall_ms - stalled, Timeouts().status_after_ms), 1,
        1000));
    // With the default times a slice is 1000 ms. After 29600 ms without progress it shrinks to the
    // 400 ms that are left, so the timeout is not overshot by a full slice.
    const DWORD taken = Put(bytes, slice_ms);
    if (taken > 0) {
      bytes.remove_prefix(taken);
      last_progress = GetTickCount64();
      continue;
    }
    // An overlapped Put has already waited out its slice; a plain one may return 0 at once, and
    // the pause keeps the loop from spinning.
    if (!overlapped_) Sleep(1);
    Stalled(static_cast<long long>(GetTickCount64() - last_progress));
  }
}

// Closing can report an error too, and it raises like a failed write. After an earlier failure it
// is dropped, so the first cause is the one reported.
void HandleDevice::Close() {
  const DWORD error = handle_.Reset();
  if (error != 0 && !failed_) FailWrite(error);
}

// Hook for devices that can ask a stalled printer for its status. Write calls it after each slice
// that took nothing; an override may raise, and returning lets the write go on.
void HandleDevice::Stalled(long long) {}

// Marks the device failed before raising, so that a later Close does not raise a second time.
void HandleDevice::FailWrite(DWORD error) {
  failed_ = true;
  RaiseWin32(WriteFailureCode(port_, error), where_, error);
}

void HandleDevice::Fail(int code, std::string_view what, std::string_view fix) {
  failed_ = true;
  RaiseHostFailure(code, HostFailureNote(where_, what, fix));
}

}  // namespace tev::win

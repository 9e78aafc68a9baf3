// The port table and the opener: network printers, printer queues, files
// and devices, each told apart by what its entry names and what the
// opened handle is.
#include "platform/windows/ports/port_table.h"

#include <array>
#include <string_view>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/ports/port_location.h"
#include "platform/windows/ports/win_device.h"

namespace tev::win {
namespace {

constexpr std::array<std::wstring_view, 8> kVariables = {
    L"TEV_LPT1", L"TEV_LPT1", L"TEV_LPT2", L"TEV_LPT3",
    L"TEV_COM1", L"TEV_COM2", L"TEV_COM3", L"TEV_COM4"};

constexpr std::array<std::wstring_view, 8> kDevices = {
    L"\\\\.\\LPT1", L"\\\\.\\LPT1", L"\\\\.\\LPT2", L"\\\\.\\LPT3",
    L"\\\\.\\COM1", L"\\\\.\\COM2", L"\\\\.\\COM3", L"\\\\.\\COM4"};

bool IsDevicePath(std::wstring_view path) {
  return path.starts_with(L"\\\\.\\");
}

// Opens the entry for appending. A port another run has open is waited
// for, at most the stall timeout, so the lines of two runs never mix: the
// handle shares no writing, and a serial device admits one user alone.
UniqueHandle OpenTarget(const Win32PortTarget& target, const std::string& where,
                        bool overlapped) {
  const bool device = IsDevicePath(target.location);
  const DWORD disposition =
      target.from_environment && !device ? OPEN_ALWAYS : OPEN_EXISTING;
  const DWORD flags = overlapped ? FILE_FLAG_OVERLAPPED : FILE_ATTRIBUTE_NORMAL;
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(Timeouts().stall_ms);
  DWORD pause_ms = 1;
  for (;;) {
    UniqueHandle handle(
        CreateFileW(target.location.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ, nullptr, disposition, flags, nullptr));
    if (handle) return handle;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION ||
                      (device && error == ERROR_ACCESS_DENIED);
    if (!held) {
      std::string_view fix;
      if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
          !target.from_environment) {
        fix =
            "no such port on this machine; set its TEV_ variable to a "
            "file, printer:QUEUE or socket://HOST[:PORT]";
      }
      RaiseWin32(kErrorDeviceUnavailable, where, error, fix);
    }
    if (GetTickCount64() >= deadline) {
      RaiseHostFailure(
          kErrorDeviceTimeout,
          HostFailureNote(
              where, "another program holds the port (waited " +
                         std::to_string(Timeouts().stall_ms / 1000) + " s)"));
    }
    Sleep(pause_ms);
    pause_ms = std::min<DWORD>(pause_ms * 2, 20);
  }
}

// Whether an open character device is a serial port: only those answer
// GetCommState.
bool IsSerialHandle(HANDLE handle) {
  DCB line{};
  line.DCBlength = sizeof line;
  return GetCommState(handle, &line) != FALSE;
}

class WindowsPorts : public PortOpener {
 public:
  std::unique_ptr<PortDevice> Open(PortId port) override {
    const Win32PortTarget target = FindPortTarget(port);
    const std::wstring_view location = target.location;
    const std::string where = DosName(location);
    if (location.starts_with(L"printer:")) {
      return OpenSpooledPrinter(port, location.substr(8));
    }
    const std::string text = Narrow(location, CP_UTF8);
    switch (ParsePortLocation(text).kind) {
      case PortKind::kSocket:
        return OpenSocketPrinter(port, text);
      case PortKind::kIpp:
        RaiseHostFailure(
            kErrorDeviceUnavailable,
            HostFailureNote(
                where, "IPP is not spoken by tev on Windows",
                "add the printer in Windows and use printer:QUEUE"));
      case PortKind::kLpd:
        RaiseHostFailure(
            kErrorDeviceUnavailable,
            HostFailureNote(where, "LPD is not spoken by tev on Windows",
                            "add the queue in Windows (an LPR port) and use "
                            "printer:QUEUE"));
      case PortKind::kDnssd:
        RaiseHostFailure(
            kErrorDeviceUnavailable,
            HostFailureNote(
                where,
                "DNS-SD names are not looked up by tev on "
                "Windows",
                "add the printer in Windows and use printer:QUEUE"));
      case PortKind::kPath:
        break;
    }
    // A device is written with waits of its own; a file is not.
    const bool device = IsDevicePath(location);
    UniqueHandle handle = OpenTarget(target, where, device);
    switch (GetFileType(handle.get())) {
      case FILE_TYPE_DISK:
        // A device name may stand for a file (Wine links LPT1 so, and a
        // DOS device can be defined to one): it is opened again as one.
        if (device) {
          handle.Reset();
          handle = OpenTarget(target, where, false);
        }
        return OpenFileDevice(std::move(handle), port, where);
      case FILE_TYPE_CHAR:
        if (IsSerialHandle(handle.get())) {
          return OpenSerialDevice(std::move(handle), port, where);
        }
        return OpenParallelDevice(std::move(handle), port, where);
      default:
        RaiseHostFailure(
            kErrorDeviceUnavailable,
            HostFailureNote(where, "is neither a file nor a printer device"));
    }
  }
};

}  // namespace

Win32PortTarget FindPortTarget(PortId port) {
  const std::size_t index = static_cast<std::size_t>(port);
  const std::wstring variable(kVariables[index]);
  const DWORD size = GetEnvironmentVariableW(variable.c_str(), nullptr, 0);
  if (size > 1) {
    std::wstring value(size, L'\0');
    const DWORD length =
        GetEnvironmentVariableW(variable.c_str(), value.data(), size);
    value.resize(length);
    if (!value.empty()) return {value, true};
  }
  return {std::wstring(kDevices[index]), false};
}

PortOpener& WindowsPortOpener() {
  static WindowsPorts ports;
  return ports;
}

}  // namespace tev::win

// The Windows host's INT 21h dispatcher, and the services that need no
// file system: version, verify flag, extended error, handle output, PSP.
#include "platform/windows/dos/win_dos.h"

#include <io.h>

#include <stdexcept>
#include <vector>

#include "platform/dos/psp.h"
#include "platform/windows/win_text.h"

namespace tev::dos {
namespace {

constexpr std::uint16_t kTopOfConventionalMemory = 0xA000;

bool& VerifyFlag() {
  static bool on = false;
  return on;
}

void HandleGetVersion(RegistersLong& r) {
  r.ax = Word(kHostDosMinor, kHostDosMajor);
  r.bx = 0;
  r.cx = 0;
}

void HandleSetVerify(RegistersLong& r) {
  if (Low(r.ax) == 0) VerifyFlag() = false;
  if (Low(r.ax) == 1) VerifyFlag() = true;
}

void HandleGetVerify(RegistersLong& r) { SetLow(r.ax, VerifyFlag() ? 1 : 0); }

void HandleGetExtendedError(RegistersLong& r) {
  r.ax = LastDosError();
  r.bx = 0;
  SetHigh(r.cx, 0);
}

void HandleWrite(RegistersLong& r) {
  const intptr_t os_handle = _get_osfhandle(r.bx);
  if (os_handle == -1 || os_handle == -2) {
    Fail(r, kDosInvalidHandle);
    return;
  }
  std::string_view bytes;
  if (r.cx > 0) {
    auto span = Memory().Bytes({r.ds, r.dx}, r.cx);
    bytes = {reinterpret_cast<const char*>(span.data()), span.size()};
  }
  DWORD written = 0;
  if (!bytes.empty() &&
      !WriteFile(reinterpret_cast<HANDLE>(os_handle), bytes.data(),
                 static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    Fail(r, DosErrorOfWin32(GetLastError(), kDosAccessDenied));
    return;
  }
  r.ax = static_cast<std::uint16_t>(written);
  Succeed(r);
}

// The program's DOS path: its full path as short names, as DOS started it.
std::string ProgramDosPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring short_path(path.size() + 1, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), short_path.data(),
                                         static_cast<DWORD>(short_path.size()));
  if (length > 0 && length < short_path.size()) {
    short_path.resize(length);
    path = short_path;
  }
  std::string dos = win::DosName(path);
  for (char& c : dos) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return dos;
}

void EnsureProgramSegments() {
  static bool built = false;
  if (built) return;
  built = true;
  std::vector<std::string> variables;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
       entry += wcslen(entry) + 1) {
    // Windows keeps each drive's current directory as "=C:=..." entries;
    // they are no variables of the user's.
    if (*entry == L'=') continue;
    variables.push_back(win::Narrow(entry, GetACP()));
  }
  FreeEnvironmentStringsW(block);
  Memory().Store(
      {kEnvironmentSegment, 0},
      EnvironmentBlockBytes(variables, ProgramDosPath(), kEnvironmentBytes));
  Memory().SetByte({kPspSegment, kPspInt20Offset}, 0xCD);
  Memory().SetByte({kPspSegment, kPspInt20Offset + 1}, 0x20);
  Memory().SetWord({kPspSegment, kPspMemoryTopOffset},
                   kTopOfConventionalMemory);
  ProgramSegmentPrefix(kPspSegment).SetEnvironmentSegment(kEnvironmentSegment);
}

void HandleGetPsp(RegistersLong& r) {
  EnsureProgramSegments();
  r.bx = kPspSegment;
}

void Dispatch(RegistersLong& r) {
  switch (High(r.ax)) {
    case 0x0A:
      return HandleBufferedInput(r);
    case 0x0E:
      return HandleSelectDrive(r);
    case 0x19:
      return HandleGetCurrentDrive(r);
    case 0x1A:
      return HandleSetDta(r);
    case 0x1C:
      return HandleDriveAlloc(r);
    case 0x2E:
      return HandleSetVerify(r);
    case 0x2F:
      return HandleGetDta(r);
    case 0x30:
      return HandleGetVersion(r);
    case 0x36:
      return HandleFreeSpace(r);
    case 0x3B:
      return HandleChangeDir(r);
    case 0x40:
      return HandleWrite(r);
    case 0x43:
      return HandleFileAttributes(r);
    case 0x47:
      return HandleGetCurrentDir(r);
    case 0x4E:
      return HandleFindFirst(r);
    case 0x4F:
      return HandleFindNext(r);
    case 0x54:
      return HandleGetVerify(r);
    case 0x59:
      return HandleGetExtendedError(r);
    case 0x62:
      return HandleGetPsp(r);
    default:
      return Fail(r, kDosInvalidFunction);
  }
}

class WindowsDosServices : public InterruptHandler {
 public:
  void Interrupt(std::uint8_t number, RegistersLong& r, bool) override {
    if (number != kDosInterrupt) {
      Fail(r, kDosInvalidFunction);
      return;
    }
    // A caller's address whose data would run past what FFFF:FFFF reaches
    // is refused as an access DOS cannot make.
    try {
      Dispatch(r);
    } catch (const std::out_of_range&) {
      Fail(r, kDosAccessDenied);
    }
  }
};

}  // namespace

std::uint16_t DosErrorOfWin32(DWORD error, std::uint16_t otherwise) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kDosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return kDosPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return kDosAccessDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kDosTooManyOpenFiles;
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
      return kDosInvalidDrive;
    default:
      return otherwise;
  }
}

std::uint16_t& LastDosError() {
  static std::uint16_t code = 0;
  return code;
}

std::optional<std::string> LoadDosText(FarPointer text) {
  const std::size_t room = 0x10000 - text.offset;
  std::string loaded = Memory().LoadAsciiz(text, room);
  if (loaded.size() >= room) return std::nullopt;
  return loaded;
}

InterruptHandler& HostDos() {
  static WindowsDosServices services;
  return services;
}

}  // namespace tev::dos

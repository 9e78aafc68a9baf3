// The Windows host's DOS services that need no file system: the verify
// flag, handle output, the PSP.
#include "platform/windows/dos/win_dos.h"

#include <io.h>

#include <vector>

#include "platform/dos/psp.h"
#include "platform/windows/win_text.h"

namespace tev::dos {
namespace {

// A segment value: 0xA000 * 16 = 655,360 bytes, the 640 KB line.
constexpr std::uint16_t kTopOfConventionalMemory = 0xA000;

// The one flag that the set and get handlers share; it starts off and lasts as long as the
// process.
bool& VerifyFlag() {
  static bool on = false;
  return on;
}

std::string ProgramDosPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    // A truncated name returns the full buffer size, so only a smaller result is complete.
    // Otherwise the buffer doubles, 260 to 520 characters and on, and the call is repeated.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring short_path(path.size() + 1, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), short_path.data(),
                                         static_cast<DWORD>(short_path.size()));
  // Zero means failure, and a result not below the buffer size means it did not fit; both keep the
  // long path.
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

// Fills the environment and PSP segments on the first call only, so later calls leave whatever has
// since been changed there.
void EnsureProgramSegments() {
  static bool built = false;
  if (built) return;
  built = true;
  std::vector<std::string> variables;
  wchar_t* block = GetEnvironmentStringsW();
  // The block is a run of NUL-terminated strings closed by an empty one, so each step skips the
  // text and its NUL.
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
  // The bytes CD 20 encode the instruction INT 20h.
  Memory().SetByte({kPspSegment, kPspInt20Offset}, 0xCD);
  Memory().SetByte({kPspSegment, kPspInt20Offset + 1}, 0x20);
  Memory().SetWord({kPspSegment, kPspMemoryTopOffset},
                   kTopOfConventionalMemory);
  ProgramSegmentPrefix(kPspSegment).SetEnvironmentSegment(kEnvironmentSegment);
}

}  // namespace

// An AL other than 0 or 1 leaves the flag as it was.
void HandleSetVerify(RegistersLong& r) {
  if (Low(r.ax) == 0) VerifyFlag() = false;
  if (Low(r.ax) == 1) VerifyFlag() = true;
}

void HandleGetVerify(RegistersLong& r) { SetLow(r.ax, VerifyFlag() ? 1 : 0); }

void HandleWrite(RegistersLong& r) {
  const intptr_t os_handle = _get_osfhandle(r.bx);
  // The runtime gives -1 for a bad descriptor and -2 for a standard one with no stream behind it.
  if (os_handle == -1 || os_handle == -2) {
    Fail(r, kDosInvalidHandle);
    return;
  }
  std::string_view bytes;
  // With CX zero the memory is not touched and WriteFile is not called; the call succeeds with AX
  // 0.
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
  // A partial write still succeeds, and the caller sees it as AX below CX.
  r.ax = static_cast<std::uint16_t>(written);
  Succeed(r);
}

// The program's DOS path: its full path as short names, as DOS started it.
void HandleGetPsp(RegistersLong& r) {
  EnsureProgramSegments();
  r.bx = kPspSegment;
}

// Several Win32 errors fold into one DOS code. The caller picks the fallback to suit its call: a
// write passes access denied, a directory change path not found.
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

std::optional<std::string> LoadDosText(FarPointer text) {
  // The bytes left in the segment, so the text cannot wrap: offset 0x0100 leaves 0xFF00.
  const std::size_t room = 0x10000 - text.offset;
  std::string loaded = Memory().LoadAsciiz(text, room);
  // A text that fills the room had no place for its NUL; at offset 0xFFFE the room is 2, so one
  // character passes and two are refused.
  if (loaded.size() >= room) return std::nullopt;
  return loaded;
}

// Windows keeps no lock between a get and a set of attributes.
void ReleaseAttributeLock() {}

}  // namespace tev::dos

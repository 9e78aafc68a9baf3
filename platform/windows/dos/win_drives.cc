// Drives and directories over Win32: the current drive, each drive's own
// current directory, changing directory, and a drive's size as DOS reports
// a large drive. The process has one current directory; the other drives'
// are kept here and in Windows' own "=X:" variables, through which Win32
// resolves a path such as "D:FILE" on a drive that is not current.
#include <algorithm>
#include <array>

#include "platform/dos/dos_structures.h"
#include "platform/windows/dos/win_dos.h"
#include "platform/windows/win_text.h"

namespace tev::dos {
namespace {

constexpr std::uint16_t kSectorBytes = 512;
constexpr std::uint16_t kMaxSectorsPerCluster = 64;
constexpr std::uint32_t kMaxClusters = 65535;
constexpr std::uint8_t kFixedDiskMedia = 0xF8;
constexpr std::uint16_t kMediaTableOffset = 0x0200;
constexpr int kDefaultLastDrive = 5;  // E:, DOS's default LASTDRIVE
constexpr std::size_t kCurrentDirBytes = 64;

bool DriveExists(int drive) {
  return drive >= 0 && drive < 26 && (GetLogicalDrives() >> drive & 1) != 0;
}

// The drive of DL: 0 the current one, 1 A:, 2 B: ...; -1 for none.
int DriveOfRegister(std::uint8_t dl) {
  const int drive = dl == 0 ? CurrentDrive() : dl - 1;
  return DriveExists(drive) ? drive : -1;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// `path` with its long names as the volume's short names.
std::wstring ShortPath(const std::wstring& path) {
  std::wstring short_path(path.size() + 16, L'\0');
  DWORD length = GetShortPathNameW(path.c_str(), short_path.data(),
                                   static_cast<DWORD>(short_path.size()));
  if (length >= short_path.size()) {
    short_path.resize(length + 1);
    length = GetShortPathNameW(path.c_str(), short_path.data(),
                               static_cast<DWORD>(short_path.size()));
  }
  if (length == 0) return path;
  short_path.resize(length);
  return short_path;
}

std::array<std::wstring, 26>& OtherDriveDirectories() {
  static std::array<std::wstring, 26> directories;
  return directories;
}

std::wstring ProcessDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring path(size, L'\0');
  path.resize(GetCurrentDirectoryW(size, path.data()));
  return path;
}

// The current directory of `drive`: the process's for the current drive;
// for another the one kept for it, else the one Windows keeps ("=X:"),
// else its root.
std::wstring DriveDirectory(int drive) {
  if (drive == CurrentDrive()) return ProcessDirectory();
  const std::wstring& kept = OtherDriveDirectories()[drive];
  if (!kept.empty()) return kept;
  const wchar_t drive_name[] = {static_cast<wchar_t>(L'A' + drive), L':', 0};
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(drive_name, MAX_PATH, full, nullptr);
  if (length > 0 && length < MAX_PATH) return full;
  return std::wstring(drive_name) + L"\\";
}

void KeepDriveDirectory(int drive, const std::wstring& directory) {
  OtherDriveDirectories()[drive] = directory;
  const wchar_t variable[] = {L'=', static_cast<wchar_t>(L'A' + drive), L':',
                              0};
  SetEnvironmentVariableW(variable, directory.c_str());
}

struct Geometry {
  std::uint16_t sectors_per_cluster = 1;
  std::uint16_t total_clusters = 0;
  std::uint16_t free_clusters = 0;
};

// 512-byte sectors; sectors per cluster doubled from 1 to 64 until the
// total fits 65,535 clusters; both counts clamped to 65,535.
Geometry GeometryOf(ULONGLONG total_bytes, ULONGLONG free_bytes) {
  Geometry g;
  while (g.sectors_per_cluster < kMaxSectorsPerCluster &&
         total_bytes / (kSectorBytes * g.sectors_per_cluster) > kMaxClusters) {
    g.sectors_per_cluster =
        static_cast<std::uint16_t>(g.sectors_per_cluster * 2);
  }
  const ULONGLONG cluster = ULONGLONG{kSectorBytes} * g.sectors_per_cluster;
  g.total_clusters = static_cast<std::uint16_t>(
      std::min<ULONGLONG>(total_bytes / cluster, kMaxClusters));
  g.free_clusters = static_cast<std::uint16_t>(
      std::min<ULONGLONG>(free_bytes / cluster, kMaxClusters));
  return g;
}

std::optional<Geometry> DriveGeometry(int drive) {
  const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExW(root, &available, &total, &free)) {
    return std::nullopt;
  }
  // What this user may still fill, as a quota leaves it.
  return GeometryOf(total.QuadPart, available.QuadPart);
}

}  // namespace

int CurrentDrive() { return DriveOfFullPath(ProcessDirectory()); }

int DriveOfFullPath(std::wstring_view path) {
  if (path.size() < 2 || path[1] != L':') return -1;
  const wchar_t letter = static_cast<wchar_t>(towupper(path[0]));
  if (letter < L'A' || letter > L'Z') return -1;
  return letter - L'A';
}

std::optional<std::wstring> FullPath(std::string_view dos_path) {
  if (dos_path.empty()) return std::nullopt;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    const char letter = dos_path[0];
    const int drive = (letter | 0x20) - 'a';
    if (!DriveExists(drive)) return std::nullopt;
  }
  const std::wstring wide = win::WideName(dos_path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
  return full;
}

void HandleGetCurrentDrive(RegistersLong& r) {
  SetLow(r.ax, static_cast<std::uint8_t>(std::max(CurrentDrive(), 0)));
}

void HandleSelectDrive(RegistersLong& r) {
  const int drive = Low(r.dx);
  const int current = CurrentDrive();
  // The new drive's own current directory becomes the process's, as DOS
  // goes to it; the old drive keeps the one it had.
  if (DriveExists(drive) && drive != current) {
    const std::wstring target = DriveDirectory(drive);
    if (current >= 0) KeepDriveDirectory(current, ProcessDirectory());
    if (!SetCurrentDirectoryW(target.c_str())) {
      const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\',
                              0};
      SetCurrentDirectoryW(root);
    }
  }
  int last = kDefaultLastDrive;
  for (int d = 25; d >= 0; --d) {
    if (DriveExists(d)) {
      last = std::max(last, d + 1);
      break;
    }
  }
  SetLow(r.ax, static_cast<std::uint8_t>(last));
}

void HandleGetCurrentDir(RegistersLong& r) {
  const int drive = DriveOfRegister(Low(r.dx));
  if (drive < 0) {
    Fail(r, kDosInvalidDrive);
    return;
  }
  const std::wstring path = ShortPath(DriveDirectory(drive));
  // "C:\DIR\SUB" is shown as "DIR\SUB", the root as "".
  std::string shown = UpperAscii(
      win::DosName(path.substr(std::min<std::size_t>(path.size(), 3))));
  if (shown.size() >= kCurrentDirBytes) {
    Fail(r, kDosPathNotFound);
    return;
  }
  shown.push_back('\0');
  Memory().Store({r.ds, r.si}, shown);
  r.ax = 0x0100;
  Succeed(r);
}

void HandleChangeDir(RegistersLong& r) {
  const std::optional<std::string> text = LoadDosText({r.ds, r.dx});
  const std::optional<std::wstring> full =
      text ? FullPath(*text) : std::nullopt;
  if (!full) {
    Fail(r, text && text->size() >= 2 && (*text)[1] == ':' ? kDosInvalidDrive
                                                           : kDosPathNotFound);
    return;
  }
  const DWORD attributes = GetFileAttributesW(full->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    Fail(r, kDosPathNotFound);
    return;
  }
  const int drive = DriveOfFullPath(*full);
  if (drive == CurrentDrive()) {
    if (!SetCurrentDirectoryW(full->c_str())) {
      Fail(r, DosErrorOfWin32(GetLastError(), kDosPathNotFound));
      return;
    }
  } else {
    // Another drive's current directory changes; the current drive stays.
    KeepDriveDirectory(drive, *full);
  }
  Succeed(r);
}

void HandleFreeSpace(RegistersLong& r) {
  const int drive = DriveOfRegister(Low(r.dx));
  const std::optional<Geometry> g =
      drive < 0 ? std::nullopt : DriveGeometry(drive);
  if (!g) {
    r.ax = 0xFFFF;
    return;
  }
  r.ax = g->sectors_per_cluster;
  r.bx = g->free_clusters;
  r.cx = kSectorBytes;
  r.dx = g->total_clusters;
}

void HandleDriveAlloc(RegistersLong& r) {
  const int drive = DriveOfRegister(Low(r.dx));
  const std::optional<Geometry> g =
      drive < 0 ? std::nullopt : DriveGeometry(drive);
  if (!g) {
    SetLow(r.ax, 0xFF);
    return;
  }
  const FarPointer media{kDosDataSegment,
                         static_cast<std::uint16_t>(kMediaTableOffset + drive)};
  Memory().SetByte(media, kFixedDiskMedia);
  SetLow(r.ax, static_cast<std::uint8_t>(g->sectors_per_cluster));
  r.cx = kSectorBytes;
  r.dx = g->total_clusters;
  r.ds = media.segment;
  r.bx = media.offset;
}

}  // namespace tev::dos

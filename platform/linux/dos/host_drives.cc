// Functions 0Eh, 19h, 1Ch, 36h, 3Bh, 47h: drives, directories, space.
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/drive_space.h"
#include "platform/dos/memory.h"
#include "platform/host.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/host_dos.h"

namespace tev::dos {
namespace {

// Function 47h's buffer: 64 bytes, the NUL included.
constexpr std::size_t kCurrentDirBytes = 64;

// Drive numbers of functions 1Ch, 36h and 47h: 0 the current drive, 1 A.
int DriveFromOne(std::uint8_t number) {
  return number == 0 ? CurrentDrive() : number - 1;
}

std::optional<DriveGeometry> GeometryOf(int drive) {
  if (!DriveExists(drive)) return std::nullopt;
  // The drive's free space is the space where its current directory lies,
  // which is where a relative name puts a new file.
  const HostDirectoryRef directory = CurrentDirectoryHandle();
  struct statvfs fs;
  if ((directory == nullptr || fstatvfs(directory->fd(), &fs) != 0) &&
      statvfs("/", &fs) != 0) {
    return std::nullopt;
  }
  const std::uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  return GeometryFromHost(std::uint64_t{fs.f_blocks} * unit,
                          std::uint64_t{fs.f_bavail} * unit);
}

}  // namespace

void HandleSelectDrive(RegistersLong& r) {
  SetCurrentDrive(Low(r.dx));  // a drive that does not exist changes nothing
  SetLow(r.ax, kLogicalDrives);
}

void HandleGetCurrentDrive(RegistersLong& r) {
  SetLow(r.ax, static_cast<std::uint8_t>(CurrentDrive()));
}

void HandleDriveAlloc(RegistersLong& r) {
  const int drive = DriveFromOne(Low(r.dx));
  const std::optional<DriveGeometry> geometry = GeometryOf(drive);
  if (!geometry) {
    SetLow(r.ax, 0xFF);
    r.cx = 0;
    r.dx = 0;
    return;
  }
  const FarPointer media = MediaDescriptorAddress(drive);
  Memory().SetByte(media, kFixedDiskMedia);
  SetLow(r.ax, static_cast<std::uint8_t>(geometry->sectors_per_cluster));
  r.cx = geometry->bytes_per_sector;
  r.dx = geometry->total_clusters;
  r.ds = media.segment;
  r.bx = media.offset;
}

void HandleFreeSpace(RegistersLong& r) {
  const std::optional<DriveGeometry> geometry =
      GeometryOf(DriveFromOne(Low(r.dx)));
  if (!geometry) {
    r.ax = 0xFFFF;
    r.bx = 0;
    r.cx = 0;
    r.dx = 0;
    return;
  }
  r.ax = geometry->sectors_per_cluster;
  r.bx = geometry->free_clusters;
  r.cx = geometry->bytes_per_sector;
  r.dx = geometry->total_clusters;
}

void HandleChangeDir(RegistersLong& r) {
  const DosResult<std::string> path = LoadDosPath({r.ds, r.dx});
  if (!path.ok()) {
    Fail(r, path.error());
    return;
  }
  const DosStatus status = ChangeDirectory(*path);
  if (!status.ok()) {
    Fail(r, status.error);
    return;
  }
  Succeed(r);
}

void HandleGetCurrentDir(RegistersLong& r) {
  const DosResult<std::string> directory =
      CurrentDirectory(DriveFromOne(Low(r.dx)));
  if (!directory.ok()) {
    Fail(r, directory.error());
    return;
  }
  // A host directory too deep for DOS's 64 bytes is not cut to a wrong
  // path, nor written past the caller's buffer: DOS finds no such path.
  if (directory->size() >= kCurrentDirBytes) {
    Fail(r, kDosPathNotFound);
    return;
  }
  Memory().Store({r.ds, r.si}, *directory + '\0');
  r.ax = 0x0100;  // what MS-DOS leaves in AX on success
  Succeed(r);
}

}  // namespace tev::dos

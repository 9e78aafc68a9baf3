// Drives, directories and disk space: the current drive and directory,
// changing directory, and a drive's geometry and free space.
#ifndef TEV_UTILITY_DRIVES_H_
#define TEV_UTILITY_DRIVES_H_

#include <cstdint>
#include <string>

namespace tev {

// A drive's geometry and free space as function 36h reports them.
// SectorsPerCluster is -1 for an invalid drive.
struct DiskSpace {
  std::int16_t SectorsPerCluster = 0;
  std::int16_t BytesPerSector = 0;
  std::int32_t TotalClusters = 0;  // 0 to 65535
  std::int32_t FreeClusters = 0;   // 0 to 65535
  std::int32_t FreeBytes = 0;
};

// A drive's allocation as function 1Ch reports it. SectorsPerCluster is
// 255 for an invalid drive.
struct DriveAlloc {
  std::int16_t SectorsPerCluster = 0;  // 0 to 255
  std::int16_t BytesPerSector = 0;
  std::int16_t MediaId = 0;  // the media descriptor byte, 0 to 255
};

// A drive is named by the first character of a text (C, c:, C:\ all name
// drive C); a to z count as A to Z.

// The current drive: its letter and ":".
std::string GetCurrentDrive();

// Selects a drive (an empty text selects A); a letter that names no drive
// leaves the current drive as it was. Reports nothing.
void SelectDrive(const std::string& drive);

// The current directory of a drive (empty text: the current drive) as
// "C:\" and its path; the empty text for a drive that does not exist.
std::string GetCurrentDir(const std::string& drive);

// Changes the current directory of the drive the path names; status 0, or
// DOS's error code (3 path not found).
void ChangeDir(const std::string& path, std::int16_t& status);

// Geometry and free space; an empty text asks for the default drive.
void GetDiskSpace(const std::string& drive, DiskSpace& space);
void GetDriveAlloc(const std::string& drive, DriveAlloc& allocation);

}  // namespace tev

#endif  // TEV_UTILITY_DRIVES_H_

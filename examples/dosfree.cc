// dosfree [DRIVE]: a drive's free space (GetDiskSpace) and allocation
// (GetDriveAlloc), one field a line as "Name: value" in decimal. Without a
// drive, the default drive. An invalid drive shows its markers (-1, 255).
#include <cstdio>
#include <string>

#include "utility/drives.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: dosfree [DRIVE]\n");
    return 1;
  }
  const std::string drive = argc == 2 ? argv[1] : "";
  tev::DiskSpace space;
  tev::GetDiskSpace(drive, space);
  tev::DriveAlloc allocation;
  tev::GetDriveAlloc(drive, allocation);
  std::printf(
      "SectorsPerCluster: %d\nBytesPerSector: %d\nTotalClusters: %ld\n"
      "FreeClusters: %ld\nFreeBytes: %ld\n",
      space.SectorsPerCluster, space.BytesPerSector,
      static_cast<long>(space.TotalClusters),
      static_cast<long>(space.FreeClusters),
      static_cast<long>(space.FreeBytes));
  std::printf("SectorsPerCluster: %d\nBytesPerSector: %d\nMediaId: %d\n",
              allocation.SectorsPerCluster, allocation.BytesPerSector,
              allocation.MediaId);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

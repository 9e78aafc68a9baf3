// A host file system's size as DOS reports a large drive: 512-byte
// sectors, clusters of up to 64 sectors, at most 65,535 clusters.
#ifndef TEV_PLATFORM_DOS_DRIVE_SPACE_H_
#define TEV_PLATFORM_DOS_DRIVE_SPACE_H_

#include <cstdint>

#include "platform/dos/memory.h"

namespace tev::dos {

inline constexpr std::uint16_t kSectorBytes = 512;
inline constexpr std::uint16_t kMaxSectorsPerCluster = 64;
inline constexpr std::uint16_t kMaxClusters = 65535;
// The media descriptor byte of a fixed disk.
inline constexpr std::uint8_t kFixedDiskMedia = 0xF8;

struct DriveGeometry {
  std::uint16_t sectors_per_cluster = 1;
  std::uint16_t bytes_per_sector = kSectorBytes;
  std::uint16_t total_clusters = 0;
  std::uint16_t free_clusters = 0;
};

// Sectors per cluster doubled from 1 up to 64 until the total fits 65,535
// clusters; total and free clusters clamped to 65,535, so free bytes stay
// below 2^31 as on every drive DOS reports.
DriveGeometry GeometryFromHost(std::uint64_t total_bytes,
                               std::uint64_t free_bytes);

// Where the layer keeps a drive's media descriptor byte for function 1Ch:
// a table in DOS's data area, one byte a drive from A.
inline constexpr std::uint16_t kMediaTableOffset = 0x0200;
inline FarPointer MediaDescriptorAddress(int drive) {
  return {kDosDataSegment,
          static_cast<std::uint16_t>(kMediaTableOffset + (drive & 0x1F))};
}

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DRIVE_SPACE_H_

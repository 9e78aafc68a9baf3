// The DOS geometry of a host file system.
#include "platform/dos/drive_space.h"

#include <algorithm>

namespace tev::dos {

// Turns a host's byte counts into 16-bit cluster counts by settling the cluster size from the
// total first and then dividing both counts by it.
DriveGeometry GeometryFromHost(std::uint64_t total_bytes,
                               std::uint64_t free_bytes) {
  const std::uint64_t total_sectors = total_bytes / kSectorBytes;
  const std::uint64_t free_sectors =
      std::min(free_bytes, total_bytes) / kSectorBytes;
  DriveGeometry geometry;
  // For 1 GiB, 2,097,152 sectors at 32 per cluster make 65,536 clusters, one too many, so the size
  // doubles to 64 and gives 32,768.
  while (geometry.sectors_per_cluster < kMaxSectorsPerCluster &&
         total_sectors / geometry.sectors_per_cluster > kMaxClusters) {
    geometry.sectors_per_cluster *= 2;
  }
  const auto clusters = [&](std::uint64_t sectors) {
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(
        sectors / geometry.sectors_per_cluster, kMaxClusters));
  };
  geometry.total_clusters = clusters(total_sectors);
  geometry.free_clusters = clusters(free_sectors);
  return geometry;
}

}  // namespace tev::dos

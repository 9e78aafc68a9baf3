// Functions 0Eh, 19h, 1Ch, 36h, 3Bh and 47h on the host, through the
// library's drive routines: a temporary directory tree and the real file
// system's free space.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/drive_space.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/host_directory.h"
#include "tests/support/run_process.h"
#include "utility/drives.h"

namespace tev {
namespace {

// The tests move the process and drive C: around real directories and compare three views of the
// place: the library's answer, the host's working directory, and the DOS text DosFormOf builds
// from short names. The drive model takes its start from the working directory when it is reset,
// so code that moves the process directly has to reset the drives afterwards. The cluster
// arithmetic is tested alone on fixed sizes, and the free space test then uses the same conversion
// to work out what the library should report.
std::string WorkingDirectory() {
  return std::filesystem::current_path().string();
}

// DOS's form of an absolute host directory, from the names DOS shows.
std::string DosFormOf(const std::string& host_path) {
  std::string dos = "C:";
  std::filesystem::path directory = "/";
  for (const auto& part : std::filesystem::path(host_path).relative_path()) {
    // A short name belongs to the directory that holds the entry, so the path is walked from the
    // root and each part is looked up in its parent. The parent is extended only after the lookup,
    // and every part has to exist.
    auto names = dos::ReadDirectoryNames(directory.string());
    dos += '\\';
    dos += *names->ShortNameOf(part.string());
    directory /= part;
  }
  // The root has no parts, and "C:" alone would mean the drive's current directory, so it gets its
  // backslash here.
  return dos == "C:" ? "C:\\" : dos;
}

class HostDrives : public ::testing::Test {
 protected:
  void SetUp() override { dos::ResetDrives(); }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    dos::ResetDrives();
  }
  // Initialized with the fixture, before a test can change the directory.
  std::string saved_ = WorkingDirectory();
};

TEST(DriveGeometry, SectorsPerClusterDoubleUntilTheClustersFit) {
  // Cluster counts must fit 16 bits. 65,536 sectors are one too many at one sector per cluster, so
  // two are used, giving 32,768 clusters. Exactly 1 GiB gives 65,536 clusters of 32 sectors, so it
  // moves to 64, while 32 sectors less still fits as 65,535.
  const struct {
    std::uint64_t total_bytes, free_bytes;
    std::uint16_t sectors_per_cluster, total, free;
  } cases[] = {
      {1000 * 512, 10 * 512, 1, 1000, 10},
      {65535 * 512, 65535 * 512, 1, 65535, 65535},
      {65536 * 512, 1024, 2, 32768, 1},
      {(std::uint64_t{1} << 30) - 32 * 512, 0, 32, 65535, 0},
      {std::uint64_t{1} << 30, std::uint64_t{1} << 29, 64, 32768, 16384},
      {std::uint64_t{2} << 30, 0, 64, 65535, 0},
      // Past 2 GiB the clusters stay at 64 sectors and the counts clamp.
      {std::uint64_t{80} << 30, std::uint64_t{40} << 30, 64, 65535, 65535},
      {4096, 8192, 1, 8, 8},  // never more free than there is
  };
  for (const auto& c : cases) {
    const dos::DriveGeometry g =
        dos::GeometryFromHost(c.total_bytes, c.free_bytes);
    EXPECT_EQ(g.sectors_per_cluster, c.sectors_per_cluster) << c.total_bytes;
    EXPECT_EQ(g.bytes_per_sector, 512);
    EXPECT_EQ(g.total_clusters, c.total) << c.total_bytes;
    EXPECT_EQ(g.free_clusters, c.free) << c.total_bytes;
  }
}

TEST_F(HostDrives, CurrentDriveIsCAndSelectingAnotherChangesNothing) {
  EXPECT_EQ(GetCurrentDrive(), "C:");
  for (const char* drive : {"A", "d:", "", "Z", "c"}) {
    SelectDrive(drive);
    EXPECT_EQ(GetCurrentDrive(), "C:") << drive;
  }
}

TEST_F(HostDrives, ChangeAndReadTheCurrentDirectory) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.File("Sub/Long Directory Name"));
  const std::string sub = dir.File("Sub");
  const std::string deep = dir.File("Sub/Long Directory Name");

  // Starts at a value that is neither success nor a DOS code, so the check fails if the call
  // leaves it alone.
  std::int16_t status = -1;
  ChangeDir(DosFormOf(sub), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(GetCurrentDir(""), DosFormOf(sub));
  EXPECT_EQ(GetCurrentDir("c:"), DosFormOf(sub));
  EXPECT_EQ(WorkingDirectory(), sub);  // the process follows

  // The extra 1 skips the backslash after the parent, leaving the bare alias.
  const std::string alias = DosFormOf(deep).substr(DosFormOf(sub).size() + 1);
  ChangeDir(alias, status);  // relative, by its 8.3 alias
  EXPECT_EQ(status, 0);
  EXPECT_EQ(GetCurrentDir(""), DosFormOf(deep));
  EXPECT_EQ(WorkingDirectory(), deep);

  ChangeDir("..", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(WorkingDirectory(), sub);

  ChangeDir("NOT-HERE", status);
  // Code 3 is path not found. A failed change must leave both DOS's directory and the process
  // where they were.
  EXPECT_EQ(status, 3);
  EXPECT_EQ(GetCurrentDir(""), DosFormOf(sub));
  EXPECT_EQ(WorkingDirectory(), sub);

  ChangeDir("C:\\", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(GetCurrentDir(""), "C:\\");
}

TEST_F(HostDrives, CurrentDirectoryOfNoDriveIsEmpty) {
  for (const char* drive : {"A", "d", "Q:", "1"}) {
    EXPECT_EQ(GetCurrentDir(drive), "") << drive;
  }
  std::int16_t status = 0;
  ChangeDir("Q:\\", status);
  EXPECT_EQ(status, 0x0F);
}

TEST_F(HostDrives, PathLongerThanTheHostTakesIsRefusedNotCut) {
  // Cut at the host's limit, this path would be the root and the change
  // would succeed; whole, it names a directory that does not exist.
  const std::string path = "C:" + std::string(5000, '\\') + "NOT-HERE";
  // The 5,000 backslashes alone exceed Linux's PATH_MAX of 4,096 bytes.
  std::int16_t status = 0;
  ChangeDir(path, status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(WorkingDirectory(), saved_);
}

TEST_F(HostDrives, DirectoryTooDeepForDosIsNotCut) {
  testing::TempDir dir;
  std::string deep = dir.path();
  // The deep path does not exist yet, so DosFormOf cannot read it and its length is computed
  // instead. DEEPER is already a valid short name, so both forms grow by 7 a pass: from 20
  // characters, nine passes reach 83.
  while (DosFormOf(dir.path()).size() + (deep.size() - dir.path().size()) <
         80) {
    deep += "/DEEPER";
  }
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  dos::ResetDrives();
  EXPECT_EQ(GetCurrentDir(""), "");
}

TEST_F(HostDrives, FreeSpaceFromTheHostFileSystem) {
  struct statvfs fs;
  ASSERT_EQ(statvfs(".", &fs), 0);
  // Both block counts of statvfs are in units of f_frsize, and f_bavail leaves out the blocks
  // reserved for the superuser.
  const dos::DriveGeometry expected =
      dos::GeometryFromHost(std::uint64_t{fs.f_blocks} * fs.f_frsize,
                            std::uint64_t{fs.f_bavail} * fs.f_frsize);
  for (const char* drive : {"", "C", "c:\\"}) {
    DiskSpace space;
    GetDiskSpace(drive, space);
    EXPECT_EQ(space.SectorsPerCluster, expected.sectors_per_cluster);
    EXPECT_EQ(space.BytesPerSector, 512);
    EXPECT_EQ(space.TotalClusters, expected.total_clusters);
    // Other processes write meanwhile; the free count is near, not equal.
    EXPECT_NEAR(space.FreeClusters, expected.free_clusters, 2000);
    EXPECT_EQ(space.FreeBytes, space.FreeClusters * space.SectorsPerCluster *
                                   space.BytesPerSector);
    // Even the largest counts, 65,535 clusters of 64 sectors, make 2,147,450,880 bytes, just below
    // 2^31.
    EXPECT_GE(space.FreeBytes, 0);

    DriveAlloc allocation;
    GetDriveAlloc(drive, allocation);
    EXPECT_EQ(allocation.SectorsPerCluster, expected.sectors_per_cluster);
    EXPECT_EQ(allocation.BytesPerSector, 512);
    EXPECT_EQ(allocation.MediaId, 0xF8);
  }
}

TEST_F(HostDrives, InvalidDrivesGiveTheMarkers) {
  // The bracket follows Z in ASCII, so it catches a range check that ends one too late.
  for (const char* drive : {"A", "D", "z:", "["}) {
    DiskSpace space;
    GetDiskSpace(drive, space);
    // Function 36h marks a bad drive with FFFFh in AX, read here as -1, and 1Ch with FFh in AL,
    // hence the 255 below.
    EXPECT_EQ(space.SectorsPerCluster, -1) << drive;
    DriveAlloc allocation;
    GetDriveAlloc(drive, allocation);
    EXPECT_EQ(allocation.SectorsPerCluster, 255) << drive;
    EXPECT_EQ(allocation.MediaId, 0);
  }
}

}  // namespace
}  // namespace tev

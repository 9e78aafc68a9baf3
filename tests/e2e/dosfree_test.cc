// dosfree end to end: the fields of DiskSpace and DriveAlloc, one a line.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <sstream>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::BuiltTool;
using testing::RunProcess;

// Runs dosfree with each accepted spelling of drive C, with a drive that does not exist and with
// arguments that are no drive, and checks the eight "name: value" lines or the usage text. Free
// space changes between runs, so the first test checks how the fields relate to each other, while
// the others compare fixed text.
TEST(Dosfree, PrintsTheFieldsOfDriveC) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"C:"}, {"c"}, {"C:\\"}}) {
    const auto result = RunProcess(BuiltTool("dosfree"), args);
    EXPECT_EQ(result.status, 0);
    std::istringstream lines(result.out);
    // SectorsPerCluster and BytesPerSector stand twice, first in a group of five lines, then in
    // one of three. The position tells them apart, so the order matters.
    const char* names[] = {"SectorsPerCluster", "BytesPerSector",
                           "TotalClusters",     "FreeClusters",
                           "FreeBytes",         "SectorsPerCluster",
                           "BytesPerSector",    "MediaId"};
    long values[8] = {};
    for (int i = 0; i < 8; ++i) {
      std::string line;
      ASSERT_TRUE(std::getline(lines, line)) << result.out;
      const std::string prefix = std::string(names[i]) + ": ";
      ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;
      values[i] = std::stol(line.substr(prefix.size()));
    }
    std::string rest;
    // A ninth line would fail here.
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_EQ(values[1], 512);
    EXPECT_LE(values[2], 65535);
    // Even the largest product fits a 32-bit signed number: 65535 clusters of 64 sectors of 512
    // bytes are 2147450880.
    EXPECT_EQ(values[4], values[3] * values[0] * values[1]);
    EXPECT_EQ(values[5], values[0]);
    EXPECT_EQ(values[6], 512);
    EXPECT_EQ(values[7], 248);
  }
}

TEST(Dosfree, LargeDriveReportsDosLimits) {
  struct statvfs fs;
  ASSERT_EQ(statvfs("/", &fs), 0);
  // The limits expected below describe 65535 * 32768 bytes, just under 2 GiB; a smaller file
  // system might not reach them.
  if (std::uint64_t{fs.f_blocks} * fs.f_frsize < (std::uint64_t{4} << 30)) {
    GTEST_SKIP() << "needs a file system of 4 GiB or more";
  }
  testing::ProcessOptions at_root;
  // The tool runs in the directory that statvfs has just measured.
  at_root.directory = "/";
  const auto result = RunProcess(BuiltTool("dosfree"), {"C"}, at_root);
  EXPECT_EQ(result.status, 0);
  const std::string head =
      "SectorsPerCluster: 64\nBytesPerSector: 512\nTotalClusters: 65535\n";
  EXPECT_EQ(result.out.substr(0, head.size()), head);
}

TEST(Dosfree, InvalidDriveShowsTheMarkers) {
  const auto result = RunProcess(BuiltTool("dosfree"), {"Q:"});
  // An invalid drive is an answer, not a failure: the status stays 0 and the values -1 and 255
  // mark it.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "SectorsPerCluster: -1\nBytesPerSector: 0\nTotalClusters: 0\n"
            "FreeClusters: 0\nFreeBytes: 0\nSectorsPerCluster: 255\n"
            "BytesPerSector: 0\nMediaId: 0\n");
}

TEST(Dosfree, AnArgumentThatIsNoDriveShowsUsage) {
  // No list here is empty, which args.front() in the messages relies on.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"foo"},
                                             {"1"},
                                             {""},
                                             {"C:X"},
                                             {"C:\\X"},
                                             {"/dev/sda"},
                                             {"C", "D"}}) {
    const auto result = RunProcess(BuiltTool("dosfree"), args);
    EXPECT_EQ(result.status, 1) << args.front();
    EXPECT_EQ(result.out, "") << args.front();
    EXPECT_EQ(result.err, "usage: dosfree [DRIVE]\n") << args.front();
  }
}

}  // namespace
}  // namespace tev

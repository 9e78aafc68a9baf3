// Binary file access by file number, on a temporary directory.
#include "platform/binary_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/error.h"
#include "platform/file_numbers.h"
#include "tests/support/run_process.h"

namespace tev {
namespace {

TEST(BinaryFile, BadFileNumberRaisesBeforeAnythingIsCreated) {
  testing::TempDir dir;
  const std::string taken = dir.File("taken.bin");
  const std::string fresh = dir.File("fresh.bin");
  // Number 1 stays open through the loop, so it fails as already taken, while 0 and kMaxFileNumber
  // + 1 fall outside the range of file numbers.
  OpenBinaryFile(taken, 1, BinaryOpen::kCreateMissing);
  for (int number : {1, 0, kMaxFileNumber + 1}) {
    try {
      OpenBinaryFile(fresh, number, BinaryOpen::kCreateMissing);
      FAIL() << number;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), 52) << number;
    }
    // A successful kCreateMissing open would create the file, so its absence shows that the number
    // is checked first.
    EXPECT_FALSE(std::filesystem::exists(fresh)) << number;
  }
  CloseFile(1);
  EXPECT_TRUE(std::filesystem::exists(taken));
}

}  // namespace
}  // namespace tev

// The DOS handle numbering over a host whose descriptors are counted.
#include "platform/dos/handle_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace tev::dos {
namespace {

struct CountedFiles {
  using Descriptor = int;
  static constexpr int kNone = -1;
  static int Standard(std::uint16_t handle) { return 100 + handle; }
  static void Close(int file) { closed.push_back(file); }
  static inline std::vector<int> closed;
};

TEST(HandleTable, NumbersFilesFromFiveAndClosesWhatItCannotOrStillHolds) {
  CountedFiles::closed.clear();
  {
    HandleTable<CountedFiles> table;
    EXPECT_EQ(table.Of(0), 100);
    EXPECT_EQ(table.Of(2), 102);
    EXPECT_EQ(table.Of(3), -1);
    EXPECT_EQ(table.FileOf(1), -1);  // a standard handle is no opened file
    std::uint16_t handle = 0;
    for (int file = 1000; file < 1251; ++file) {
      ASSERT_TRUE(table.Adopt(file, handle));
    }
    EXPECT_EQ(handle, 255);
    EXPECT_FALSE(table.Adopt(2000, handle));
    EXPECT_EQ(CountedFiles::closed, (std::vector<int>{2000}));
    EXPECT_EQ(table.Release(7), 1002);
    EXPECT_EQ(table.Release(7), -1);
    EXPECT_EQ(table.Release(2), -1);
    EXPECT_EQ(table.Release(256), -1);
    EXPECT_EQ(table.Of(256), -1);
    ASSERT_TRUE(table.Adopt(3000, handle));
    EXPECT_EQ(handle, 7);
    EXPECT_EQ(table.FileOf(7), 3000);
    CountedFiles::closed.clear();
  }
  // Going, the table closes the 251 files it holds, not the standard ones.
  EXPECT_EQ(CountedFiles::closed.size(), 251u);
  EXPECT_EQ(CountedFiles::closed.front(), 1000);
  EXPECT_EQ(CountedFiles::closed[2], 3000);
}

}  // namespace
}  // namespace tev::dos

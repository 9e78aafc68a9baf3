// The search table both hosts keep their find first/next state in, over a
// snapshot of fixed size.
#include "platform/dos/find_slots.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/dos/memory.h"

namespace tev::dos {
namespace {

struct Listing {
  int id = -1;
  std::size_t bytes = 0;
  std::size_t MemoryBytes() const { return bytes; }
};

using Table = FindSlotTable<Listing>;

TEST(FindSlotTable, FullTableRecyclesTheLeastRecentlyUsedSlotAndItsTicketDies) {
  Table table;
  std::vector<FindTicket> tickets;
  for (int i = 0; i < 32; ++i) tickets.push_back(table.Open({i, 1}));
  EXPECT_EQ(tickets[0].slot, 0);
  EXPECT_EQ(tickets[31].slot, 31);
  ASSERT_NE(table.Use(tickets[0]), nullptr);  // search 0 used last now
  const FindTicket newest = table.Open({32, 1});
  EXPECT_EQ(table.OpenCount(), 32u);
  EXPECT_EQ(newest.slot, 1);
  EXPECT_EQ(table.Use(tickets[1]), nullptr);
  // The old ticket neither reaches nor closes the search now in its slot.
  table.Close(tickets[1]);
  ASSERT_NE(table.Use(newest), nullptr);
  EXPECT_EQ(table.Use(newest)->id, 32);
  EXPECT_EQ(table.Use(tickets[0])->id, 0);
  // Slots run from 0 to 31, so slot 40 must be refused even with a serial in use.
  EXPECT_EQ(table.Use({40, newest.serial}), nullptr);
  EXPECT_EQ(table.Use({newest.slot, 0}), nullptr);
  table.Close(newest);
  EXPECT_EQ(table.Use(newest), nullptr);
  EXPECT_EQ(table.OpenCount(), 31u);
}

TEST(FindSlotTable, BudgetGivesUpTheOldestButNeverTheNewestSearch) {
  Table table;
  table.SetMemoryBudget(100);
  const FindTicket older = table.Open({0, 40});
  const FindTicket old = table.Open({1, 40});
  ASSERT_NE(table.Use(older), nullptr);  // older used after old
  // Three times 40 is 120, over the budget of 100; giving up the least recently used search leaves
  // 80.
  const FindTicket newest = table.Open({2, 40});
  EXPECT_EQ(table.OpenCount(), 2u);
  EXPECT_EQ(table.Use(old), nullptr);
  EXPECT_NE(table.Use(older), nullptr);
  // 500 exceeds the budget alone, so both others go and this one stays.
  const FindTicket huge = table.Open({3, 500});
  EXPECT_EQ(table.OpenCount(), 1u);
  EXPECT_EQ(table.Use(newest), nullptr);
  EXPECT_EQ(table.Use(huge)->id, 3);
  EXPECT_EQ(table.MemoryBytes(), 500u);
}

TEST(FindSlotTable, FindNextGoesOnFromTheStateBytesAndEndsWith12h) {
  static ConventionalMemory memory;
  FindDataView data(memory, {0x3000, 0});
  Table table;
  StartFind(table, data, 2, 0x16, Listing{7, 1});
  // Drive 2 is kept as 3: the state byte counts from one.
  EXPECT_EQ(data.state_drive(), 3);
  EXPECT_EQ(data.state_mask(), 0x16);
  EXPECT_EQ(data.state_position(), 0u);
  std::vector<std::uint32_t> asked;
  // Acts as a directory of two entries. It must move the position on itself, since the next call
  // starts from the stored one; false ends the search.
  auto fill = [&asked](const Listing& listing, FindDataView& view,
                       std::uint32_t position) {
    asked.push_back(position);
    if (listing.id != 7 || position >= 2) return false;
    view.set_state_position(position + 1);
    return true;
  };
  RegistersLong r;
  ContinueFind(r, table, data, fill);
  EXPECT_EQ(r.flags & kCarryFlag, 0);
  ContinueFind(r, table, data, fill);
  EXPECT_EQ(r.flags & kCarryFlag, 0);
  ContinueFind(r, table, data, fill);
  EXPECT_NE(r.flags & kCarryFlag, 0);
  EXPECT_EQ(r.ax, 0x12);
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(table.OpenCount(), 0u);
  // The slot went with the end: one more find next fills nothing.
  r = {};
  // The registers are reset first, so the carry checked below cannot be left over from the call
  // before.
  ContinueFind(r, table, data, fill);
  EXPECT_NE(r.flags & kCarryFlag, 0);
  EXPECT_EQ(asked.size(), 3u);
}

}  // namespace
}  // namespace tev::dos

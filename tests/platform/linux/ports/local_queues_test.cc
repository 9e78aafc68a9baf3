// Which CUPS queues stand for a printer on this machine, and how the IPP
// helper's listing of them is read.
#include "platform/linux/ports/local_queues.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ports/port_location.h"

namespace tev {
namespace {

TEST(LocalQueues, UsbAndLoopbackIppDevicesAreLocalPrinters) {
  const struct {
    const char* device;
    bool local;
  } cases[] = {
      {"usb://HP/DeskJet%20500?serial=CN123", true},
      {"USB://HP/DeskJet", true},
      {"ipp://localhost:60000/ipp/print", true},
      {"ipps://localhost:60001/ipp/print", true},
      {"ipp://127.0.0.1:60000/ipp/print", true},
      {"ipp://[::1]:60000/ipp/print", true},
      {"ipp://localhost/ipp/print", true},
      {"ipp://localhost.example.com/ipp/print", false},
      {"ipp://127.0.0.10:60000/ipp/print", false},
      {"ipp://printer.local/ipp/print", false},
      {"socket://127.0.0.1:9100", false},
      {"lpd://localhost/queue", false},
      {"dnssd://Desk._ipp._tcp.local/", false},
      {"file:///dev/null", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLocalPrinterDevice(c.device), c.local) << c.device;
  }
}

TEST(LocalQueues, TheHelpersListingGivesTheQueuesOrWhyThereAreNone) {
  // Fields are separated by tabs, and the last line tells how the listing ended; it adds no queue
  // of its own.
  CupsQueueList listed = ParseCupsQueueList(
      "queue\tdesk\tipp://localhost:60000/ipp/print\n"
      "queue\toffice\tsocket://192.0.2.1\n"
      "completed\t2 queues\n");
  ASSERT_EQ(listed.queues.size(), 2u);
  EXPECT_EQ(listed.queues[0].name, "desk");
  EXPECT_EQ(listed.queues[0].device, "ipp://localhost:60000/ipp/print");
  EXPECT_EQ(listed.queues[1].name, "office");
  EXPECT_EQ(listed.failure, "");

  // A failure at the end discards the queue that was already read, so a caller gets either a full
  // list or a reason.
  CupsQueueList refused = ParseCupsQueueList(
      "queue\tdesk\tusb://HP\nunavailable\tConnection refused\n");
  EXPECT_TRUE(refused.queues.empty());
  EXPECT_EQ(refused.failure, "Connection refused");

  // Cut short: what came is not trusted to be all there is.
  CupsQueueList cut = ParseCupsQueueList("queue\tdesk\tusb://HP\n");
  EXPECT_TRUE(cut.queues.empty());
  EXPECT_EQ(cut.failure, "the IPP helper ended without an answer");

  // The escape byte becomes a question mark, so the helper's text cannot steer a terminal when it
  // is shown.
  EXPECT_EQ(ParseCupsQueueList("unavailable\tbad \x1b[2J\n").failure,
            "bad ?[2J");
}

TEST(LocalQueues, QueueNamesAreEscapedInTheirAddress) {
  EXPECT_EQ(CupsQueueUri("desk"), "ipp://localhost/printers/desk");
  EXPECT_EQ(CupsQueueUri("HP_DeskJet-500.2"),
            "ipp://localhost/printers/HP_DeskJet-500.2");
  // The percent sign and the slash are escaped too, which keeps the name a single path segment.
  // The last letter is two bytes in UTF-8, and each gets its own escape: %C3%A9.
  EXPECT_EQ(CupsQueueUri("50%/x y\xc3\xa9"),
            "ipp://localhost/printers/50%25%2Fx%20y%C3%A9");
  EXPECT_TRUE(ParseIppLocation(CupsQueueUri("50%/x y\xc3\xa9")));
}

}  // namespace
}  // namespace tev

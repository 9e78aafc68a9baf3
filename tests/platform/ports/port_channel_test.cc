// The channel's line ends and translation, over the fake port table.
#include "platform/ports/port_channel.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/file_numbers.h"
#include "tests/support/fake_ports.h"

namespace tev {
namespace {

// Each test puts a FakePorts in place, so that no real device is opened, and opens ports by name
// on numbered files. What reaches a device is read back from the fake's record of openings, while
// refusals are caught as Error and checked by code. The file number must be closed again before a
// later opening can use it.
TEST(PortChannel, LineEndAndTranslationFollowThePortName) {
  struct Case {
    std::string_view name;
    std::string expected;
  } cases[] = {
      {"LPT1", "\x1b(s10H\b\r\r\n"},
      {"LPT2:", "\x1b(s10H\b\r\n\r\n"},
      {"COM1:", "\x1b(s10H\b\r\r"},
      {"COM4:", "\x1b(s10H\b\r\r"},
  };
  for (const Case& c : cases) {
    testing::FakePorts ports;
    OpenPortForOutput(c.name, 1);
    // The text ends in a lone CR to tell translation from line end: LPT1 keeps it and adds CR LF,
    // LPT2: makes it CR LF first, and the COM ports end the line with a CR alone.
    WriteLine(1, {"\x1b(s", "10", "H\b\r"});
    CloseFile(1);
    ASSERT_EQ(ports.opened().size(), 1u);
    EXPECT_EQ(ports.opened()[0].bytes, c.expected) << c.name;
    EXPECT_TRUE(ports.opened()[0].closed);
  }
}

TEST(PortChannel, UnknownNameRaisesBadFileName) {
  testing::FakePorts ports;
  try {
    OpenPortForOutput("LPT4:", 1);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kErrorBadFileName);
  }
  // The refused opening must leave number 1 free.
  EXPECT_EQ(FindFile(1), nullptr);
}

TEST(PortChannel, BadFileNumberRaisesBeforeThePortOpens) {
  testing::FakePorts ports;
  OpenPortForOutput("COM1:", 1);
  // Number 1 is in use, 0 is below the range and the last is one above it.
  for (int number : {1, 0, kMaxFileNumber + 1}) {
    try {
      OpenPortForOutput("LPT1", number);
      FAIL() << number;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), 52) << number;
    }
  }
  CloseFile(1);
  // Only the first opening reached a device.
  ASSERT_EQ(ports.opened().size(), 1u);
  EXPECT_EQ(ports.opened()[0].port, PortId::kCom1);
}

}  // namespace
}  // namespace tev

// The option interpreter: the bytes on the wire per port kind, the order,
// the overrides, the refused values and the help screen.
#include "command/options.h"

#include <gtest/gtest.h>

#include <string>

#include "command/error_report.h"
#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/program_end.h"
#include "tests/support/command_run.h"
#include "tests/support/fake_ports.h"
#include "utility/error_detail.h"

namespace tev {
namespace {

using testing::BannerBytes;
using testing::FakePorts;
using testing::HelpScreenBytes;
using testing::ReportBytes;
using testing::RunCommandTail;

// Switches go in as text, and the exact bytes that reach a fake port come out. Most cases run the
// whole driver, which checks the values in command-line order, prints the banner, opens one port,
// sends one write per option in a fixed order and closes the port. A refused value or the help
// screen ends the run before the port opens, so those cases also check that the list of opened
// ports is empty. Two tests call ApplyOptions directly with a list built by hand, to reach states
// that a command line cannot produce.
TEST(ApplyOptions, CommandBytesPerPortKind) {
  // A line ends in CR LF on the printer device and LPT ports, and in CR alone on COM ports. Some
  // commands also carry a CR of their own after the backspace. LPT ports expand that one to CR LF
  // too, the printer device leaves it: /CPI:10 ends in CR CR LF there, in CR LF CR LF on LPT1 and
  // in CR CR on COM1. /CPI:17 sends the number 16.
  struct Case {
    std::string switches;
    std::string printer_device;  // "LPT1", no /PORT
    std::string lpt;             // LPT1: to LPT3:
    std::string com;             // COM1: to COM4:
  } cases[] = {
      {"/RESET",
       "\x1b"
       "E\r\n",
       "\x1b"
       "E\r\n",
       "\x1b"
       "E\r"},
      {"/PORTRAIT", "\x1b&l0O\r\n", "\x1b&l0O\r\n", "\x1b&l0O\r"},
      {"/LANDSCAPE", "\x1b&l1O\r\n", "\x1b&l1O\r\n", "\x1b&l1O\r"},
      {"/CPI:10", "\x1b(s10H\b\r\r\n", "\x1b(s10H\b\r\n\r\n",
       "\x1b(s10H\b\r\r"},
      {"/CPI:17", "\x1b(s16H\b\r\r\n", "\x1b(s16H\b\r\n\r\n",
       "\x1b(s16H\b\r\r"},
      {"/CPI:20", "\x1b(s20H\b\r\r\n", "\x1b(s20H\b\r\n\r\n",
       "\x1b(s20H\b\r\r"},
      {"/DRAFT", "\x1b(s1Q\b\r\r\n", "\x1b(s1Q\b\r\n\r\n", "\x1b(s1Q\b\r\r"},
      {"/LQ", "\x1b(s2Q\b\r\r\n", "\x1b(s2Q\b\r\n\r\n", "\x1b(s2Q\b\r\r"},
      {"/FEED:TRAY", "\x1b&l1H\r\n", "\x1b&l1H\r\n", "\x1b&l1H\r"},
      {"/FEED:ENVELOPE", "\x1b&l3H\r\n", "\x1b&l3H\r\n", "\x1b&l3H\r"},
      {"/FF", "\f\r\n", "\f\r\n", "\f\r"},
      {"/TEST", "\x1bz\r\n", "\x1bz\r\n", "\x1bz\r"},
  };
  // Running without /PORT is a case of its own and not the same as /PORT:LPT1: the bytes differ
  // wherever a command holds a CR. The leading blank in each text separates it from the switch
  // before it.
  struct Port {
    const char* switch_text;
    PortId opened;
  } ports_to_try[] = {
      {"", PortId::kPrinterDevice},   {" /PORT:LPT1", PortId::kLpt1},
      {" /PORT:LPT2", PortId::kLpt2}, {" /PORT:LPT3", PortId::kLpt3},
      {" /PORT:COM1", PortId::kCom1}, {" /PORT:COM2", PortId::kCom2},
      {" /PORT:COM3", PortId::kCom3}, {" /PORT:COM4", PortId::kCom4},
  };
  for (const Case& c : cases) {
    for (const Port& port : ports_to_try) {
      FakePorts ports;
      const std::string arguments = c.switches + port.switch_text;
      testing::CommandRun run = RunCommandTail(arguments);
      EXPECT_EQ(run.status, 0) << arguments;
      EXPECT_EQ(run.console, BannerBytes());
      ASSERT_EQ(ports.opened().size(), 1u) << arguments;
      const FakePorts::Opened& opened = ports.opened()[0];
      EXPECT_EQ(opened.port, port.opened) << arguments;
      const std::string& expected = IsSerial(port.opened) ? c.com
                                    : port.opened == PortId::kPrinterDevice
                                        ? c.printer_device
                                        : c.lpt;
      EXPECT_EQ(opened.bytes, expected) << arguments;
      // A command with a CR inside is still a single write, which the tests that fail at a given
      // write depend on.
      EXPECT_EQ(opened.writes.size(), 1u);
      EXPECT_TRUE(opened.closed);
      // The file number must be free again after the run, or the port would still count as open.
      EXPECT_EQ(FindFile(kPortFileNumber), nullptr);
    }
  }
}

// The order on the wire is reset, orientation, pitch, quality, paper source, form feed, test page,
// whatever the order typed. Switches that exclude each other overwrite one another, so the last
// one wins, and a repeated switch is sent once. A value on a switch that takes none is ignored, as
// in /FF:NOW. An empty command line still opens the printer device and sends nothing.
TEST(ApplyOptions, FixedOrderOverridesAndIgnoredValues) {
  struct Case {
    std::string arguments;
    std::string bytes;  // on the printer device
  } cases[] = {
      {"", ""},
      {"/LANDSCAPE /RESET",
       "\x1b"
       "E\r\n\x1b&l1O\r\n"},
      {"/TEST /FF /RESET",
       "\x1b"
       "E\r\n\f\r\n\x1bz\r\n"},
      {"/TEST /FF /FEED:ENVELOPE /LQ /CPI:20 /PORTRAIT /RESET",
       "\x1b"
       "E\r\n\x1b&l0O\r\n\x1b(s20H\b\r\r\n\x1b(s2Q\b\r\r\n"
       "\x1b&l3H\r\n\f\r\n\x1bz\r\n"},
      {"/DRAFT /LQ", "\x1b(s2Q\b\r\r\n"},
      {"/LQ /DRAFT", "\x1b(s1Q\b\r\r\n"},
      {"/PORTRAIT /LANDSCAPE", "\x1b&l1O\r\n"},
      {"/LANDSCAPE /PORTRAIT", "\x1b&l0O\r\n"},
      {"/CPI:10 /CPI:20", "\x1b(s20H\b\r\r\n"},
      {"/FEED:ENVELOPE /FEED:TRAY", "\x1b&l1H\r\n"},
      {"/RESET /RESET",
       "\x1b"
       "E\r\n"},
      {"/FF:NOW", "\f\r\n"},
      {"/reset:x /test:::",
       "\x1b"
       "E\r\n\x1bz\r\n"},
      {"/cpi:17 /feed:envelope", "\x1b(s16H\b\r\r\n\x1b&l3H\r\n"},
  };
  for (const Case& c : cases) {
    FakePorts ports;
    testing::CommandRun run = RunCommandTail(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments;
    ASSERT_EQ(ports.opened().size(), 1u);
    EXPECT_EQ(ports.opened()[0].port, PortId::kPrinterDevice);
    EXPECT_EQ(ports.opened()[0].bytes, c.bytes) << c.arguments;
    EXPECT_TRUE(ports.opened()[0].closed);
  }
}

// The port is opened after all switches are read, so /PORT works in any position, and a later
// accepted port replaces an earlier one.
TEST(ApplyOptions, LastAcceptedPortIsOpened) {
  struct Case {
    std::string arguments;
    PortId opened;
  } cases[] = {
      {"/PORT:COM1 /PORT:LPT2", PortId::kLpt2},
      {"/port:lpt2", PortId::kLpt2},
      {"/PORT:LPT1", PortId::kLpt1},
      {"/PORT:COM4 /FF", PortId::kCom4},
  };
  for (const Case& c : cases) {
    FakePorts ports;
    EXPECT_EQ(RunCommandTail(c.arguments).status, 0) << c.arguments;
    ASSERT_EQ(ports.opened().size(), 1u);
    EXPECT_EQ(ports.opened()[0].port, c.opened) << c.arguments;
  }
}

// Values are compared as text, not as numbers, so 010 and 17.0 are refused although they equal 10
// and 17. Only the first colon separates name and value: /CPI:10: has the value "10:", and
// /PORT:::: has ":::". A missing value and an empty one are treated alike, which leaves two blanks
// in "setting:  cpi".
TEST(ApplyOptions, RefusedValuesEndTheRunBeforeTheBanner) {
  struct Case {
    std::string arguments;
    int status;
    std::string error_line;
  } cases[] = {
      {"/CPI:010", 104, "Illegal CPI setting: 010 cpi"},
      {"/CPI:16", 104, "Illegal CPI setting: 16 cpi"},
      {"/CPI:17.0", 104, "Illegal CPI setting: 17.0 cpi"},
      {"/CPI:", 104, "Illegal CPI setting:  cpi"},
      {"/CPI", 104, "Illegal CPI setting:  cpi"},
      {"/CPI:10:", 104, "Illegal CPI setting: 10: cpi"},
      {"/FEED:", 105, "Illegal paper source: "},
      {"/FEED", 105, "Illegal paper source: "},
      {"/FEED:TRAYS", 105, "Illegal paper source: TRAYS"},
      {"/FEED:envelopes", 105, "Illegal paper source: ENVELOPES"},
      {"/PORT", 103, "Illegal port specified: "},
      {"/PORT:", 103, "Illegal port specified: "},
      {"/PORT:LPT2:X", 103, "Illegal port specified: LPT2:X"},
      {"/PORT:LPT2:", 103, "Illegal port specified: LPT2:"},
      {"/PORT:LPT4", 103, "Illegal port specified: LPT4"},
      {"/PORT:COM5", 103, "Illegal port specified: COM5"},
      {"/PORT:PRN", 103, "Illegal port specified: PRN"},
      {"/PORT:LPT2 /PORT:LPT9", 103, "Illegal port specified: LPT9"},
      // The first bad switch in command-line order is the one reported.
      {"/FEED:X /CPI:12 /PORT:Z", 105, "Illegal paper source: X"},
      {"/RESET /CPI:12 /FEED:X", 104, "Illegal CPI setting: 12 cpi"},
      {"/PORT:::: /CPI:12", 103, "Illegal port specified: :::"},
  };
  for (const Case& c : cases) {
    FakePorts ports;
    testing::CommandRun run = RunCommandTail(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.console, ReportBytes(c.error_line)) << c.arguments;
    EXPECT_TRUE(ports.opened().empty()) << c.arguments;
  }
}

// A switch list built by hand: values with leading blanks cannot come from
// the command line, but the interpreter still trims them as it should.
TEST(ApplyOptions, PortValueIsTrimmedAtBothEndsOthersOnlyAtTheEnd) {
  struct Case {
    const char* name;
    const char* value;
    int code;  // 0: accepted
    std::string detail;
  } cases[] = {
      {"PORT", "  LPT2", 0, "LPT2"},
      {"CPI", " 17", kErrorIllegalCpi, " 17 cpi"},
      {"FEED", " TRAY", kErrorIllegalPaperSource, " TRAY"},
      {" FF", "", 0, ""},  // a name with a leading blank is no switch
  };
  for (const Case& c : cases) {
    FakePorts ports;
    // ApplyOptions prints the banner itself once the values are accepted, so the console has to be
    // captured here as well.
    testing::InstalledCapture console;
    BoundedList<SwitchEntry> list(11);
    list.At(1).SwitchName = c.name;
    list.At(1).SwitchValue = c.value;
    // The detail outlives a row; without clearing, the last case would see the text of the refused
    // /FEED before it.
    ErrorDetail().clear();
    int code = 0;
    try {
      ApplyOptions(1, list);
    } catch (const Error& e) {
      code = e.code();
      // The driver's trap does not run here, so the files are closed by hand and nothing stays
      // open for the next row.
      CloseAllFiles();
    }
    EXPECT_EQ(code, c.code) << c.name << c.value;
    EXPECT_EQ(ErrorDetail(), c.detail);
    // Neither accepted row sends anything: PORT only chooses the port, and the name with the
    // leading blank matches no switch. ApplyOptions passes over such a name without an error.
    if (code == 0) {
      ASSERT_EQ(ports.opened().size(), 1u);
      EXPECT_EQ(ports.opened()[0].bytes, "");
    }
  }
}

// The eleven blank entries match no switch, but a count of 12 asks for an entry the list does not
// have. The error must come before the port is opened.
TEST(ApplyOptions, CountBeyondTheListRaisesSubscriptError) {
  FakePorts ports;
  testing::InstalledCapture console;
  BoundedList<SwitchEntry> list(11);
  try {
    ApplyOptions(12, list);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kErrorSubscriptOutOfRange);
  }
  EXPECT_TRUE(ports.opened().empty());
}

TEST(ApplyOptions, FailureAtTheNthWriteKeepsTheLinesBefore) {
  const std::string all =
      "/RESET /LANDSCAPE /CPI:17 /DRAFT /FEED:TRAY /FF /TEST";
  // The switches above are already typed in sending order, so entry i is write i + 1.
  const std::string lines[] = {
      "\x1b"
      "E\r\n",
      "\x1b&l1O\r\n",
      "\x1b(s16H\b\r\r\n",
      "\x1b(s1Q\b\r\r\n",
      "\x1b&l1H\r\n",
      "\f\r\n",
      "\x1bz\r\n"};
  // With the third write failing, two lines are sent, reset and landscape, and the loop below adds
  // up just those two.
  for (int failing = 1; failing <= 7; ++failing) {
    FakePorts ports;
    ports.fail_write_at = failing;
    ports.fail_write_code = kErrorOutOfPaper;
    testing::CommandRun run = RunCommandTail(all);
    EXPECT_EQ(run.status, kErrorOutOfPaper);
    EXPECT_EQ(
        run.console,
        BannerBytes() + ReportBytes("Printer error: offline or out of paper."));
    std::string sent;
    for (int i = 0; i < failing - 1; ++i) sent += lines[i];
    ASSERT_EQ(ports.opened().size(), 1u);
    EXPECT_EQ(ports.opened()[0].bytes, sent) << failing;
    EXPECT_TRUE(ports.opened()[0].closed);
  }
}

// The number of switches and their names are checked for the whole command line first, so /BOGUS
// is reported even after /?. Values are judged one by one until /? ends the run: "/? /CPI:12"
// shows the help, "/CPI:12 /?" ends with 104.
TEST(ShowHelp, EighteenLinesThenANormalEnd) {
  struct Case {
    std::string arguments;
    int status;
    std::string console;  // empty: the help screen
  } cases[] = {
      {"/?", 0, ""},
      {"/?:VALUE", 0, ""},
      {"/DRAFT /?", 0, ""},
      {"/? /CPI:12", 0, ""},
      {"/RESET /? /FEED:NONE /PORT:NOWHERE", 0, ""},
      {"/CPI:12 /?", 104, ReportBytes("Illegal CPI setting: 12 cpi")},
      {"/? /BOGUS", 101, ReportBytes("Unknown command switch: /BOGUS")},
      {"/BOGUS /?", 101, ReportBytes("Unknown command switch: /BOGUS")},
      {"/? /? /? /? /? /? /? /? /? /? /? /?", 9,
       ReportBytes("Unknown program error: # 9.")},
  };
  for (const Case& c : cases) {
    FakePorts ports;
    testing::CommandRun run = RunCommandTail(c.arguments, true);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    if (c.console.empty()) {
      // Printed where the cursor stands: no clear, even on a terminal.
      EXPECT_EQ(run.console, HelpScreenBytes()) << c.arguments;
    } else {
      // The run is on a terminal, so a report has the clear sequence before it, unlike the help
      // screen.
      EXPECT_EQ(run.console, std::string(CaptureConsole::kClear) + c.console);
    }
    EXPECT_TRUE(ports.opened().empty()) << c.arguments;
  }
}

}  // namespace
}  // namespace tev

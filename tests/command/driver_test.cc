// The driver in-process: the start-up check, the trap, the error report and
// the exit statuses.
#include "command/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "command/error_report.h"
#include "command/startup.h"
#include "platform/console/command_tail.h"
#include "platform/console/console.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/program_end.h"
#include "tests/support/command_run.h"
#include "tests/support/fake_dos.h"
#include "tests/support/fake_ports.h"
#include "utility/error_detail.h"

namespace tev {
namespace {

using testing::BannerBytes;
using testing::FakePorts;
using testing::ReportBytes;
using testing::RunCommandTail;

// Whole command lines run in-process against fake ports, a captured console and, for the version
// check, a scripted DOS. RunCommandTail passes the text through the driver and returns the exit
// status and the console bytes; FakePorts records what was opened, written and closed, and must
// exist before the run. A refused command line leaves a report alone and no opened port, while a
// port failure comes after the banner, so both are on the console. ErrorDetail is shared by all
// steps: whatever was stored there last is what the report appends to its message.
void AnswerVersion(testing::FakeDos& dos, int major, int minor) {
  dos.Expect(0x30, [=](dos::RegistersLong& r) {
    EXPECT_EQ(r.ax, 0x3000);
    r.ax = dos::Word(static_cast<std::uint8_t>(minor),
                     static_cast<std::uint8_t>(major));
  });
}

// The minor number counts hundredths: 1 and 1 read as 1.01, while 3 and 30 give 3.30, printed as
// 3.3 without the last zero. The rows 3.99 and 4.0 stand on the two sides of the limit.
TEST(Startup, RefusesDosOlderThanFour) {
  struct Case {
    int major, minor;
    const char* version_text;  // nullptr: accepted
  } cases[] = {
      {3, 30, "3.3"},  {3, 0, "3"},     {3, 31, "3.31"},  {2, 11, "2.11"},
      {3, 99, "3.99"}, {0, 0, "0"},     {1, 1, "1.01"},   {4, 0, nullptr},
      {4, 1, nullptr}, {5, 0, nullptr}, {10, 0, nullptr}, {20, 0, nullptr},
  };
  for (const Case& c : cases) {
    FakePorts ports;
    testing::FakeDos dos;
    AnswerVersion(dos, c.major, c.minor);
    testing::CommandRun run = RunCommandTail("/RESET");
    if (c.version_text == nullptr) {
      EXPECT_EQ(run.status, 0) << c.major << "." << c.minor;
      ASSERT_EQ(ports.opened().size(), 1u);
      // The letter E is a hexadecimal digit, so the escape needs a literal of its own; written
      // together, the two would be read as one longer escape.
      EXPECT_EQ(ports.opened()[0].bytes,
                "\x1b"
                "E\r\n");
    } else {
      EXPECT_EQ(run.status, kErrorDosTooOld);
      EXPECT_EQ(run.console,
                ReportBytes(std::string("DOS 4.0 or later needed, ") +
                            c.version_text + " not sufficient."));
      EXPECT_TRUE(ports.opened().empty());
    }
  }
}

// A float holds 3.3 only nearly, and rounding to seven digits hides the difference. The last row
// shows the rounding itself: 1.2345678 has eight digits and becomes 1.234568.
TEST(Startup, VersionTextHasAtMostSevenSignificantDigits) {
  struct Case {
    float version;
    const char* text;
  } cases[] = {
      {3.3f, "3.3"},
      {3.0f, "3"},
      {3.31f, "3.31"},
      {2.11f, "2.11"},
      {3.03f, "3.03"},
      {0.0f, "0"},
      {255.99f, "255.99"},
      {6.22f, "6.22"},
      {10.0f, "10"},
      {1.234567f, "1.234567"},
      {1.2345678f, "1.234568"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDosVersion(c.version), c.text) << c.text;
  }
}

// The detail is filled first so that its clearing can be seen. The table must have room for the
// whole count: with 11 switches and 10 places the check raises the subscript error.
TEST(Startup, LoadsTheSwitchTableInOrderAndClearsErrorDetail) {
  ErrorDetail() = "left over";
  BoundedList<std::string> table(11);
  CheckStartup(11, table);
  EXPECT_EQ(ErrorDetail(), "");
  const char* expected[] = {"/?",         "/DRAFT", "/LQ",   "/PORTRAIT",
                            "/LANDSCAPE", "/FF",    "/PORT", "/RESET",
                            "/CPI",       "/TEST",  "/FEED"};
  // The table counts from 1 and the C array from 0, hence the shift by one.
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(table.At(i), expected[i - 1]);

  BoundedList<std::string> too_small(10);
  try {
    CheckStartup(11, too_small);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kErrorSubscriptOutOfRange);
  }
}

// Switches are split at blanks, and several blanks count as one, but a tab stays part of the
// switch. Letters are raised to capitals before the report. Eleven switches fit; a twelfth ends
// with status 9, even when the names are unknown, so the count is enforced before the names are
// judged. Of several unknown names the last is reported: "/BOGUS HELLO" names HELLO.
TEST(Driver, ExitStatusAndReportPerOutcome) {
  struct Case {
    std::string arguments;
    int status;
    std::string error_line;  // empty: no report
  } cases[] = {
      {"", 0, ""},
      {"/RESET /TEST", 0, ""},
      {"/BOGUS", 101, "Unknown command switch: /BOGUS"},
      {"hello", 101, "Unknown command switch: HELLO"},
      {"/BOGUS HELLO", 101, "Unknown command switch: HELLO"},
      {"/", 101, "Unknown command switch: /"},
      {"/RESET  /TEST  /FF", 0, ""},
      {"/RESET\t/TEST", 101, "Unknown command switch: /RESET\t/TEST"},
      {"/FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF", 0, ""},
      {"/FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF", 9,
       "Unknown program error: # 9."},
      {"/X /X /X /X /X /X /X /X /X /X /X /X /X /X", 9,
       "Unknown program error: # 9."},
      {"/CPI:12", 104, "Illegal CPI setting: 12 cpi"},
      {"/FEED:X", 105, "Illegal paper source: X"},
      {"/PORT:LPT9", 103, "Illegal port specified: LPT9"},
      // An accepted port name stays in the detail until the next writer.
      {"/PORT:LPT2 /CPI:12", 104, "Illegal CPI setting: 12 cpi"},
      {"/PORT:LPT2 /PORT:LPT9", 103, "Illegal port specified: LPT9"},
  };
  for (const Case& c : cases) {
    FakePorts ports;
    testing::CommandRun run = RunCommandTail(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    if (c.error_line.empty()) {
      EXPECT_EQ(run.console, BannerBytes()) << c.arguments;
    } else {
      // The comparison is with the report alone, so it also proves that no banner was printed
      // before the refusal.
      EXPECT_EQ(run.console, ReportBytes(c.error_line)) << c.arguments;
      EXPECT_TRUE(ports.opened().empty()) << c.arguments;
    }
  }
}

// Messages that end in a blank expect the detail right behind them. Codes without a text of their
// own share one form that carries the number, so code 0 gives "# 0."
TEST(ErrorReport, MessageTable) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {25, "Printer error: offline or disconnected."},
      {57, "Printer error: offline or disconnected."},
      {27, "Printer error: offline or out of paper."},
      {68, "Device unavailable: "},
      {100, "DOS 4.0 or later needed, "},
      {101, "Unknown command switch: "},
      {102, "No command switches used."},
      {103, "Illegal port specified: "},
      {104, "Illegal CPI setting: "},
      {105, "Illegal paper source: "},
      {5, "Unknown program error: # 5."},
      {9, "Unknown program error: # 9."},
      {24, "Unknown program error: # 24."},
      {64, "Unknown program error: # 64."},
      {0, "Unknown program error: # 0."},
      {255, "Unknown program error: # 255."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorMessage(c.code), c.message);
}

// The report for `code` as ShowError prints it, and its exit status.
testing::CommandRun ShowErrorOn(int code, const std::string& detail,
                                bool terminal) {
  // ShowError takes only the code; the rest of its line comes from the shared detail, which
  // therefore has to be set before the call.
  return testing::RunCaptured(terminal, [&] {
    ErrorDetail() = detail;
    ShowError(code);
  });
}

TEST(ErrorReport, ClearsTheScreenOnlyOnATerminal) {
  testing::CommandRun run = ShowErrorOn(102, "", true);
  EXPECT_EQ(run.status, 102);
  EXPECT_EQ(run.console, std::string(CaptureConsole::kClear) +
                             ReportBytes("No command switches used."));
  run = ShowErrorOn(68, "", false);
  EXPECT_EQ(run.console, ReportBytes("Device unavailable: "));
}

// The limit is a line of 80 columns: 36 + 44 = 80 stays on one line, 36 + 45 = 81 does not. The
// detail then moves down whole and is not split at the edge.
TEST(ErrorReport, LongDetailStartsALineOfItsOwn) {
  // "TEV Error - " and the message fill 36 columns; 44 more still fit.
  const std::string fits(44, 'D');
  EXPECT_EQ(ShowErrorOn(101, fits, false).console,
            ReportBytes("Unknown command switch: " + fits));
  const std::string wide(45, 'D');
  EXPECT_EQ(ShowErrorOn(101, wide, false).console,
            ReportBytes("Unknown command switch: \r\n" + wide));

  // Through the driver a long name is also cut: of the slash and 150 letters, 128 characters
  // remain, which is the slash and 127 letters.
  FakePorts ports;
  const std::string name(150, 'Q');
  testing::CommandRun run = RunCommandTail("/" + name);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.console, ReportBytes("Unknown command switch: \r\n/" +
                                     std::string(127, 'Q')));
}

// The accepted port name is still in the detail when the port fails, so it follows the message
// with nothing between: "# 64." and "COM3" give "# 64.COM3". Without /PORT the detail is empty and
// the message stands alone.
TEST(ErrorReport, PortFailuresNameTheAcceptedPort) {
  struct Case {
    std::string arguments;
    int open_code;   // 0: the open succeeds
    int write_code;  // raised at the second write; 0: none
    std::string error_line;
  } cases[] = {
      {"/RESET /FF", 68, 0, "Device unavailable: "},
      {"/RESET /FF /PORT:LPT3", 68, 0, "Device unavailable: LPT3"},
      {"/RESET /FF /PORT:COM3", 64, 0, "Unknown program error: # 64.COM3"},
      {"/RESET /FF /PORT:LPT2", 0, 27,
       "Printer error: offline or out of paper.LPT2"},
      {"/RESET /FF /PORT:COM1", 0, 24, "Unknown program error: # 24.COM1"},
      {"/RESET /FF", 0, 25, "Printer error: offline or disconnected."},
      {"/RESET /FF", 0, 57, "Printer error: offline or disconnected."},
  };
  for (const Case& c : cases) {
    FakePorts ports;
    if (c.open_code != 0) ports.fail_open_code = c.open_code;
    // Each switch is one write, so failing at the second lets the /RESET line through and stops
    // /FF. A 0 means that no write fails.
    ports.fail_write_at = c.write_code != 0 ? 2 : 0;
    ports.fail_write_code = c.write_code;
    testing::CommandRun run = RunCommandTail(c.arguments);
    // A row sets at most one of the two codes, and that one must become the exit status.
    const int code = c.open_code != 0 ? c.open_code : c.write_code;
    EXPECT_EQ(run.status, code) << c.arguments;
    // Redirected, the banner stays ahead of the report.
    EXPECT_EQ(run.console, BannerBytes() + ReportBytes(c.error_line))
        << c.arguments;
    if (c.write_code != 0) {
      ASSERT_EQ(ports.opened().size(), 1u);
      // The line before the failing one stays sent; the port is closed.
      EXPECT_EQ(ports.opened()[0].writes.size(), 1u);
      EXPECT_EQ(ports.opened()[0].bytes.substr(0, 2),
                "\x1b"
                "E");
      EXPECT_TRUE(ports.opened()[0].closed);
    }
  }
}

// The clear sequence comes between banner and report, so a screen would show just the report,
// although the captured bytes still hold both.
TEST(ErrorReport, TerminalShowsOnlyTheReportAfterTheBanner) {
  FakePorts ports;
  ports.fail_write_at = 1;
  ports.fail_write_code = 27;
  testing::CommandRun run = RunCommandTail("/FF", true);
  EXPECT_EQ(run.status, 27);
  EXPECT_EQ(run.console,
            BannerBytes() + std::string(CaptureConsole::kClear) +
                ReportBytes("Printer error: offline or out of paper."));
}

// The data has already gone out when the close fails, so the bytes are complete, yet the run must
// still end with the error's status and a report.
TEST(ErrorReport, CloseFailureAfterANormalRunIsTrapped) {
  FakePorts ports;
  ports.fail_close_code = 24;
  testing::CommandRun run = RunCommandTail("/TEST /PORT:COM2");
  EXPECT_EQ(run.status, 24);
  EXPECT_EQ(run.console,
            BannerBytes() + ReportBytes("Unknown program error: # 24.COM2"));
  EXPECT_EQ(ports.opened()[0].bytes, "\x1bz\r");
}

// The second error replaces the first: the status is 24, not 27. The report's heading is missing
// because the port is closed before the report is printed, and the text of the second error
// appears instead.
TEST(ErrorReport, ErrorWhileReportingIsNotTrappedAgain) {
  // The write fails, then the report's own closing of the port fails.
  FakePorts ports;
  ports.fail_write_at = 1;
  ports.fail_write_code = 27;
  ports.fail_close_code = 24;
  testing::CommandRun run = RunCommandTail("/FF");
  EXPECT_EQ(run.status, 24);
  EXPECT_EQ(run.console.find("TEV Error - "), std::string::npos);
  EXPECT_NE(run.console.find("Device timeout"), std::string::npos);
}

// A console that refuses every write after the first `good_writes`.
class FailingConsole : public ConsoleOutput {
 public:
  explicit FailingConsole(int good_writes) : good_writes_(good_writes) {}
  void Write(std::string_view) override {
    // The count is compared before it is lowered: with 2, two writes pass and the third raises. It
    // then goes below zero, so later writes are refused as well.
    if (good_writes_-- <= 0) Raise(kErrorDeviceIo);
  }
  std::string_view ClearSequence() const override { return {}; }

 private:
  int good_writes_;
};

TEST(ErrorReport, ConsoleFailureInTheReportEndsUntrapped) {
  // With 0 the report fails at its first write, with 2 when part of it is already out; both must
  // end with the console's error and not with 101.
  for (int good_writes : {0, 2}) {
    FakePorts ports;
    FailingConsole console(good_writes);
    ScopedConsole installed(console);
    // RunCommandTail captures the console itself, so the tail is set by hand, with its closing CR,
    // and the driver is called directly.
    SetCommandTail("/BOGUS\r");
    // No expected status is negative, so a run that returns without ProgramEnd fails the check
    // below.
    int status = -1;
    try {
      RunDriver();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, kErrorDeviceIo) << good_writes;
  }
  // A banner that cannot be printed ends the run before the port opens.
  FakePorts ports;
  FailingConsole console(0);
  ScopedConsole installed(console);
  SetCommandTail("/FF\r");
  try {
    RunDriver();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kErrorDeviceIo);
  }
  EXPECT_TRUE(ports.opened().empty());
}

// An opener whose host call fails and leaves a note for standard error.
class HostFailingPorts : public PortOpener {
 public:
  // The object installs itself as the opener, so declaring one is enough to make the next open
  // fail.
  HostFailingPorts() : installed_(*this) {}
  std::unique_ptr<PortDevice> Open(PortId) override {
    RaiseHostFailure(kErrorDeviceUnavailable,
                     "tev: /dev/lp1: Permission denied");
  }

 private:
  ScopedPortOpener installed_;
};

// The report goes to the console and the host's note to standard error, where it gains a line end
// that the raised text does not have. The two are captured apart so that neither can hide in the
// other.
TEST(ErrorReport, HostNoteFollowsTheReportOnStandardError) {
  HostFailingPorts ports;
  ::testing::internal::CaptureStderr();
  testing::CommandRun run = RunCommandTail("/PORT:LPT2");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.status, kErrorDeviceUnavailable);
  EXPECT_EQ(run.console,
            BannerBytes() + ReportBytes("Device unavailable: LPT2"));
  EXPECT_EQ(err, "tev: /dev/lp1: Permission denied\n");

  // Without a host failure nothing goes to standard error.
  FakePorts fake;
  ::testing::internal::CaptureStderr();
  RunCommandTail("/BOGUS");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace tev

// Network printers against listeners of the test's own on loopback.
#include "platform/linux/ports/socket_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/port_table.h"
#include "platform/ports/port_location.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_cases.h"
#include "tests/support/port_testing.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/slow_line.h"
#include "tests/support/snmp_agent.h"

namespace tev {
namespace {

using testing::HostOpenCode;
using testing::LoopbackListener;
using testing::LoopbackPrinter;
using testing::RaisedCode;
using testing::ScopedEnv;
using testing::ScopedPortTimeouts;
using Behaviour = LoopbackPrinter::Behaviour;

std::string Pattern(std::size_t size) {
  std::string bytes;
  // The period of 253 shares no factor with a power of two, so a lost or repeated block shows in
  // the comparison: dropping 4096 bytes moves the sequence on by 4096 % 253 = 48 values.
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i % 253);
  return bytes;
}

// The port stays text, is 9100 when none is given, and may have at most five digits: "09100" comes
// out as "9100", while "009100" is refused although its value is in range. An IPv6 address needs
// its brackets, and the host is returned without them.
TEST(SocketLocation, ParsesHostAndPort) {
  const struct {
    std::string_view text;
    // An empty optional marks a text that must be refused as a whole.
    std::optional<std::pair<std::string, std::string>> parsed;
  } cases[] = {
      {"socket://printer", {{"printer", "9100"}}},
      {"socket://printer:9101", {{"printer", "9101"}}},
      {"socket://192.168.1.20", {{"192.168.1.20", "9100"}}},
      {"socket://192.168.1.20:515/", {{"192.168.1.20", "515"}}},
      {"socket://[::1]", {{"::1", "9100"}}},
      {"socket://[fe80::1]:9100", {{"fe80::1", "9100"}}},
      {"socket://printer:09100", {{"printer", "9100"}}},
      {"socket://", std::nullopt},
      {"socket://:9100", std::nullopt},
      {"socket://printer:", std::nullopt},
      {"socket://printer:0", std::nullopt},
      {"socket://printer:65536", std::nullopt},
      // Six digits, though the number would be a port.
      {"socket://printer:009100", std::nullopt},
      {"socket://printer:000080", std::nullopt},
      {"socket://printer:91x0", std::nullopt},
      {"socket://::1", std::nullopt},
      {"socket://[::1", std::nullopt},
      {"socket://[::1]x", std::nullopt},
      {"socket://user@printer", std::nullopt},
      {"socket://printer/queue", std::nullopt},
      {"file://printer", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<SocketLocation> parsed = ParseSocketLocation(c.text);
    // This has to be an ASSERT: if a text were parsed that should be refused, c.parsed would be
    // empty and the lines below would dereference it.
    ASSERT_EQ(parsed.has_value(), c.parsed.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->host, c.parsed->first) << c.text;
      EXPECT_EQ(parsed->port, c.parsed->second) << c.text;
    }
  }
}

// Without options the community is "public" and SNMP is on. One bad option refuses the whole
// location: an empty value, a blank in the name, an unknown key, a trailing & or a bare question
// mark. The snmp option takes "off" but not "on".
TEST(SocketLocation, TakesTheSnmpOptions) {
  const struct {
    std::string_view text;
    std::optional<std::pair<std::string, bool>> options;  // community, snmp
  } cases[] = {
      {"socket://printer", {{"public", true}}},
      {"socket://printer?community=office", {{"office", true}}},
      {"socket://printer:9101/?community=office", {{"office", true}}},
      {"socket://[::1]?snmp=off", {{"public", false}}},
      {"socket://printer?community=a&snmp=off", {{"a", false}}},
      {"socket://printer?", std::nullopt},
      {"socket://printer?community=", std::nullopt},
      {"socket://printer?community=a b", std::nullopt},
      {"socket://printer?snmp=on", std::nullopt},
      {"socket://printer?community=a&", std::nullopt},
      {"socket://printer?queue=1", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<SocketLocation> parsed = ParseSocketLocation(c.text);
    ASSERT_EQ(parsed.has_value(), c.options.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->host, c.text.find("::1") != std::string_view::npos
                                  ? "::1"
                                  : "printer")
          << c.text;
      EXPECT_EQ(parsed->community, c.options->first) << c.text;
      EXPECT_EQ(parsed->snmp, c.options->second) << c.text;
      EXPECT_FALSE(parsed->confirm) << c.text;
    }
  }
  // confirm=required is checked apart from the table, whose rows have no column for it and all
  // expect confirm to be false.
  std::optional<SocketLocation> confirmed =
      ParseSocketLocation("socket://printer?snmp=off&confirm=required");
  ASSERT_TRUE(confirmed);
  EXPECT_TRUE(confirmed->confirm);
  EXPECT_FALSE(confirmed->snmp);
}

TEST(SocketPort, EveryByteArrivesAndClosingWaitsForThePrinter) {
  // IPv4 goes first, because the skip for a machine without IPv6 leaves the whole test and would
  // otherwise drop the IPv4 check too.
  for (bool ipv6 : {false, true}) {
    SCOPED_TRACE(ipv6 ? "::1" : "127.0.0.1");
    // The pointer lets the listener be built inside the try block and still live through the run
    // below it.
    std::unique_ptr<LoopbackPrinter> printer;
    try {
      printer = std::make_unique<LoopbackPrinter>(Behaviour::kReadAll, ipv6);
    } catch (const std::exception&) {
      if (ipv6) GTEST_SKIP() << "no IPv6 loopback";
      throw;
    }
    ScopedEnv env("TEV_LPT2", printer->Location());
    const std::string bytes = Pattern(200000);
    std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kLpt2);
    // Two writes of unequal size, 7 and 199,993 bytes, show that nothing is lost or reordered
    // where one ends and the next begins.
    device->Write(bytes.substr(0, 7));
    device->Write(bytes.substr(7));
    device->Close();
    EXPECT_EQ(printer->Bytes(), bytes);
  }
}

TEST(SocketPort, HostNameIsResolved) {
  LoopbackPrinter printer(Behaviour::kReadAll);
  ScopedEnv env("TEV_COM1",
                "socket://localhost:" + std::to_string(printer.port()));
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kCom1);
  // The literal is split after the escape because E is a hexadecimal digit: written together,
  // "\x1bE" would be read as the single escape 0x1be, which does not fit in a char.
  device->Write(
      "\x1b"
      "E\r");
  device->Close();
  EXPECT_EQ(printer.Bytes(),
            "\x1b"
            "E\r");
}

TEST(SocketPort, SlowReaderStillGetsEveryByte) {
  LoopbackPrinter printer(Behaviour::kSlow);
  ScopedEnv env("TEV_LPT1", printer.Location());
  // 3 << 20 is 3,145,728 bytes, handed over in a single Write, so a partial send that was not
  // continued would leave the received text short.
  const std::string bytes = Pattern(3 << 20);
  std::unique_ptr<PortDevice> device =
      HostPortOpener().Open(PortId::kPrinterDevice);
  device->Write(bytes);
  device->Close();
  EXPECT_EQ(printer.Bytes(), bytes);
}

// A refusal is an answer, so the open fails as device unavailable and not as a time-out. The note
// repeats the location as it was set, followed by the system's reason.
TEST(SocketPort, RefusedConnectionIs68) {
  const std::string location =
      "socket://127.0.0.1:" + std::to_string(LoopbackPrinter::ClosedPort());
  ScopedEnv env("TEV_LPT1", location);
  EXPECT_EQ(HostOpenCode(PortId::kLpt1), kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(), "tev: " + location + ": Connection refused");
}

// The note tells a malformed address from an unknown option and from an empty one. Option names
// are case-sensitive, so SNMP=OFF is unknown and is quoted as written. The parser accepts
// [fe80::1] in the table further up, so a link-local address is refused on the way to opening, not
// by its syntax. FE9a::10 counts as link-local because the range is fe80::/10: 0xfe9a & 0xffc0 is
// 0xfe80.
TEST(SocketPort, MalformedLocationIs68AndSaysWhatIsWrong) {
  const std::string kTakes =
      "; socket:// takes community=NAME, snmp=off and confirm=required, "
      "joined by &";
  const struct {
    std::string location;
    std::string note;  // after "tev: LOCATION: "
  } cases[] = {
      {"socket://printer:port",
       "not a network printer address; write it as socket://HOST or "
       "socket://HOST:PORT"},
      {"socket://printer?SNMP=OFF", "an unknown option, SNMP=OFF" + kTakes},
      {"socket://printer?timeout=5", "an unknown option, timeout=5" + kTakes},
      {"socket://printer?snmp=off&", "an empty option" + kTakes},
      {"socket://[fe80::1]:9100",
       "a link-local address means nothing without its interface; write it "
       "with the interface, as in socket://[fe80::1%IFACE]"},
      {"socket://[FE9a::10]",
       "a link-local address means nothing without its interface; write it "
       "with the interface, as in socket://[FE9a::10%IFACE]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    ScopedEnv env("TEV_LPT3", c.location);
    EXPECT_EQ(HostOpenCode(PortId::kLpt3), kErrorDeviceUnavailable);
    EXPECT_EQ(HostNote(), "tev: " + c.location + ": " + c.note);
  }
}

// A printer that closes its side but never acknowledges the bytes (here
// they wait on a line that passes a byte a second) has not taken the job:
// at the close bound the run is a time-out that says how many bytes are
// still unacknowledged.
TEST(SocketPort, CloseWithoutAcknowledgementIsATimeout) {
  testing::SlowLine line(100, 1);
  LoopbackPrinter printer(Behaviour::kCloseAtOnce);
  // The note quotes the location with its options, so the full string is kept for the comparison.
  const std::string location = printer.Location() + "?snmp=off";
  ScopedEnv env("TEV_LPT1", location);
  ScopedPortTimeouts restore;
  // The note gives this bound as "2 s", while bounds that are not whole seconds, such as 300, are
  // given in milliseconds.
  PortTimeouts().close_wait_ms = 2000;
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kLpt1);
  device->Write(
      "\x1b"
      "E\r\n");
  // The printer has closed its side before the close bound starts, however
  // late a busy machine lets it run.
  EXPECT_EQ(printer.Bytes(), "");
  EXPECT_EQ(RaisedCode([&] { device->Close(); }), kErrorDeviceTimeout);
  EXPECT_EQ(HostNote(), "tev: " + location +
                            ": the printer closed the connection but did not "
                            "acknowledge 4 of the 4 bytes sent within 2 s");
}

TEST(SocketPort, PrinterThatNeverAnswersIsATimeout) {
  LoopbackPrinter printer(Behaviour::kNeverAccept);
  ScopedEnv env("TEV_LPT1", printer.Location());
  ScopedPortTimeouts restore;
  // Here the connection itself is never completed, so the connect bound applies and the time-out
  // comes from the open, before there is a device to write to.
  PortTimeouts().connect_ms = 300;
  EXPECT_EQ(HostOpenCode(PortId::kPrinterDevice), kErrorDeviceTimeout);
  EXPECT_EQ(HostNote(),
            "tev: " + printer.Location() + ": no answer within 300 ms");
}

// The expected code goes with the name the port was opened under, although the network failure is
// the same for each case.
TEST(SocketPort, ResetMidRunIs57OnThePrinterDevice68OnLptN) {
  for (const testing::RefusedWriteCase& c : testing::RefusedWriteCases()) {
    SCOPED_TRACE(std::string(PortNameText(c.port)));
    LoopbackPrinter printer(Behaviour::kReset);
    ScopedEnv env(std::string(PortVariable(c.port)), printer.Location());
    std::unique_ptr<PortDevice> device = HostPortOpener().Open(c.port);
    device->Write(
        "\x1b"
        "E\r\n");
    printer.Bytes();  // the printer has reset the connection
    // The reset shows at a write or, at the latest, at the closing.
    int code = 0;
    // A write can still succeed after the reset, because the kernel may take the bytes before the
    // error is reported. The loop therefore tries up to 50 times, 2 ms apart, and stops at the
    // first non-zero code; RaisedCode gives 0 when nothing was raised.
    for (int i = 0; i < 50 && code == 0; ++i) {
      code = RaisedCode([&] {
        device->Write(
            "\x1b"
            "E\r\n");
      });
      SleepMs(2);
    }
    // Close is tried only if no write failed, so that its result cannot replace the code already
    // found.
    if (code == 0) code = RaisedCode([&] { device->Close(); });
    EXPECT_EQ(code, c.code);
  }
}

TEST(SocketPort, PrinterThatNeverClosesItsSideIsATimeout) {
  LoopbackPrinter printer(Behaviour::kKeepOpen);
  ScopedEnv env("TEV_LPT2", printer.Location());
  ScopedPortTimeouts restore;
  PortTimeouts().close_wait_ms = 300;
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kLpt2);
  device->Write("\x0c\r\n");
  EXPECT_EQ(RaisedCode([&] { device->Close(); }), kErrorDeviceTimeout);
  // The time-out concerns the missing close alone: all three bytes did reach the printer.
  EXPECT_EQ(printer.Bytes(), "\x0c\r\n");
}

// On a terminal, a printer that is slow to take the connection and one that
// does not close its side are each said once the wait lasts.
TEST(SocketPort, SlowConnectionAndCloseAreSaidOnATerminal) {
  ScopedPortTimeouts restore;
  // The notice delay has to lie below both 300 ms bounds, or the waits would end before anything
  // was said.
  PortTimeouts().wait_notice_ms = 100;
  PortTimeouts().connect_ms = 300;
  PortTimeouts().close_wait_ms = 300;
  LoopbackPrinter silent(Behaviour::kNeverAccept);
  LoopbackPrinter open(Behaviour::kKeepOpen);
  testing::TerminalStandardError terminal;
  {
    ScopedEnv env("TEV_LPT1", silent.Location() + "?snmp=off");
    EXPECT_EQ(HostOpenCode(PortId::kPrinterDevice), kErrorDeviceTimeout);
  }
  ScopedEnv env("TEV_LPT2", open.Location() + "?snmp=off");
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kLpt2);
  device->Write("\x0c\r\n");
  EXPECT_EQ(RaisedCode([&] { device->Close(); }), kErrorDeviceTimeout);
  // The whole text is compared, so a notice said twice, or any further line on the terminal, would
  // fail the test.
  EXPECT_EQ(terminal.Take(),
            "tev: " + silent.Location() +
                "?snmp=off has not taken the connection; waiting up to 300 "
                "ms\n"
                "tev: " +
                open.Location() +
                "?snmp=off has not closed the connection; waiting up to 300 "
                "ms\n");
}

// A listener with room in its backlog: the kernel completes the connection
// and takes the bytes, but nothing ever reads them or answers.
TEST(SocketPort, ListenerThatNeverAcceptsIsATimeoutAtTheClose) {
  LoopbackListener listener(8);
  ScopedEnv env("TEV_LPT1",
                "socket://127.0.0.1:" + std::to_string(listener.port()));
  ScopedPortTimeouts restore;
  // Only the close bound is shortened: Open and Write succeed on the kernel's word alone, and the
  // missing answer first shows in Close.
  PortTimeouts().close_wait_ms = 300;
  std::unique_ptr<PortDevice> device =
      HostPortOpener().Open(PortId::kPrinterDevice);
  device->Write(
      "\x1b"
      "E\r\n");
  EXPECT_EQ(RaisedCode([&] { device->Close(); }), kErrorDeviceTimeout);
}

// A printer that reports printing for longer than tev follows it: the job
// was taken, so the run ends well, with a word that it was not seen through.
TEST(SocketPort, PrinterStillPrintingAtTheBoundIsLeftWithAWarning) {
  testing::SnmpPrinterValues printing;
  printing.printer_status = 4;
  // The location below has no snmp=off, so the run asks this agent for the printer's state, and
  // status 4 reads as still printing.
  testing::SnmpAgent agent(printing);
  LoopbackPrinter printer(Behaviour::kReadAll);
  ScopedEnv env("TEV_LPT1", printer.Location());
  ScopedPortTimeouts restore;
  PortTimeouts().printer_follow_ms = 1200;
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kLpt1);
  device->Write("\x0c\r\n");
  ::testing::internal::CaptureStderr();
  // Close is called without RaisedCode because it must not raise: running out the follow bound
  // gives a warning, not an error.
  device->Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tev: " + printer.Location() +
                ": the printer still reports printing after 1200 ms; its "
                "state is not followed further\n");
  EXPECT_EQ(printer.Bytes(), "\x0c\r\n");

  // On a terminal, the follow-up is said once it lasts.
  PortTimeouts().wait_notice_ms = 300;
  LoopbackPrinter again(Behaviour::kReadAll);
  ScopedEnv again_env("TEV_LPT1", again.Location());
  testing::TerminalStandardError terminal;
  device = HostPortOpener().Open(PortId::kLpt1);
  device->Write("\x0c\r\n");
  device->Close();
  // Both lines are expected in this order: the notice once 300 ms have passed, then the warning at
  // 1200 ms. The first half expected the warning alone, as its standard error was captured and not
  // a terminal.
  EXPECT_EQ(terminal.Take(),
            "tev: " + again.Location() +
                " reports that it is printing; waiting up to 1200 ms\n"
                "tev: " +
                again.Location() +
                ": the printer still reports printing after 1200 ms; its "
                "state is not followed further\n");
}

}  // namespace
}  // namespace tev

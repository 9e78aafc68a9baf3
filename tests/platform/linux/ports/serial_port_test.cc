// Serial ports on a pseudo-terminal: line settings, exact bytes, failures.
#include "platform/linux/ports/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <functional>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/port_table.h"
#include "tests/support/fake_device_controls.h"
#include "tests/support/port_testing.h"
#include "tests/support/pseudo_terminal.h"

namespace tev {
namespace {

using testing::FakeDeviceControls;
using testing::PseudoTerminal;
using testing::RaisedCode;
using testing::ScopedEnv;
using testing::ScopedPortTimeouts;

TEST(SerialPort, EveryComPortGetsTheLineSettingsAndExactBytes) {
  for (PortId port :
       {PortId::kCom1, PortId::kCom2, PortId::kCom3, PortId::kCom4}) {
    SCOPED_TRACE(std::string(PortNameText(port)));
    PseudoTerminal terminal;
    ScopedEnv env(std::string(PortVariable(port)), terminal.slave_path());
    std::unique_ptr<PortDevice> device = HostPortOpener().Open(port);

    // The settings are the slave side's own; the master keeps its own.
    int slave = open(terminal.slave_path().c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios line;
    ASSERT_EQ(tcgetattr(slave, &line), 0);
    close(slave);
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B300));
    EXPECT_EQ(cfgetispeed(&line), static_cast<speed_t>(B300));
    // A pseudo-terminal always keeps 8 data bits without parity, so the
    // frame is checked on SetSerialLine below.
    EXPECT_FALSE(line.c_cflag & CSTOPB);
    EXPECT_FALSE(line.c_oflag & OPOST);
    EXPECT_FALSE(line.c_cflag & CRTSCTS);

    // Output is raw: CR stays CR, LF is not turned into CR LF.
    const std::string bytes = "\x1b(s16H\b\r\r\x0c\r\n\x7f";
    device->Write(bytes);
    device->Close();
    EXPECT_EQ(terminal.ReadAll(2000), bytes);
  }
}

TEST(SerialPort, OneTerminalOpenedByRunAfterRunBehavesAsTheFirstTime) {
  // A printer bridged through a long-lived pseudo-terminal: every run finds
  // the line as the run before left it.
  PseudoTerminal terminal;
  ScopedEnv env("TEV_COM1", terminal.slave_path());
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TakeHostNote();
    std::unique_ptr<PortDevice> device;
    ASSERT_EQ(
        RaisedCode([&] { device = HostPortOpener().Open(PortId::kCom1); }), 0)
        << HostNote();
    device->Write("\x1b(s2Q\r");
    device->Close();
    EXPECT_EQ(terminal.ReadAll(2000), "\x1b(s2Q\r");
  }
}

TEST(SerialPort, LineWithModemLinesThatKeepsItsOwnFrameIs68) {
  // The second opening finds the line as the first left it, with 8 data bits
  // and no parity; on a line with modem lines that frame would reach a
  // printer that expects 7E1, so it is refused rather than taken.
  PseudoTerminal terminal;
  ScopedEnv env("TEV_COM1", terminal.slave_path());
  HostPortOpener().Open(PortId::kCom1)->Close();
  FakeDeviceControls controls;
  controls.modem_lines = [](int) {
    return ControlReading{TIOCM_DSR | TIOCM_CTS, 0};
  };
  TakeHostNote();
  EXPECT_EQ(RaisedCode([] { HostPortOpener().Open(PortId::kCom1); }),
            kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(), "tev: " + terminal.slave_path() +
                            ": Invalid argument; the line cannot be set to 7 "
                            "data bits, even parity");
  EXPECT_EQ(terminal.ReadAll(500), "");
}

TEST(SerialPort, LineIs300BaudEvenParity7DataBits1StopBit) {
  termios line{};
  line.c_cflag = CS8 | CSTOPB | PARODD | CRTSCTS;
  line.c_oflag = OPOST | ONLCR;
  line.c_lflag = ICANON | ECHO;
  SetSerialLine(line);
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B300));
  EXPECT_EQ(cfgetispeed(&line), static_cast<speed_t>(B300));
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_TRUE(line.c_cflag & PARENB);
  EXPECT_FALSE(line.c_cflag & PARODD);
  EXPECT_FALSE(line.c_cflag & CSTOPB);
  EXPECT_FALSE(line.c_cflag & CRTSCTS);
  EXPECT_TRUE(line.c_cflag & CLOCAL);
  EXPECT_FALSE(line.c_oflag & OPOST);
  EXPECT_FALSE(line.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(line.c_iflag & (IXON | IXOFF));
}

TEST(SerialPort, LineThatGoesAwayIs57) {
  PseudoTerminal terminal;
  ScopedEnv env("TEV_COM2", terminal.slave_path());
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kCom2);
  device->Write(
      "\x1b"
      "E\r");
  terminal.CloseMaster();
  TakeHostNote();
  EXPECT_EQ(RaisedCode([&] {
              device->Write(
                  "\x1b"
                  "E\r");
            }),
            kErrorDeviceIo);
  EXPECT_EQ(HostNote(),
            "tev: " + terminal.slave_path() + ": Input/output error");
  EXPECT_EQ(RaisedCode([&] { device->Close(); }), 0);
}

TEST(SerialPort, LineThatTakesNothingIsATimeout) {
  PseudoTerminal terminal;
  ScopedEnv env("TEV_COM1", terminal.slave_path());
  ScopedPortTimeouts restore;
  PortTimeouts().stall_ms = 200;
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kCom1);
  // Nobody reads the master side, so the line fills up and stops.
  EXPECT_EQ(RaisedCode([&] { device->Write(std::string(1 << 20, 'x')); }),
            kErrorDeviceTimeout);
}

TEST(SerialPort, TerminalOnAnLptPortIsWrittenAsItIs) {
  // Only COM ports get serial settings; a terminal named as LPT2 keeps its
  // speed, frame and input settings, and only its output processing (which
  // would turn LF into CR LF) is turned off for the run. Closed, or dropped
  // after a failure, the port gives the terminal its own settings back.
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "dropped");
    PseudoTerminal terminal;
    int slave = open(terminal.slave_path().c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_oflag & OPOST);
    ScopedEnv env("TEV_LPT2", terminal.slave_path());
    std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kLpt2);
    termios during;
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before));
    EXPECT_EQ(during.c_cflag, before.c_cflag);
    EXPECT_EQ(during.c_lflag, before.c_lflag);
    EXPECT_EQ(during.c_iflag, before.c_iflag);
    EXPECT_EQ(during.c_oflag, before.c_oflag & ~OPOST);
    device->Write("AB\r\n\n");
    if (closed) device->Close();
    device.reset();
    EXPECT_EQ(terminal.ReadUntil("AB\r\n\n", 2000), "AB\r\n\n");
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    close(slave);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
  }
}

// The handshake lines as a printer would raise them, played by the fake
// controls on a pseudo-terminal that carries the bytes.
TEST(SerialPort, HandshakeLinesDecideWhenEachByteGoes) {
  constexpr int kUp = TIOCM_DSR | TIOCM_CTS;
  struct Case {
    const char* name;
    // The lines at a reading, given the bytes already on the line.
    std::function<int(int reading, int bytes_sent)> lines;
    int open_code;
    int write_code;
    std::string on_line;
    std::string note;
  };
  const Case cases[] = {
      {"up from the start", [](int, int) { return kUp; }, 0, 0, "ABCDEF", ""},
      {"DSR late after opening",
       [](int reading, int) { return reading < 10 ? TIOCM_CTS : kUp; }, 0, 0,
       "ABCDEF", ""},
      {"DSR never", [](int, int) { return TIOCM_CTS; }, kErrorDeviceTimeout, 0,
       "", "no DSR within 1 s; is the printer on and cabled?"},
      {"CTS late before every byte",
       [](int reading, int) { return reading % 4 == 3 ? kUp : TIOCM_DSR; }, 0,
       0, "ABCDEF", ""},
      {"CTS drops after three bytes",
       [](int, int sent) { return sent < 3 ? kUp : TIOCM_DSR; }, 0,
       kErrorDeviceTimeout, "ABC", "no CTS and DSR within 500 ms"},
      {"DSR drops after three bytes",
       [](int, int sent) { return sent < 3 ? kUp : TIOCM_CTS; }, 0,
       kErrorDeviceTimeout, "ABC", "no CTS and DSR within 500 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal;
    ScopedEnv env("TEV_COM1", terminal.slave_path());
    ScopedPortTimeouts restore;
    PortTimeouts().dsr_open_ms = 1000;
    PortTimeouts().byte_handshake_ms = 500;
    FakeDeviceControls controls;
    // Every byte is drained before the next one is looked at.
    controls.modem_lines = [&](int reading) {
      return ControlReading{c.lines(reading, controls.drains), 0};
    };
    TakeHostNote();
    std::unique_ptr<PortDevice> device;
    EXPECT_EQ(
        RaisedCode([&] { device = HostPortOpener().Open(PortId::kCom1); }),
        c.open_code);
    EXPECT_EQ(controls.raised_lines, std::vector<int>{TIOCM_DTR | TIOCM_RTS});
    if (device) {
      EXPECT_EQ(RaisedCode([&] { device->Write("ABCDEF"); }), c.write_code);
      EXPECT_EQ(RaisedCode([&] { device->Close(); }), 0);
    }
    EXPECT_EQ(terminal.ReadAll(2000), c.on_line);
    EXPECT_EQ(
        HostNote(),
        c.note.empty() ? "" : "tev: " + terminal.slave_path() + ": " + c.note);
  }
}

TEST(SerialPort, ClosingSendsWhatIsQueuedFirst) {
  ScopedPortTimeouts restore;
  PortTimeouts().stall_ms = 300;
  for (bool queue_sticks : {false, true}) {
    SCOPED_TRACE(queue_sticks ? "queue sticks" : "queue empties");
    // A fresh line each time: the fake gives it modem lines, and a line
    // with modem lines must take the frame it is set to.
    PseudoTerminal terminal;
    ScopedEnv env("TEV_COM2", terminal.slave_path());
    FakeDeviceControls controls;
    controls.modem_lines = [](int) {
      return ControlReading{TIOCM_DSR | TIOCM_CTS, 0};
    };
    bool closing = false;
    int left = 3;
    // Each write leaves the queue empty; at closing three bytes are still
    // queued, and they go out one a reading unless the line is stuck.
    controls.queued_output = [&](int) {
      if (!closing) return ControlReading{0, 0};
      return ControlReading{queue_sticks ? 3 : left--, 0};
    };
    std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kCom2);
    device->Write(
        "\x1b"
        "E\r");
    const int drains_before = controls.drains;
    closing = true;
    TakeHostNote();
    EXPECT_EQ(RaisedCode([&] { device->Close(); }),
              queue_sticks ? kErrorDeviceTimeout : 0);
    EXPECT_EQ(HostNote(), queue_sticks ? "tev: " + terminal.slave_path() +
                                             ": no byte sent for 300 ms"
                                       : "");
    // The driver's own drain comes last, once the queue has emptied.
    EXPECT_EQ(controls.drains, drains_before + (queue_sticks ? 0 : 1));
    EXPECT_EQ(terminal.ReadAll(2000),
              "\x1b"
              "E\r");
  }
}

}  // namespace
}  // namespace tev

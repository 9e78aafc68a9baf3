// Printer devices whose status lines are played by the fake controls: a
// write that stalls or fails is judged by what the printer says.
#include "platform/linux/ports/parallel_port.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_ports.h"
#include "tests/support/child_run.h"
#include "tests/support/fake_device_controls.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/port_cases.h"
#include "tests/support/port_testing.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::ControlScript;
using testing::Fails;
using testing::FakeDeviceControls;
using testing::FifoReader;
using testing::RaisedCode;
using testing::ScopedPortTimeouts;
using testing::Steps;
using testing::TempDir;
using std::string_literals::operator""s;

// Status bytes as the printer drivers give them: 20h paper out, 10h
// selected, 08h no error.
constexpr int kReady = 0x18;
constexpr int kPaperOut = 0x38;
constexpr int kError = 0x10;
constexpr int kOffLine = 0x08;

// A printer on a FIFO: its driver is the fake, its paper the read side.
struct FifoPrinter {
  TempDir dir;
  std::string path = dir.File("lp0");
  FifoPrinter() { mkfifo(path.c_str(), 0600); }
  std::unique_ptr<PortDevice> Open(PortId port = PortId::kPrinterDevice) {
    return OpenParallelDevice(
        UniqueFd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)), port,
        path);
  }
};

// Reads nothing for each pause in turn, then one pipe's worth; after the
// last pause, everything until the writer closes, or with `read_rest`
// false nothing more.
class SlowReader {
 public:
  SlowReader(const std::string& path, std::vector<int> pauses_ms,
             bool read_rest = true)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
        thread_([this, pauses_ms, read_rest] { Run(pauses_ms, read_rest); }) {}
  ~SlowReader() {
    thread_.join();
    close(fd_);
  }
  std::string Bytes() {
    thread_.join();
    thread_ = std::thread([] {});
    return bytes_;
  }
  bool took_any() const { return took_any_; }

 private:
  // One read; false once the writer has closed.
  bool TakeSome() {
    char buffer[65536];
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      bytes_.append(buffer, static_cast<std::size_t>(got));
      took_any_ = true;
    }
    return got != 0;
  }
  void Run(const std::vector<int>& pauses_ms, bool read_rest) {
    for (int pause_ms : pauses_ms) {
      SleepMs(pause_ms);
      TakeSome();
    }
    if (!read_rest) return;
    const long long deadline = MonotonicMs() + 20000;
    while (MonotonicMs() < deadline) {
      pollfd ready = {fd_, POLLIN, 0};
      poll(&ready, 1, 10);
      if (!TakeSome()) return;
    }
  }

  int fd_;
  std::string bytes_;
  std::atomic<bool> took_any_ = false;
  std::thread thread_;
};

// Short waits, so that a run that ignored the status would end with the
// stall bound's 24 well after a status-judged one.
void ShortenPrinterWaits() {
  PortTimeouts().stall_ms = 2500;
  PortTimeouts().status_after_ms = 100;
  PortTimeouts().status_every_ms = 50;
  PortTimeouts().fault_hold_ms = 200;
  PortTimeouts().off_line_hold_ms = 800;
}

TEST(ParallelPort, PrinterThatTakesNothingIsJudgedByItsStatus) {
  struct Case {
    const char* name;
    ControlScript status;
    int code;
    std::string note;
  } cases[] = {
      {"paper out", Steps({{kPaperOut}}), kErrorOutOfPaper, "out of paper"},
      {"error", Steps({{kError}}), kErrorDeviceFault, "printer error"},
      {"off line", Steps({{kOffLine}}), kErrorDeviceTimeout, "off line"},
      {"runs out of paper while stalled", Steps({{kReady, 3}, {kPaperOut}}),
       kErrorOutOfPaper, "out of paper"},
      {"ready", Steps({{kReady}}), kErrorDeviceTimeout,
       "no byte taken for 2500 ms"},
      {"status unreadable", Fails(EIO), kErrorDeviceTimeout,
       "no byte taken for 2500 ms"},
      {"unplugged", Fails(ENODEV), kErrorDeviceUnavailable, "No such device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedPortTimeouts restore;
    ShortenPrinterWaits();
    FakeDeviceControls controls;
    controls.printer_status = c.status;
    FifoPrinter printer;
    FifoReader paper(printer.path, /*read=*/false);
    std::unique_ptr<PortDevice> device = printer.Open();
    TakeHostNote();
    EXPECT_EQ(RaisedCode([&] { device->Write(std::string(1 << 20, 'x')); }),
              c.code);
    EXPECT_EQ(HostNote(), "tev: " + printer.path + ": " + c.note);
    EXPECT_GT(controls.status_readings, 0);
    EXPECT_EQ(RaisedCode([&] { device->Close(); }), 0);
  }
}

TEST(ParallelPort, SlowPrinterThatTakesEveryByteEndsWell) {
  struct Case {
    const char* name;
    ControlScript status;
    std::vector<int> pauses_ms;
  } cases[] = {
      // Longer than any hold: a ready printer may take its time.
      {"ready", Steps({{kReady}}), {1500}},
      // A USB printer whose SELECTED line does not come through: once it
      // has taken bytes while saying off line, that is not believed.
      {"selected line lost", Steps({{kOffLine}}), {200, 1500}},
      // Each pause is shorter than the stall bound, together they are
      // longer: the bound counts from the last byte taken.
      {"pauses that add up past the bound", Steps({{kReady}}), {900, 900, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedPortTimeouts restore;
    ShortenPrinterWaits();
    FakeDeviceControls controls;
    controls.printer_status = c.status;
    FifoPrinter printer;
    SlowReader paper(printer.path, c.pauses_ms);
    std::unique_ptr<PortDevice> device = printer.Open();
    const std::string bytes(200000, 'p');
    TakeHostNote();
    EXPECT_EQ(RaisedCode([&] {
                device->Write(bytes);
                device->Close();
              }),
              0)
        << HostNote();
    device.reset();
    EXPECT_GT(controls.status_readings, 0);
    EXPECT_TRUE(paper.Bytes() == bytes) << paper.Bytes().size() << " bytes";
  }
}

// The status is read again soon after the printer took bytes, however
// long the stall before was: a printer that runs out of paper after a long
// stall ends the run with its fault, not with the stall bound's 24.
TEST(ParallelPort, PrinterThatRunsOutOfPaperAfterALongStallIsJudgedOnTime) {
  ScopedPortTimeouts restore;
  ShortenPrinterWaits();
  PortTimeouts().fault_hold_ms = 600;
  FakeDeviceControls controls;
  FifoPrinter printer;
  // Ready through a stall of 2 s, then one pipe's worth taken, then no
  // more: out of paper.
  SlowReader paper(printer.path, {2000}, /*read_rest=*/false);
  controls.printer_status = [&](int) {
    return ControlReading{paper.took_any() ? kPaperOut : kReady, 0};
  };
  std::unique_ptr<PortDevice> device = printer.Open();
  TakeHostNote();
  EXPECT_EQ(RaisedCode([&] { device->Write(std::string(1 << 20, 'x')); }),
            kErrorOutOfPaper);
  EXPECT_EQ(HostNote(), "tev: " + printer.path + ": out of paper");
}

// A USB printer being unplugged: its status calls fail with EIO for a
// moment before the driver knows the device has gone.
ControlScript EioThenGone() {
  return [](int reading) {
    return ControlReading{0, reading < 3 ? EIO : ENODEV};
  };
}

TEST(ParallelPort, RefusedWriteIsJudgedByTheStatus) {
  struct Case {
    PortId port;
    ControlScript status;
    int code;
    std::string note;
  };
  std::vector<Case> cases = {
      {PortId::kLpt1, Steps({{kPaperOut}}), kErrorOutOfPaper, "out of paper"},
      {PortId::kPrinterDevice, Steps({{kOffLine}}), kErrorDeviceTimeout,
       "off line"},
      {PortId::kPrinterDevice, Fails(EIO), kErrorDeviceIo,
       "No space left on device"},
      // The device has gone, whatever the write said.
      {PortId::kPrinterDevice, Fails(ENODEV), kErrorDeviceUnavailable,
       "No such device"},
      {PortId::kPrinterDevice, EioThenGone(), kErrorDeviceUnavailable,
       "No such device"},
  };
  // A ready printer that takes no byte: the channel's refused write.
  for (const testing::RefusedWriteCase& c : testing::RefusedWriteCases()) {
    cases.push_back(
        {c.port, Steps({{kReady}}), c.code, "No space left on device"});
  }
  for (const Case& c : cases) {
    FakeDeviceControls controls;
    controls.printer_status = c.status;
    // /dev/full refuses every write.
    std::unique_ptr<PortDevice> device = OpenParallelDevice(
        UniqueFd(open("/dev/full", O_WRONLY | O_NONBLOCK | O_CLOEXEC)), c.port,
        "/dev/full");
    TakeHostNote();
    EXPECT_EQ(RaisedCode([&] {
                device->Write(
                    "\x1b"
                    "E\r\n");
              }),
              c.code)
        << c.note;
    EXPECT_EQ(HostNote(), "tev: /dev/full: " + c.note);
  }
}

// Writes that fail as a driver fails them when its device has gone: the
// code is 68 whatever the port (on the printer device a refused write is
// 57), and the note names the device that has gone, also when the write
// itself said only EIO on the way. Each case runs in a child, whose writes
// to the device are made to fail.
TEST(ParallelPort, WriteToADeviceThatHasGoneIs68) {
  struct Case {
    const char* name;
    bool printer_driver;
    int write_err;
    ControlScript status;
    std::string note;
  } cases[] = {
      {"ENXIO from the printer driver", true, ENXIO, Steps({{kReady}}),
       "No such device or address"},
      {"ENODEV from the printer driver", true, ENODEV, Steps({{kReady}}),
       "No such device"},
      {"ENXIO while the status still reads out of paper", true, ENXIO,
       Steps({{kPaperOut}}), "No such device or address"},
      {"ENXIO from another device", false, ENXIO, nullptr,
       "No such device or address"},
      {"EIO while the USB printer goes", true, EIO, EioThenGone(),
       "No such device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string result = testing::RunInChild([&] {
      FakeDeviceControls controls;
      controls.printer_status = c.status;
      UniqueFd fd(open("/dev/null", O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (!testing::FailWritesTo(fd.get(), c.write_err)) {
        return std::string("no write filter");
      }
      std::unique_ptr<PortDevice> device =
          c.printer_driver
              ? OpenParallelDevice(std::move(fd), PortId::kPrinterDevice,
                                   "/dev/null")
              : std::make_unique<FdPortDevice>(
                    std::move(fd), PortId::kPrinterDevice, "/dev/null");
      TakeHostNote();
      const int code = RaisedCode([&] {
        device->Write(
            "\x1b"
            "E\r\n");
      });
      return std::to_string(code) + " " + HostNote();
    });
    EXPECT_EQ(result, "68 tev: /dev/null: " + c.note);
  }
  // A printer that hung up (here a terminal whose other side has closed)
  // has gone, though its write failed with EIO.
  testing::PseudoTerminal terminal;
  FakeDeviceControls controls;
  controls.printer_status = Steps({{kReady}});
  std::unique_ptr<PortDevice> device = OpenParallelDevice(
      UniqueFd(open(terminal.slave_path().c_str(),
                    O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)),
      PortId::kPrinterDevice, terminal.slave_path());
  terminal.CloseMaster();
  TakeHostNote();
  EXPECT_EQ(RaisedCode([&] {
              device->Write(
                  "\x1b"
                  "E\r\n");
            }),
            kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(), "tev: " + terminal.slave_path() + ": No such device");
}

TEST(ParallelPort, PrinterGoneWhenTheRunEndsIsNoSuccess) {
  struct Case {
    const char* name;
    ControlScript status;
    int code;
    std::string note;
  } cases[] = {
      {"ready", Steps({{kReady}}), 0, ""},
      {"no status lines", Fails(ENOTTY), 0, ""},
      {"status unreadable", Fails(EIO), 0, ""},
      {"unplugged", EioThenGone(), kErrorDeviceUnavailable, "No such device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDeviceControls controls;
    controls.printer_status = c.status;
    FifoPrinter printer;
    FifoReader paper(printer.path);
    std::unique_ptr<PortDevice> device = printer.Open();
    TakeHostNote();
    EXPECT_EQ(RaisedCode([&] {
                device->Write(
                    "\x1b"
                    "E\r\n");
                device->Close();
              }),
              c.code);
    EXPECT_EQ(HostNote(),
              c.note.empty() ? "" : "tev: " + printer.path + ": " + c.note);
    device.reset();
    EXPECT_EQ(paper.Bytes(),
              "\x1b"
              "E\r\n");
  }
}

// The judgement alone, on readings at given times into one stall.
TEST(PrinterStallWatch, FaultEndsTheRunOnceItHasHeldForItsTime) {
  struct Reading {
    int status;
    long long stalled_ms;
    int code;  // what the watch gives; -1: the printer took bytes here
  };
  struct Case {
    const char* name;
    std::vector<Reading> readings;
  } cases[] = {
      {"paper out holds 1 s",
       {{kPaperOut, 1000, 0}, {kPaperOut, 1750, 0}, {kPaperOut, 2000, 27}}},
      {"error holds 1 s", {{kError, 1000, 0}, {kError, 2000, 25}}},
      {"paper out before not selected", {{0x28, 1000, 0}, {0x28, 2000, 27}}},
      {"off line holds 2 s",
       {{kOffLine, 1000, 0}, {kOffLine, 2750, 0}, {kOffLine, 3000, 24}}},
      {"ready never ends it", {{kReady, 1000, 0}, {kReady, 29750, 0}}},
      {"a new fault starts its own hold",
       {{kReady, 1000, 0},
        {kPaperOut, 1500, 0},
        {kError, 2000, 0},
        {kError, 2750, 0},
        {kError, 3000, 25}}},
      {"a fault that clears starts again",
       {{kPaperOut, 1000, 0},
        {kReady, 1500, 0},
        {kPaperOut, 2000, 0},
        {kPaperOut, 2750, 0},
        {kPaperOut, 3000, 27}}},
      {"taking bytes ends the stall's hold",
       {{kPaperOut, 1000, 0},
        {0, 0, -1},
        {kPaperOut, 1000, 0},
        {kPaperOut, 2000, 27}}},
      {"taking bytes while off line: not selected is not believed",
       {{kOffLine, 1000, 0},
        {0, 0, -1},
        {kOffLine, 1000, 0},
        {kOffLine, 29750, 0},
        {0x28, 29750, 0},
        {0x28, 30750, 27}}},
      {"until the selected line shows again",
       {{kOffLine, 1000, 0},
        {0, 0, -1},
        {kOffLine, 1000, 0},
        {kReady, 1250, 0},
        {kOffLine, 1500, 0},
        {kOffLine, 3500, 24}}},
      {"off line that came back on line is still believed",
       {{kOffLine, 1000, 0},
        {kReady, 1500, 0},
        {0, 0, -1},
        {kOffLine, 1000, 0},
        {kOffLine, 3000, 24}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterStallWatch watch(/*fault_hold_ms=*/1000, /*off_line_hold_ms=*/2000);
    for (const Reading& r : c.readings) {
      if (r.code < 0) {
        watch.Took();
        continue;
      }
      EXPECT_EQ(watch.Reading(r.status, r.stalled_ms), r.code)
          << std::hex << r.status << std::dec << " at " << r.stalled_ms;
    }
  }
}

// The device ID's command set decides: a printer that names PCL opens
// quietly, one that names only other languages gets a warning, and the
// bytes go either way.
TEST(ParallelPort, DeviceIdWithoutPclIsAWarning) {
  const struct {
    std::optional<std::string> id;
    std::string warning;
  } cases[] = {
      {std::nullopt, ""},
      {"\x00\x1b"
       "MFG:HP;CMD:PJL,PCL,PCLXL;"s,
       ""},
      // The length in the wrong byte order.
      {"\x1f\x00"
       "MFG:EPSON;COMMAND SET:ESCPL2;"s,
       ": the printer (EPSON) names ESCPL2 in its device ID but not PCL, so "
       "it may print nothing; the bytes are sent all the same\n"},
  };
  for (const auto& c : cases) {
    testing::FakeDeviceControls controls;
    controls.printer_status = Steps({{kReady}});
    controls.device_id = c.id;
    FifoPrinter printer;
    FifoReader reader(printer.path);
    ::testing::internal::CaptureStderr();
    std::unique_ptr<PortDevice> device = printer.Open();
    const std::string said = ::testing::internal::GetCapturedStderr();
    device->Write(
        "\x1b"
        "E\r\n");
    device->Close();
    EXPECT_EQ(said,
              c.warning.empty() ? "" : "tev: " + printer.path + c.warning);
    EXPECT_EQ(reader.Bytes(),
              "\x1b"
              "E\r\n");
  }
}

TEST(ParallelPort, StatusLinesGiveTheCode) {
  // Bits: 0x20 paper out, 0x10 selected, 0x08 no error (active low).
  const struct {
    int status;
    int code;
  } cases[] = {
      {0x18, 0},
      {0x98, 0},
      {0x38, kErrorOutOfPaper},
      {0x30, kErrorOutOfPaper},
      {0x10, kErrorDeviceFault},
      {0x00, kErrorDeviceFault},
      {0x08, kErrorDeviceTimeout},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrinterStatusCode(c.status), c.code) << std::hex << c.status;
  }
}

TEST(ParallelPort, OnlyPrinterDriversCount) {
  struct stat info;
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_FALSE(IsPrinterDevice(info));
  info.st_rdev = makedev(6, 0);
  EXPECT_TRUE(IsPrinterDevice(info));
  info.st_rdev = makedev(180, 0);
  EXPECT_TRUE(IsPrinterDevice(info));
  info.st_rdev = makedev(180, 96);
  EXPECT_FALSE(IsPrinterDevice(info));
}

}  // namespace
}  // namespace tev

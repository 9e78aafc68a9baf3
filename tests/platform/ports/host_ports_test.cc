// The host port table on real resources: regular files, FIFOs, /dev/full.
#include "platform/ports/host_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "platform/error.h"
#include "platform/ports/host_device.h"
#include "platform/ports/parallel_port.h"
#include "platform/ports/port_table.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/port_testing.h"
#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::FifoReader;
using testing::HostOpenCode;
using testing::RaisedCode;
using testing::ScopedEnv;
using testing::ScopedPortTimeouts;
using testing::TempDir;

// Checks how a port name becomes a host device and what happens when that device misbehaves. A
// TEV_ variable, or a default path without one, gives the target; HostPortOpener opens it, and
// failures come back as an error code with a host note. The tests point the variables at temporary
// files, FIFOs and /dev/full, so no printer is needed. The last ones call the printer status,
// device number and permission helpers directly.
void SendAndClose(PortName port, const std::string& bytes) {
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(port);
  device->Write(bytes);
  device->Close();
}

// Port names count from one and device nodes from zero, so LPT2 is /dev/lp1 and COM4 is
// /dev/ttyS3. LPT1 is left out of the table because its default depends on which nodes the machine
// has.
TEST(PortTable, EachPortHasItsVariableAndDefault) {
  struct Case {
    PortName port;
    std::string_view variable;
    std::string_view device;
  } cases[] = {
      {PortName::kLpt2, "TEV_LPT2", "/dev/lp1"},
      {PortName::kLpt3, "TEV_LPT3", "/dev/lp2"},
      {PortName::kCom1, "TEV_COM1", "/dev/ttyS0"},
      {PortName::kCom2, "TEV_COM2", "/dev/ttyS1"},
      {PortName::kCom3, "TEV_COM3", "/dev/ttyS2"},
      {PortName::kCom4, "TEV_COM4", "/dev/ttyS3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortVariable(c.port), c.variable);
    EXPECT_EQ(DefaultPortPath(c.port), c.device);
  }
  // The printer device and LPT1: are one host device.
  EXPECT_EQ(PortVariable(PortName::kPrinterDevice), "TEV_LPT1");
  EXPECT_EQ(PortVariable(PortName::kLpt1), "TEV_LPT1");
  std::string lpt1 = DefaultPortPath(PortName::kLpt1);
  // The USB node is the default only when it exists and /dev/lp0 does not; with neither present
  // the answer is still /dev/lp0.
  if (access("/dev/lp0", F_OK) == 0 || access("/dev/usb/lp0", F_OK) != 0) {
    EXPECT_EQ(lpt1, "/dev/lp0");
  } else {
    EXPECT_EQ(lpt1, "/dev/usb/lp0");
  }
}

TEST(PortTable, AnEmptyVariableLeavesTheDefault) {
  // A variable set to the empty string counts as not set, so the target must not be marked as
  // coming from the environment either.
  ScopedEnv env("TEV_COM2", "");
  EXPECT_EQ(FindPortTarget(PortName::kCom2).location, "/dev/ttyS1");
  EXPECT_FALSE(FindPortTarget(PortName::kCom2).from_environment);
}

TEST(HostPorts, RegularFileIsCreatedThenAppendedTo) {
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  ScopedEnv env("TEV_LPT1", path);
  // The two runs use different port names that share TEV_LPT1. The first creates the file with 4
  // bytes and the second adds 3; an open that truncated would leave only the last 3.
  SendAndClose(PortName::kPrinterDevice,
               "\x1b"
               "E\r\n");
  SendAndClose(PortName::kLpt1, "\x0c\r\n");
  EXPECT_EQ(testing::ReadFileBytes(path),
            "\x1b"
            "E\r\n\x0c\r\n");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(HostPorts, PathThatCannotBeCreatedIs68WithTheReason) {
  TempDir dir;
  // The file would be created, but its parent directory is not, so the open fails with the
  // system's reason.
  ScopedEnv env("TEV_LPT2", dir.File("missing/printer.prn"));
  EXPECT_EQ(HostOpenCode(PortName::kLpt2), kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(), "tev: " + dir.File("missing/printer.prn") +
                            ": No such file or directory");
}

TEST(HostPorts, FileWithoutWritePermissionIs68) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  TempDir dir;
  const std::string path = dir.File("locked.prn");
  // The file has to exist beforehand, since a missing one would simply be created; mode 0400 then
  // denies writing even to its owner.
  testing::WriteFileBytes(path, "");
  ASSERT_EQ(chmod(path.c_str(), 0400), 0);
  ScopedEnv env("TEV_LPT1", path);
  EXPECT_EQ(HostOpenCode(PortName::kLpt1), kErrorDeviceUnavailable);
  // Only a device gets the advice about its group.
  EXPECT_EQ(HostNote(), "tev: " + path + ": Permission denied");
}

TEST(HostPorts, MissingDefaultDeviceIs68AndNamesTheVariable) {
  if (access("/dev/lp2", F_OK) == 0) GTEST_SKIP() << "/dev/lp2 exists";
  // Passing nullopt instead of a path leaves the default in force, and the note then adds which
  // variable to set. A path taken from the variable gets no such advice.
  ScopedEnv env("TEV_LPT3", std::nullopt);
  EXPECT_EQ(HostOpenCode(PortName::kLpt3), kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(),
            "tev: /dev/lp2: No such file or directory; set TEV_LPT3 to the "
            "printer's device, a file or socket://HOST[:PORT]");
  // Run as root, an open that creates files would leave a regular file at /dev/lp2, which later
  // runs would take for the device.
  struct stat info;
  EXPECT_NE(stat("/dev/lp2", &info), 0) << "a default path is never created";
}

TEST(HostPorts, FifoWithReaderGetsEveryByteInOrder) {
  TempDir dir;
  const std::string path = dir.File("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ScopedEnv env("TEV_LPT1", path);
  // More than a pipe holds, so the writer has to wait for the reader.
  std::string bytes;
  // The values repeat every 251 bytes, which is no divisor of a usual block size: losing 4096
  // bytes would shift the sequence by 80 places and show in the comparison.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
  // The reader has to be there before the port is opened, because a FIFO without one is refused.
  FifoReader reader(path);
  SendAndClose(PortName::kLpt1, bytes);
  EXPECT_EQ(reader.Bytes(), bytes);
}

TEST(HostPorts, FifoWithoutReaderIs68AtOnce) {
  TempDir dir;
  const std::string path = dir.File("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ScopedEnv env("TEV_LPT1", path);
  // A non-blocking open for writing reports ENXIO when a FIFO has no reader; a blocking open would
  // wait for one indefinitely.
  EXPECT_EQ(HostOpenCode(PortName::kPrinterDevice), kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(), "tev: " + path +
                            ": No such device or address; no program is "
                            "reading it");
}

// A device that stops taking bytes without a printer status: the code
// follows the name the port was opened under.
TEST(HostPorts, RefusedWriteIs57OnThePrinterDevice68OnLptN) {
  const struct {
    PortName port;
    int code;
  } cases[] = {
      {PortName::kPrinterDevice, kErrorDeviceIo},
      {PortName::kLpt1, kErrorDeviceUnavailable},
      {PortName::kCom1, kErrorDeviceIo},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PortNameText(c.port)));
    std::string variable(PortVariable(c.port));
    {
      // /dev/full refuses every write with "no space".
      ScopedEnv env(variable, "/dev/full");
      // Discards any note left by an earlier step, so that the check below sees only what this run
      // reported.
      TakeHostNote();
      EXPECT_EQ(RaisedCode([&] {
                  SendAndClose(c.port,
                               "\x1b"
                               "E\r\n");
                }),
                c.code);
      EXPECT_EQ(HostNote(), "tev: /dev/full: No space left on device");
    }
    {
      // A reader that goes away mid-run.
      const std::string path =
          dir.File("fifo" + std::to_string(static_cast<int>(c.port)));
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      ScopedEnv env(variable, path);
      // This reader holds the read end open without taking anything: the open succeeds and the
      // first 4 bytes fit in the pipe.
      FifoReader reader(path, /*read=*/false);
      std::unique_ptr<PortDevice> device = HostPortOpener().Open(c.port);
      device->Write(
          "\x1b"
          "E\r\n");
      // With the last read end closed, the next write fails with EPIPE, which the note gives as
      // "Broken pipe".
      reader.CloseReadSide();
      TakeHostNote();
      EXPECT_EQ(RaisedCode([&] { device->Write("\x0c\r\n"); }), c.code);
      EXPECT_EQ(HostNote(), "tev: " + path + ": Broken pipe");
      // What the device reported stands; closing it adds nothing.
      EXPECT_EQ(RaisedCode([&] { device->Close(); }), 0);
    }
  }
}

TEST(HostPorts, ReaderThatTakesNothingIsATimeout) {
  TempDir dir;
  const std::string path = dir.File("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ScopedEnv env("TEV_LPT2", path);
  ScopedPortTimeouts restore;
  PortTimeouts().stall_ms = 200;
  FifoReader reader(path, /*read=*/false);
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortName::kLpt2);
  TakeHostNote();
  // 1 << 20 is 1,048,576 bytes, well above the usual pipe capacity of 65,536. The pipe fills,
  // nothing drains it, and the stall bound of 200 ms ends the write.
  EXPECT_EQ(RaisedCode([&] { device->Write(std::string(1 << 20, 'x')); }),
            kErrorDeviceTimeout);
  EXPECT_EQ(HostNote(), "tev: " + path + ": no byte taken for 200 ms");
}

// Paper out is decided first, then the error line, then selection. 0x30 has paper out and the
// error line low, yet gives out of paper; 0x10 is selected but in error, so a fault; 0x08 has no
// error but is not selected, so a time-out. 0x98 is 0x18 with a further bit, which changes
// nothing.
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
  // /dev/full supplies a real character device record, so that below only the device number has to
  // be changed.
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_FALSE(IsPrinterDevice(info));
  info.st_rdev = makedev(6, 0);
  EXPECT_TRUE(IsPrinterDevice(info));
  info.st_rdev = makedev(180, 0);
  EXPECT_TRUE(IsPrinterDevice(info));
  // Major 180 alone is not enough, as different USB drivers share it: minor 0 counts as a printer
  // and minor 96 does not.
  info.st_rdev = makedev(180, 96);
  EXPECT_FALSE(IsPrinterDevice(info));
}

TEST(HostPorts, PermissionFixNamesTheOwningGroup) {
  struct stat info;
  ASSERT_EQ(stat("/dev/full", &info), 0);
  std::string fix = PermissionFix("/dev/full");
  // The group is named, from the group database, or by number without one.
  EXPECT_NE(fix.find("the user must be in the group "), std::string::npos);
  EXPECT_NE(fix.find("usermod -aG "), std::string::npos);
  // The name is checked only where group 0 owns the device, since the owner can differ from one
  // system to another.
  if (info.st_gid == 0) {
    EXPECT_NE(fix.find("group root that owns the device"), std::string::npos)
        << fix;
  }
  // A path that does not exist has no owning group, so the advice is empty.
  EXPECT_EQ(PermissionFix("/nonexistent"), "");
}

}  // namespace
}  // namespace tev

// The host port table on real resources: regular files, FIFOs, /dev/full,
// device nodes of chosen owners and modes, held ports.
#include "platform/linux/ports/host_ports.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/parallel_port.h"
#include "platform/linux/ports/port_table.h"
#include "tests/support/child_run.h"
#include "tests/support/cups_server.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/port_cases.h"
#include "tests/support/port_holding_process.h"
#include "tests/support/port_testing.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::FifoReader;
using testing::HostOpenCode;
using Hold = testing::PortHoldingProcess::Hold;
using testing::RaisedCode;
using testing::ScopedEnv;
using testing::ScopedPortTimeouts;
using testing::TempDir;

constexpr uid_t kNobody = 65534;

// Opens `port` through the host's port table in a child process that runs
// as user nobody without groups (or, when the tests do not run as root, as
// the tests' own user): root may write to any file. Gives the code the open
// raised and the note, as "68 tev: ...".
// `as_root`, when given, runs in the child before it becomes that user.
std::string OpenAsOtherUser(PortId port,
                            const std::function<void()>& as_root = {}) {
  int result[2];
  if (pipe(result) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    if (as_root) as_root();
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 ||
                           setresgid(kNobody, kNobody, kNobody) != 0 ||
                           setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(255);
    }
    const std::string text =
        std::to_string(HostOpenCode(port)) + " " + HostNote();
    const bool sent = write(result[1], text.data(), text.size()) ==
                      static_cast<ssize_t>(text.size());
    _exit(sent ? 0 : 1);
  }
  close(result[1]);
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(result[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(result[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return text;
}

void SendAndClose(PortId port, const std::string& bytes) {
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(port);
  device->Write(bytes);
  device->Close();
}

TEST(PortTable, EachPortHasItsVariableAndDefault) {
  struct Case {
    PortId port;
    std::string_view variable;
    std::string_view device;
  } cases[] = {
      {PortId::kLpt2, "TEV_LPT2", "/dev/lp1"},
      {PortId::kLpt3, "TEV_LPT3", "/dev/lp2"},
      {PortId::kCom1, "TEV_COM1", "/dev/ttyS0"},
      {PortId::kCom2, "TEV_COM2", "/dev/ttyS1"},
      {PortId::kCom3, "TEV_COM3", "/dev/ttyS2"},
      {PortId::kCom4, "TEV_COM4", "/dev/ttyS3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortVariable(c.port), c.variable);
    EXPECT_EQ(DefaultPortPath(c.port), c.device);
  }
  // The printer device and LPT1: are one host device.
  EXPECT_EQ(PortVariable(PortId::kPrinterDevice), "TEV_LPT1");
  EXPECT_EQ(PortVariable(PortId::kLpt1), "TEV_LPT1");
  std::string lpt1 = DefaultPortPath(PortId::kLpt1);
  if (access("/dev/lp0", F_OK) == 0 || access("/dev/usb/lp0", F_OK) != 0) {
    EXPECT_EQ(lpt1, "/dev/lp0");
  } else {
    EXPECT_EQ(lpt1, "/dev/usb/lp0");
  }
}

TEST(PortTable, AnEmptyVariableLeavesTheDefault) {
  ScopedEnv env("TEV_COM2", "");
  EXPECT_EQ(FindPortTarget(PortId::kCom2).location, "/dev/ttyS1");
  EXPECT_FALSE(FindPortTarget(PortId::kCom2).from_environment);
}

TEST(HostPorts, RegularFileIsCreatedThenAppendedTo) {
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  ScopedEnv env("TEV_LPT1", path);
  SendAndClose(PortId::kPrinterDevice,
               "\x1b"
               "E\r\n");
  SendAndClose(PortId::kLpt1, "\x0c\r\n");
  EXPECT_EQ(testing::ReadFileBytes(path),
            "\x1b"
            "E\r\n\x0c\r\n");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

// A file on a nearly full file system (a tmpfs of one page, in a mount
// namespace of the child's own) takes part of a run's bytes, then no more:
// the failed run leaves the file as it found it, at the length it had, for
// the next run's bytes to follow.
TEST(HostPorts, FailedWriteLeavesTheFileAsTheRunFoundIt) {
  const struct {
    const char* name;
    std::size_t old_bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"the first line half written",
       4094,
       {"\x1b"
        "E\r\n"}},
      {"the second line half written",
       4090,
       {"\x1b"
        "E\r\n",
        "\x0c\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string result = testing::RunInChild([&] {
      if (!testing::MountSmallTmpfs(dir.path(), 4096)) {
        return std::string("no tmpfs: ") + std::strerror(errno);
      }
      const std::string path = dir.File("printer.prn");
      const std::string old(c.old_bytes, 'o');
      testing::WriteFileBytes(path, old);
      ScopedEnv env("TEV_LPT1", path);
      TakeHostNote();
      const int code = RaisedCode([&] {
        std::unique_ptr<PortDevice> device =
            HostPortOpener().Open(PortId::kPrinterDevice);
        for (const std::string& line : c.lines) device->Write(line);
        device->Close();
      });
      const std::string now = testing::ReadFileBytes(path);
      return std::to_string(code) + " " + HostNote() + "; " +
             (now == old ? "as it was" : std::to_string(now.size()) + " bytes");
    });
    EXPECT_EQ(result, "57 tev: " + dir.File("printer.prn") +
                          ": No space left on device; as it was");
  }
}

// A file size limit (ulimit -f) that the run's bytes pass is a failed
// write as a full file system is, not a signal that ends tev part-way and
// leaves a lone ESC behind.
TEST(HostPorts, FileSizeLimitIsAFailedWriteThatLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  const std::string old(4094, 'o');
  testing::WriteFileBytes(path, old);
  const std::string result = testing::RunInChild([&] {
    const rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    ScopedEnv env("TEV_LPT1", path);
    TakeHostNote();
    const int code = RaisedCode([&] {
      std::unique_ptr<PortDevice> device =
          HostPortOpener().Open(PortId::kPrinterDevice);
      device->Write(
          "\x1b"
          "E\r\n");
      device->Close();
    });
    return std::to_string(code) + " " + HostNote();
  });
  EXPECT_EQ(result, "57 tev: " + path + ": File too large");
  const std::string now = testing::ReadFileBytes(path);
  EXPECT_TRUE(now == old) << now.size() << " bytes";
}

TEST(HostPorts, PathThatCannotBeCreatedIs68WithTheReason) {
  TempDir dir;
  ScopedEnv env("TEV_LPT2", dir.File("missing/printer.prn"));
  EXPECT_EQ(HostOpenCode(PortId::kLpt2), kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(), "tev: " + dir.File("missing/printer.prn") +
                            ": No such file or directory");
}

TEST(HostPorts, FileWithoutWritePermissionIs68) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir.File("locked.prn");
  testing::WriteFileBytes(path, "");
  ASSERT_EQ(chmod(path.c_str(), 0400), 0);
  ScopedEnv env("TEV_LPT1", path);
  // Only a device gets advice on who may write to it.
  EXPECT_EQ(OpenAsOtherUser(PortId::kLpt1),
            "68 tev: " + path + ": Permission denied");
}

// Device nodes of the null device with the owner, group and mode of the
// case, opened by a user outside every group.
TEST(HostPorts, PermissionNoteNamesAGroupOnlyWhenJoiningItHelps) {
  if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
  const auto group_id = [](const char* name) {
    const group* entry = getgrnam(name);
    return entry != nullptr ? entry->gr_gid : 0;
  };
  const gid_t lp = group_id("lp");
  const gid_t dialout = group_id("dialout");
  ASSERT_NE(lp, 0u);
  ASSERT_NE(dialout, 0u);
  const std::string join_lp =
      "the user must be in the group lp that owns the device (usermod -aG lp "
      "USER, then log in again)";
  const std::string udev_lp =
      "a udev rule with GROUP=\"lp\", MODE=\"0660\" gives it to the group "
      "lp (then usermod -aG lp USER, and log in again)";
  const std::string udev_dialout =
      "a udev rule with GROUP=\"dialout\", MODE=\"0660\" gives it to the "
      "group dialout (then usermod -aG dialout USER, and log in again)";
  const struct {
    PortId port;
    gid_t group;
    mode_t mode;
    std::string fix;
  } cases[] = {
      {PortId::kLpt1, lp, 0660, join_lp},
      {PortId::kPrinterDevice, lp, 0620, join_lp},
      // The group may not write, or is root's: joining it is no fix.
      {PortId::kLpt1, lp, 0640, "owned by root:lp, mode 0640; " + udev_lp},
      {PortId::kLpt1, 0, 0600, "owned by root:root, mode 0600; " + udev_lp},
      {PortId::kLpt2, 0, 0660, "owned by root:root, mode 0660; " + udev_lp},
      {PortId::kCom1, 0, 0600,
       "owned by root:root, mode 0600; " + udev_dialout},
      {PortId::kCom2, dialout, 0660,
       "the user must be in the group dialout that owns the device (usermod "
       "-aG dialout USER, then log in again)"},
      // A group without a name is given by its number.
      {PortId::kLpt3, 4242, 0660,
       "the user must be in the group 4242 that owns the device (usermod -aG "
       "4242 USER, then log in again)"},
  };
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  int index = 0;
  for (const auto& c : cases) {
    const std::string path = dir.File("lp" + std::to_string(index++));
    SCOPED_TRACE(path);
    ASSERT_EQ(mknod(path.c_str(), S_IFCHR | c.mode, makedev(1, 3)), 0);
    ASSERT_EQ(chown(path.c_str(), 0, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    ScopedEnv env(std::string(PortVariable(c.port)), path);
    EXPECT_EQ(OpenAsOtherUser(c.port),
              "68 tev: " + path + ": Permission denied; " + c.fix);
  }
}

// A device that the kernel knows to be no terminal is refused without being
// opened: opening some devices does something of its own. The node of the
// kernel's zero device (1:5) here has mode 0000, so for user nobody an
// opening would fail with "Permission denied" before anything was refused.
TEST(HostPorts, DeviceKnownToBeNoTerminalIsRefusedBeforeItIsOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir.File("zero");
  ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ScopedEnv env("TEV_COM1", path);
  EXPECT_EQ(OpenAsOtherUser(PortId::kCom1),
            "68 tev: " + path +
                ": is a device that is neither a printer nor a terminal");
}

// Points the port layer at a sysfs tree of the test's own for its lifetime.
class ScopedSysfs {
 public:
  ScopedSysfs() : saved_(SysfsRoot()) { SysfsRoot() = dir_.path(); }
  ~ScopedSysfs() { SysfsRoot() = saved_; }
  ScopedSysfs(const ScopedSysfs&) = delete;
  ScopedSysfs& operator=(const ScopedSysfs&) = delete;
  // Lists the device at `path` in the kernel's device list as `name`.
  void NameDevice(const std::string& path, const std::string& name) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    for (const char* dir : {"/dev", "/dev/char", "/devices", "/class",
                            "/class/tty", "/class/tty/console"}) {
      mkdir((dir_.path() + dir).c_str(), 0755);
    }
    ASSERT_EQ(mkdir(dir_.File("devices/" + name).c_str(), 0755), 0);
    ASSERT_EQ(symlink("../../class/tty",
                      dir_.File("devices/" + name + "/subsystem").c_str()),
              0);
    const std::string entry =
        dir_.File("dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                  std::to_string(minor(info.st_rdev)));
    ASSERT_EQ(symlink(("../../devices/" + name).c_str(), entry.c_str()), 0);
  }
  void SetActiveConsoles(const std::string& text) {
    testing::WriteFileBytes(dir_.File("class/tty/console/active"), text);
  }

 private:
  TempDir dir_;
  std::string saved_;
};

// A terminal that is a console of the system (here a pseudo-terminal the
// test's device list names ttyS0) is refused before any of its settings
// change, under a COM name as under an LPT name.
TEST(HostPorts, SystemConsoleIsRefusedAndLeftAsItWas) {
  const struct {
    PortId port;
    std::string name;
    std::string active;
    int code;
  } cases[] = {
      {PortId::kCom1, "ttyS0", "tty0 ttyS0\n", kErrorDeviceUnavailable},
      {PortId::kLpt2, "ttyS0", "ttyS0\n", kErrorDeviceUnavailable},
      {PortId::kCom2, "console", "tty0\n", kErrorDeviceUnavailable},
      {PortId::kCom1, "ttyS0", "tty0\n", 0},
      {PortId::kCom1, "ttyS1", "ttyS10\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PortNameText(c.port)) + " " + c.name + " " +
                 c.active);
    testing::PseudoTerminal terminal;
    ScopedSysfs sysfs;
    sysfs.NameDevice(terminal.slave_path(), c.name);
    sysfs.SetActiveConsoles(c.active);
    UniqueFd slave(
        open(terminal.slave_path().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    termios before;
    ASSERT_EQ(tcgetattr(slave.get(), &before), 0);
    ScopedEnv env(std::string(PortVariable(c.port)), terminal.slave_path());
    EXPECT_EQ(HostOpenCode(c.port), c.code);
    termios after;
    ASSERT_EQ(tcgetattr(slave.get(), &after), 0);
    if (c.code == 0) {
      EXPECT_EQ(HostNote(), "");
      continue;
    }
    EXPECT_EQ(HostNote(), "tev: " + terminal.slave_path() +
                              ": is the system console, not a printer");
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
  }
}

// A set device path that names nothing is a printer unplugged, a driver not
// loaded or a typo: the run fails, and no file takes the device's name (as
// root one could be made there, and would take the run's bytes).
TEST(HostPorts, MissingDevicePathIs68AndIsNotCreated) {
  const std::string path = "/dev/tev-missing-" + std::to_string(getpid());
  ScopedEnv env("TEV_LPT1", path);
  const int code = HostOpenCode(PortId::kPrinterDevice);
  const bool made = access(path.c_str(), F_OK) == 0;
  if (made) unlink(path.c_str());
  EXPECT_FALSE(made);
  EXPECT_EQ(code, kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(), "tev: " + path +
                            ": No such file or directory; is the device "
                            "plugged in and its driver loaded?");
}

// A device node whose major number no driver has taken, and a value that
// lost the slashes of its scheme: each note says what is likely wrong.
TEST(HostPorts, OpeningFailuresThatHaveALikelyCauseNameIt) {
  TempDir dir;
  const std::string node = dir.File("lp9");
  const bool made = geteuid() == 0 &&
                    mknod(node.c_str(), S_IFCHR | 0600, makedev(240, 77)) == 0;
  if (made) {
    ScopedEnv env("TEV_LPT1", node);
    EXPECT_EQ(HostOpenCode(PortId::kPrinterDevice), kErrorDeviceUnavailable);
    EXPECT_EQ(HostNote(), "tev: " + node +
                              ": No such device or address; no driver "
                              "stands behind this device node (is the "
                              "printer plugged in and its driver loaded?)");
  }
  const struct {
    std::string value;
    std::string note;
  } mistyped[] = {
      {"ipp:/printer/ipp/print",
       "tev: ipp:/printer/ipp/print: No such file or directory; write it as "
       "ipp://HOST[:PORT]/PATH"},
      {"socket:/printer",
       "tev: socket:/printer: No such file or directory; write it as "
       "socket://HOST or socket://HOST:PORT"},
  };
  for (const auto& c : mistyped) {
    ScopedEnv env("TEV_LPT1", c.value);
    EXPECT_EQ(HostOpenCode(PortId::kPrinterDevice), kErrorDeviceUnavailable);
    EXPECT_EQ(HostNote(), c.note);
  }
}

// /dev/shm is a folder of files on a file system of its own: a new file
// there is made as anywhere else.
TEST(HostPorts, NewFileUnderDevShmIsMade) {
  const std::string path = "/dev/shm/tev-new-" + std::to_string(getpid());
  ScopedEnv env("TEV_LPT1", path);
  TakeHostNote();
  const int code = RaisedCode([] {
    SendAndClose(PortId::kPrinterDevice,
                 "\x1b"
                 "E\r\n");
  });
  const std::string bytes = testing::ReadFileBytes(path);
  unlink(path.c_str());
  EXPECT_EQ(code, 0) << HostNote();
  EXPECT_EQ(bytes,
            "\x1b"
            "E\r\n");
}

TEST(HostPorts, MissingDefaultDeviceIs68AndNamesTheVariable) {
  if (access("/dev/lp2", F_OK) == 0) GTEST_SKIP() << "/dev/lp2 exists";
  ScopedEnv env("TEV_LPT3", std::nullopt);
  EXPECT_EQ(HostOpenCode(PortId::kLpt3), kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(),
            "tev: /dev/lp2: No such file or directory; set TEV_LPT3 to the "
            "printer's device, a file, socket://HOST[:PORT] or "
            "ipp://HOST/ipp/print");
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
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
  FifoReader reader(path);
  SendAndClose(PortId::kLpt1, bytes);
  EXPECT_EQ(reader.Bytes(), bytes);
}

TEST(HostPorts, FifoWithoutReaderIs68AtOnce) {
  TempDir dir;
  const std::string path = dir.File("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ScopedEnv env("TEV_LPT1", path);
  EXPECT_EQ(HostOpenCode(PortId::kPrinterDevice), kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(), "tev: " + path +
                            ": No such device or address; no program is "
                            "reading it");
}

// A device that stops taking bytes without a printer status: the code
// follows the name the port was opened under.
TEST(HostPorts, RefusedWriteIs57OnThePrinterDevice68OnLptN) {
  TempDir dir;
  for (const testing::RefusedWriteCase& c : testing::RefusedWriteCases()) {
    SCOPED_TRACE(std::string(PortNameText(c.port)));
    std::string variable(PortVariable(c.port));
    {
      // /dev/full refuses every write with "no space".
      ScopedEnv env(variable, "/dev/full");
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
      FifoReader reader(path, /*read=*/false);
      std::unique_ptr<PortDevice> device = HostPortOpener().Open(c.port);
      device->Write(
          "\x1b"
          "E\r\n");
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
  std::unique_ptr<PortDevice> device = HostPortOpener().Open(PortId::kLpt2);
  TakeHostNote();
  EXPECT_EQ(RaisedCode([&] { device->Write(std::string(1 << 20, 'x')); }),
            kErrorDeviceTimeout);
  EXPECT_EQ(HostNote(), "tev: " + path + ": no byte taken for 200 ms");
}

// Another run (here a second descriptor of the test's own) holds the port
// for longer than the stall timeout.
TEST(HostPorts, PortHeldByAnotherProgramIs24AfterTheStallTimeout) {
  TempDir dir;
  const std::string file = dir.File("printer.prn");
  const std::string fifo = dir.File("fifo");
  testing::WriteFileBytes(file, "");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FifoReader reader(fifo, /*read=*/false);
  ScopedPortTimeouts restore;
  PortTimeouts().stall_ms = 200;
  for (const std::string& path : {file, fifo}) {
    SCOPED_TRACE(path);
    UniqueFd other(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(other);
    ASSERT_EQ(flock(other.get(), LOCK_EX), 0);
    ScopedEnv env("TEV_LPT1", path);
    EXPECT_EQ(HostOpenCode(PortId::kPrinterDevice), kErrorDeviceTimeout);
    EXPECT_EQ(HostNote(), "tev: " + path +
                              ": another program holds the port (waited 200 "
                              "ms)");
    // Released, the port is there for the next run, which holds it in turn.
    other.Reset();
    std::unique_ptr<PortDevice> device =
        HostPortOpener().Open(PortId::kPrinterDevice);
    UniqueFd next(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    EXPECT_NE(flock(next.get(), LOCK_EX | LOCK_NB), 0);
    device->Close();
    EXPECT_EQ(flock(next.get(), LOCK_EX | LOCK_NB), 0);
  }
}

// A program may start tev with the alarm signal blocked (the mask is
// inherited); the wait for a held port ends on time all the same, and the
// mask is the caller's again afterwards. Run in a child, which is killed
// when the wait does not end.
TEST(HostPorts, WaitForAHeldPortEndsWithTheAlarmSignalBlocked) {
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  testing::WriteFileBytes(path, "");
  UniqueFd other(open(path.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(other);
  ASSERT_EQ(flock(other.get(), LOCK_EX), 0);
  ScopedEnv env("TEV_LPT1", path);
  ScopedPortTimeouts restore;
  PortTimeouts().stall_ms = 200;
  const pid_t child = fork();
  if (child == 0) {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, nullptr);
    const int code = HostOpenCode(PortId::kPrinterDevice);
    sigset_t after;
    sigprocmask(SIG_BLOCK, nullptr, &after);
    _exit(code != kErrorDeviceTimeout         ? 1
          : sigismember(&after, SIGALRM) != 1 ? 2
                                              : 0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) SleepMs(10);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_EQ(ended, child) << "the wait for the held port did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A device that only one program may have open, as the printer drivers
// are, answers the opening with EBUSY while another has it: a terminal in
// exclusive mode does the same for every user but root.
TEST(HostPorts, DeviceThatAnotherProgramHasOpenIs24AfterTheStallTimeout) {
  testing::PseudoTerminal terminal;
  UniqueFd other(
      open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(other);
  ASSERT_EQ(ioctl(other.get(), TIOCEXCL), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(terminal.slave_path().c_str(), kNobody, kNobody), 0);
  }
  ScopedEnv env("TEV_COM1", terminal.slave_path());
  ScopedPortTimeouts restore;
  PortTimeouts().stall_ms = 200;
  EXPECT_EQ(OpenAsOtherUser(PortId::kCom1),
            "24 tev: " + terminal.slave_path() +
                ": another program holds the port (waited 200 ms)");
}

// A holder that /proc shows as a backend of cupsd, the usb backend, for
// the queue `printer`; it keeps a terminal in exclusive mode, which an
// opening by anyone but root then finds busy, as a printer driver's
// device is.
testing::PortHoldingProcess::Options CupsBackend(const std::string& printer) {
  testing::PortHoldingProcess::Options options;
  options.hold = Hold::kExclusive;
  options.name = "usb";
  options.parent_name = "cupsd";
  options.printer = printer;
  options.as_nobody = true;
  return options;
}

// The note on a held port names the holder: here a second process that
// holds the lock on the file, as another run would.
TEST(HostPorts, HeldPortsNoteNamesTheProcessThatHoldsTheLock) {
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  testing::WriteFileBytes(path, "");
  testing::PortHoldingProcess::Options options;
  options.name = "tev";
  testing::PortHoldingProcess holder(path, options);
  ScopedEnv env("TEV_LPT1", path);
  ScopedPortTimeouts restore;
  PortTimeouts().stall_ms = 200;
  EXPECT_EQ(HostOpenCode(PortId::kPrinterDevice), kErrorDeviceTimeout);
  EXPECT_EQ(HostNote(), "tev: " + path + ": held by process " +
                            std::to_string(holder.pid()) +
                            " (tev) (waited 200 ms)");
}

// A terminal in exclusive mode, held by what looks to /proc like a
// backend of cupsd for the queue desk: the note names it and gives the
// queue's port line.
TEST(HostPorts, DeviceHeldByACupsBackendSuggestsItsQueue) {
  testing::PseudoTerminal terminal;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(terminal.slave_path().c_str(), kNobody, kNobody), 0);
  }
  testing::PortHoldingProcess backend(terminal.slave_path(),
                                      CupsBackend("desk"));
  ScopedEnv env("TEV_COM1", terminal.slave_path());
  ScopedPortTimeouts restore;
  PortTimeouts().stall_ms = 200;
  EXPECT_EQ(OpenAsOtherUser(PortId::kCom1),
            "24 tev: " + terminal.slave_path() + ": held by process " +
                std::to_string(backend.pid()) +
                " (usb), CUPS's usb backend (waited 200 ms); print through "
                "its CUPS queue: TEV_COM1=ipp://localhost/printers/desk");
}

// The default printer device held by a CUPS backend is not waited for:
// the local printer's CUPS queue stands in (here the server does not
// answer, so the run ends with 68 and the note says so).
TEST(HostPorts, DefaultDeviceHeldByACupsBackendGoesToTheCupsQueue) {
  testing::PseudoTerminal terminal;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(terminal.slave_path().c_str(), kNobody, kNobody), 0);
  }
  testing::PortHoldingProcess backend(terminal.slave_path(), CupsBackend(""));
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ScopedEnv env("TEV_LPT1", std::nullopt);
  ScopedEnv server("CUPS_SERVER", dir.File("none.sock"));
  const long long started = MonotonicMs();
  EXPECT_EQ(
      OpenAsOtherUser(
          PortId::kPrinterDevice,
          [&] { testing::HideDefaultPrinterDevices(terminal.slave_path()); }),
      "68 tev: /dev/usb/lp0 is held by process " +
          std::to_string(backend.pid()) +
          " (usb), CUPS's usb backend, and CUPS does not answer (No "
          "such file or directory); set TEV_LPT1 to the printer's "
          "device, a file, socket://HOST[:PORT] or "
          "ipp://HOST/ipp/print, or for a printer set up in CUPS "
          "TEV_LPT1=ipp://localhost/printers/QUEUE (lpstat -v lists "
          "the queues)");
  EXPECT_LT(MonotonicMs() - started, 10000);
}

}  // namespace
}  // namespace tev

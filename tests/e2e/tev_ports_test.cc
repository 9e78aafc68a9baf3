// tev as a user runs it, on each kind of host port: the bytes on the wire,
// the exit statuses of port failures and the note on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/port_cases.h"
#include "tests/support/port_holding_process.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_process.h"
#include "tests/support/tev_process.h"

namespace tev {
namespace {

using testing::PortOptions;
using testing::ProcessResult;
using testing::PseudoTerminal;
using testing::ReadFileBytes;
using testing::RunProcess;
using testing::TempDir;

TEST(TevPorts, RegularFileGetsTheChannelsBytes) {
  for (const testing::WireCase& c : testing::WireCases()) {
    TempDir dir;
    const std::string path = dir.File("printer.prn");
    ProcessResult run =
        RunProcess("tev", c.args, PortOptions({{"TEV_" + c.port, path}}));
    SCOPED_TRACE(c.port + " " + (c.args.empty() ? "" : c.args[0]));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFileBytes(path), c.bytes);
  }
}

TEST(TevPorts, RegularFileKeepsEveryRunsBytes) {
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  testing::WriteFileBytes(path, "old");
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(
        RunProcess("tev", {"/FF"}, PortOptions({{"TEV_LPT1", path}})).status,
        0);
  }
  EXPECT_EQ(ReadFileBytes(path), "old\x0c\r\n\x0c\r\n");
}

TEST(TevPorts, FifoWithReaderGetsExactBytes) {
  TempDir dir;
  const std::string path = dir.File("printer");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  testing::FifoReader reader(path, /*read=*/true, /*timeout_ms=*/20000);
  ASSERT_TRUE(reader.is_open());
  ProcessResult run = RunProcess("tev", {"/PORT:LPT2", "/RESET", "/FEED:TRAY"},
                                 PortOptions({{"TEV_LPT2", path}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(reader.Bytes(),
            "\x1b"
            "E\r\n\x1b&l1H\r\n");
}

TEST(TevPorts, PseudoTerminalAsCom1GetsCrLineEndsAt300Baud) {
  PseudoTerminal terminal;
  // Held open, so the slave side keeps the settings tev leaves on it.
  int slave = open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ProcessResult run =
      RunProcess("tev", {"/PORT:COM1", "/RESET", "/CPI:10"},
                 PortOptions({{"TEV_COM1", terminal.slave_path()}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  termios line;
  ASSERT_EQ(tcgetattr(slave, &line), 0);
  close(slave);
  EXPECT_EQ(terminal.ReadAll(2000),
            "\x1b"
            "E\r\x1b(s10H\b\r\r");
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B300));
  EXPECT_FALSE(line.c_cflag & CSTOPB);
  EXPECT_FALSE(line.c_oflag & OPOST);
}

// A terminal behind an LPT name gets the channel's bytes unchanged, and
// its own settings back after the run.
TEST(TevPorts, PseudoTerminalAsLptGetsTheChannelsBytes) {
  const struct {
    std::vector<std::string> args;
    std::string variable;
    std::string bytes;
  } cases[] = {
      {{"/RESET"},
       "TEV_LPT1",
       "\x1b"
       "E\r\n"},
      {{"/PORT:LPT2", "/CPI:10"}, "TEV_LPT2", "\x1b(s10H\b\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    PseudoTerminal terminal;
    int slave = open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ProcessResult run = RunProcess(
        "tev", c.args, PortOptions({{c.variable, terminal.slave_path()}}));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(terminal.ReadUntil(c.bytes, 2000), c.bytes);
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    close(slave);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_oflag, before.c_oflag);
  }
}

TEST(TevPorts, OnePseudoTerminalTakesRunAfterRun) {
  // A serial printer bridged through a long-lived pseudo-terminal.
  PseudoTerminal terminal;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ProcessResult result =
        RunProcess("tev", {"/PORT:COM1", "/LQ"},
                   PortOptions({{"TEV_COM1", terminal.slave_path()}}));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(terminal.ReadAll(2000), "\x1b(s2Q\b\r\r");
  }
}

TEST(TevPorts, PortFailuresEndWithTheirCodeAndOneNoteLine) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::pair<std::string, std::string> env;
    int status;
    std::string report_line;
    std::string note;
  };
  // /dev/full refuses every write with "no space".
  std::vector<Case> cases;
  for (const testing::RefusedWriteCase& c : testing::RefusedWriteCases()) {
    cases.push_back({OnPort(c, {"/RESET"}),
                     {c.variable, "/dev/full"},
                     c.code,
                     "TEV Error - " + c.error_line + "\r\n",
                     "tev: /dev/full: No space left on device\n"});
  }
  cases.insert(
      cases.end(),
      {
          {{"/RESET"},
           {"TEV_LPT1", fifo},
           68,
           "TEV Error - Device unavailable: \r\n",
           "tev: " + fifo +
               ": No such device or address; no program is reading "
               "it\n"},
          {{"/PORT:LPT3"},
           {"TEV_LPT3", dir.File("no/such/dir")},
           68,
           "TEV Error - Device unavailable: LPT3\r\n",
           "tev: " + dir.File("no/such/dir") + ": No such file or directory\n"},
      });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.first + "=" + c.env.second);
    ProcessResult run = RunProcess("tev", c.args, PortOptions({c.env}));
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.out.find(c.report_line), std::string::npos) << run.out;
    EXPECT_EQ(run.err, c.note);
  }
}

// A loop device over a small file of zeros, set up for the test and
// detached at its end; where that cannot be done (not root, no loop
// devices), an existing block device that tev is only pointed at, and only
// one that the test's user may not write: a tev that failed to refuse it
// must not be able to overwrite a real disk.
class BlockDevice {
 public:
  explicit BlockDevice(const std::string& backing) : backing_(backing) {
    testing::WriteFileBytes(backing_, std::string(kBytes, '\0'));
    if (geteuid() == 0) {
      ProcessResult setup =
          RunProcess("/sbin/losetup", {"-f", "--show", backing_});
      if (setup.status == 0 && !setup.out.empty()) {
        path_ = setup.out.substr(0, setup.out.find('\n'));
        attached_ = true;
        return;
      }
    }
    for (const char* candidate :
         {"/dev/loop0", "/dev/vda", "/dev/sda", "/dev/nvme0n1", "/dev/xvda"}) {
      struct stat info;
      if (stat(candidate, &info) == 0 && S_ISBLK(info.st_mode) &&
          access(candidate, W_OK) != 0) {
        path_ = candidate;
        return;
      }
    }
  }
  ~BlockDevice() {
    if (attached_) RunProcess("/sbin/losetup", {"-d", path_});
  }
  BlockDevice(const BlockDevice&) = delete;
  BlockDevice& operator=(const BlockDevice&) = delete;

  // Empty when there is no block device to use.
  const std::string& path() const { return path_; }
  // True when nothing reached the device: its backing file is still zeros.
  bool Untouched() const {
    return !attached_ || ReadFileBytes(backing_) == std::string(kBytes, '\0');
  }

 private:
  static constexpr std::size_t kBytes = 64 * 1024;
  std::string backing_;
  std::string path_;
  bool attached_ = false;
};

TEST(TevPorts, WhatNoPrinterStandsBehindIsRefusedBeforeAByteIsWritten) {
  TempDir dir;
  BlockDevice disk(dir.File("disk.img"));
  if (disk.path().empty()) GTEST_SKIP() << "no block device to point at";
  const std::string folder = dir.File("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const struct {
    std::vector<std::string> args;
    std::pair<std::string, std::string> env;
    std::string report_line;
    std::string note;
  } cases[] = {
      {{"/RESET", "/FF"},
       {"TEV_LPT1", disk.path()},
       "TEV Error - Device unavailable: \r\n",
       "tev: " + disk.path() + ": is a block device, not a printer\n"},
      {{"/PORT:LPT2", "/RESET"},
       {"TEV_LPT2", folder},
       "TEV Error - Device unavailable: LPT2\r\n",
       "tev: " + folder + ": is a directory, not a printer\n"},
      {{"/PORT:COM1", "/RESET"},
       {"TEV_COM1", "/dev/zero"},
       "TEV Error - Device unavailable: COM1\r\n",
       "tev: /dev/zero: is a device that is neither a printer nor a "
       "terminal\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.first + "=" + c.env.second);
    ProcessResult run = RunProcess("tev", c.args, PortOptions({c.env}));
    EXPECT_EQ(run.status, 68);
    EXPECT_NE(run.out.find(c.report_line), std::string::npos) << run.out;
    EXPECT_EQ(run.err, c.note);
  }
  EXPECT_TRUE(disk.Untouched());
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Starts `runs` runs of tev with `args`, `parallel` at a time, with TEV_LPT1
// set to `port` and the other port variables removed; gives how many did
// not end with status 0.
int RunTevsAtOnce(int runs, int parallel, const std::vector<std::string>& args,
                  const std::string& port) {
  std::vector<std::string> env_text;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("TEV_")) continue;
    env_text.emplace_back(*entry);
  }
  env_text.push_back("TEV_LPT1=" + port);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = testing::BuiltTool("tev");
  std::vector<std::string> arg_text = args;
  std::vector<char*> argv = {program.data()};
  for (std::string& arg : arg_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  int failed = 0;
  std::deque<pid_t> running;
  const auto reap_oldest = [&] {
    int status = 0;
    if (waitpid(running.front(), &status, 0) != running.front() ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++failed;
    }
    running.pop_front();
  };
  for (int started = 0; started < runs; ++started) {
    if (static_cast<int>(running.size()) == parallel) reap_oldest();
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                    envp.data()) != 0) {
      ++failed;
      continue;
    }
    running.push_back(pid);
  }
  while (!running.empty()) reap_oldest();
  posix_spawn_file_actions_destroy(&actions);
  return failed;
}

// Many runs at once into one port: each run's command lines arrive in one
// piece, and every byte arrives. Since every run sends the same lines and
// no line comes twice within a run, that holds exactly when the port got
// the bytes of one run repeated once per run.
TEST(TevPorts, RunsAtOnceReachThePortEachInOnePiece) {
  const std::vector<std::string> args = {"/RESET", "/LANDSCAPE", "/CPI:17",
                                         "/DRAFT", "/FEED:TRAY", "/FF",
                                         "/TEST"};
  const std::string one_run =
      "\x1b"
      "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n\x1b(s1Q\b\r\r\n\x1b&l1H\r\n"
      "\x0c\r\n\x1bz\r\n";
  constexpr int kRuns = 1000;
  constexpr int kAtOnce = 100;
  std::string expected;
  for (int i = 0; i < kRuns; ++i) expected += one_run;

  TempDir dir;
  {
    SCOPED_TRACE("a regular file");
    const std::string file = dir.File("printer.prn");
    EXPECT_EQ(RunTevsAtOnce(kRuns, kAtOnce, args, file), 0);
    EXPECT_TRUE(ReadFileBytes(file) == expected)
        << ReadFileBytes(file).size() << " bytes";
  }
  {
    SCOPED_TRACE("a FIFO");
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Read and write side in one: the FIFO keeps its reader between runs
    // and never reads as ended while no run has it open.
    int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string got;
    std::thread collect([&] {
      const long long deadline = MonotonicMs() + 60000;
      while (got.size() < expected.size() && MonotonicMs() < deadline) {
        pollfd ready = {reader, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[65536];
        ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      }
    });
    EXPECT_EQ(RunTevsAtOnce(kRuns, kAtOnce, args, fifo), 0);
    collect.join();
    close(reader);
    EXPECT_TRUE(got == expected) << got.size() << " bytes";
  }
}

TEST(TevPorts, MissingDefaultDeviceIs68AndTheNoteNamesTheVariable) {
  if (access("/dev/ttyS3", F_OK) == 0) GTEST_SKIP() << "/dev/ttyS3 exists";
  ProcessResult run = RunProcess("tev", {"/PORT:COM4"}, PortOptions({}));
  EXPECT_EQ(run.status, 68);
  EXPECT_NE(run.out.find("TEV Error - Device unavailable: COM4\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err,
            "tev: /dev/ttyS3: No such file or directory; set TEV_COM4 to the "
            "printer's device, a file, socket://HOST[:PORT] or "
            "ipp://HOST/ipp/print\n");
}

// A wait of more than about 2 s says on a terminal what tev waits for and
// for how long at most; a redirected standard error gets nothing more.
// The holder lets the port go after 3 s, so a line that came at all came
// within 3 s.
TEST(TevPorts, ALongWaitSaysWhatItWaitsForOnATerminalOnly) {
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  testing::WriteFileBytes(path, "");
  for (const bool on_terminal : {true, false}) {
    SCOPED_TRACE(on_terminal ? "terminal" : "pipe");
    testing::PortHoldingProcess::Options options;
    options.name = "tev";
    testing::PortHoldingProcess holder(path, options);
    const std::string line = "tev: " + path + " is held by process " +
                             std::to_string(holder.pid()) +
                             " (tev); waiting up to 30 s";
    std::thread release([&holder] {
      SleepMs(3000);
      holder.Release();
    });
    if (on_terminal) {
      PseudoTerminal terminal;
      testing::TerminalResult run = testing::RunInTerminal(
          terminal, "tev", {"/FF"}, {{"TEV_LPT1", path}});
      release.join();
      EXPECT_EQ(run.status, 0) << run.screen;
      EXPECT_NE(run.screen.find(line + "\r\n"), std::string::npos)
          << run.screen;
    } else {
      ProcessResult run =
          RunProcess("tev", {"/FF"}, PortOptions({{"TEV_LPT1", path}}));
      release.join();
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
    }
  }
  EXPECT_EQ(ReadFileBytes(path), "\x0c\r\n\x0c\r\n");
}

TEST(TevPorts, ReportClearsTheScreenOnlyOnATerminal) {
  PseudoTerminal terminal;
  terminal.MakeOutputRaw();
  testing::TerminalResult on_terminal =
      RunInTerminal(terminal, "tev", {"/FEED:X"}, {});
  EXPECT_EQ(on_terminal.status, 105);
  EXPECT_EQ(on_terminal.screen.rfind("\x1b[H\x1b[2J", 0), 0u)
      << on_terminal.screen;
  EXPECT_NE(on_terminal.screen.find("TEV Error - Illegal paper source: X"),
            std::string::npos);

  ProcessResult redirected = RunProcess("tev", {"/FEED:X"}, PortOptions({}));
  EXPECT_EQ(redirected.status, 105);
  EXPECT_EQ(redirected.out.rfind("TEV v1.46 ", 0), 0u) << redirected.out;
}

TEST(TevPorts, ConsoleThatFailsDuringTheReportGivesTheUntrappedReport) {
  // Standard output on /dev/full: the banner fails, then the report does,
  // and the run ends with the console's code.
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  ProcessResult run = RunProcess(
      "/bin/sh",
      {"-c", "exec \"$0\" /RESET >/dev/full", testing::BuiltTool("tev")},
      PortOptions({{"TEV_LPT1", path}}));
  EXPECT_EQ(run.status, 57);
  EXPECT_EQ(ReadFileBytes(path), "");
  // Nothing reached the screen, so the note is all the user gets.
  EXPECT_EQ(run.err, "tev: standard output: No space left on device\n");
}

}  // namespace
}  // namespace tev

// tev with network printers (socket:// entries) against loopback listeners.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/linux/ports/child_process.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_cases.h"
#include "tests/support/private_hosts.h"
#include "tests/support/run_process.h"
#include "tests/support/slow_line.h"
#include "tests/support/tev_process.h"

namespace tev {
namespace {

using testing::LoopbackPrinter;
using testing::PortOptions;
using testing::ProcessResult;
using testing::RunProcess;
using Behaviour = LoopbackPrinter::Behaviour;

TEST(TevNetwork, PrinterGetsTheChannelsBytes) {
  for (const testing::WireCase& c : testing::WireCases()) {
    SCOPED_TRACE(c.port);
    LoopbackPrinter printer(Behaviour::kReadAll);
    ProcessResult run = RunProcess(
        "tev", c.args, PortOptions({{"TEV_" + c.port, printer.Location()}}));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(printer.Bytes(), c.bytes);
  }
}

TEST(TevNetwork, RefusedConnectionIs68WithANote) {
  const std::string location =
      "socket://127.0.0.1:" + std::to_string(LoopbackPrinter::ClosedPort());
  ProcessResult run = RunProcess("tev", {"/PORT:LPT1", "/RESET"},
                                 PortOptions({{"TEV_LPT1", location}}));
  EXPECT_EQ(run.status, 68);
  EXPECT_NE(run.out.find("TEV Error - Device unavailable: LPT1\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "tev: " + location + ": Connection refused\n");
}

TEST(TevNetwork, ResetByThePrinterIs57OnTheDefaultPort68OnLptN) {
  for (const testing::RefusedWriteCase& c : testing::RefusedWriteCases()) {
    SCOPED_TRACE(c.variable);
    LoopbackPrinter printer(Behaviour::kReset);
    ProcessResult run =
        RunProcess("tev", OnPort(c, {"/RESET", "/FF", "/TEST"}),
                   PortOptions({{c.variable, printer.Location()}}));
    EXPECT_EQ(run.status, c.code) << run.out << run.err;
    // Whether the reset comes before the shutdown of our side or after
    // it, it is told as the reset it is.
    EXPECT_EQ(run.err,
              "tev: " + printer.Location() + ": Connection reset by peer\n");
  }
}

TEST(TevNetwork, PrinterThatNeverAnswersTimesOutAfterTenSeconds) {
  LoopbackPrinter printer(Behaviour::kNeverAccept);
  ProcessResult run =
      RunProcess("tev", {"/PORT:COM1", "/RESET"},
                 PortOptions({{"TEV_COM1", printer.Location()}}));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 24);
  EXPECT_NE(run.out.find("TEV Error - Unknown program error: # 24.COM1\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err,
            "tev: " + printer.Location() + ": no answer within 10 s\n");
}

// A printer some way off that closes the connection as soon as it takes
// it: its close reaches tev before tev's bytes reach it, and the bytes
// meet a closed connection, which the printer resets. The close alone is
// no proof that the printer took them.
TEST(TevNetwork, PrinterThatClosesBeforeTheBytesArriveIsNoSuccess) {
  // The opening passes at once; each packet after it takes about a
  // second, so the bytes arrive long after the printer's close even on a
  // busy machine.
  testing::SlowLine line(100, 70);
  LoopbackPrinter printer(Behaviour::kCloseAtOnce);
  const std::string location = printer.Location() + "?snmp=off";
  ProcessResult run =
      RunProcess("tev", {"/RESET"},
                 PortOptions({{"TEV_COM1", location}, {"TEV_LPT1", location}}));
  EXPECT_EQ(run.status, 57) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + location + ": Connection reset by peer\n");
  EXPECT_EQ(printer.Bytes(), "");
}

// A name that the resolver does not know, and one it never answers for:
// both are 68 within the resolution bound, with a note that says which,
// on socket:// and ipp:// alike.
TEST(TevNetwork, NameThatDoesNotResolveIs68WithANoteThatSaysSo) {
  const struct {
    testing::PrivateResolver::Dns dns;
    std::string socket_note;
    std::string ipp_note;
  } cases[] = {
      {testing::PrivateResolver::Dns::kNone,
       "cannot resolve the host: Name or service not known",
       "cannot resolve the host"},
      {testing::PrivateResolver::Dns::kSilent,
       "the name printer.example did not resolve within 5 s (the resolver "
       "gave no answer)",
       "the name printer.example did not resolve within 5 s (the resolver "
       "gave no answer)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.socket_note);
    testing::PrivateResolver resolver(c.dns);
    const std::string socket = "socket://printer.example:9100?snmp=off";
    const std::string ipp = "ipp://printer.example/ipp/print";
    ProcessResult socket_run, ipp_run;
    long long socket_ms = 0, ipp_ms = 0;
    // Side by side, as each may take the whole bound.
    std::thread other([&] {
      const long long start = MonotonicMs();
      ipp_run = RunProcess("tev", {"/RESET"}, PortOptions({{"TEV_LPT1", ipp}}));
      ipp_ms = MonotonicMs() - start;
    });
    const long long start = MonotonicMs();
    socket_run =
        RunProcess("tev", {"/RESET"}, PortOptions({{"TEV_LPT1", socket}}));
    socket_ms = MonotonicMs() - start;
    other.join();
    EXPECT_EQ(socket_run.status, 68) << socket_run.out << socket_run.err;
    EXPECT_EQ(socket_run.err, "tev: " + socket + ": " + c.socket_note + "\n");
    EXPECT_EQ(ipp_run.status, 68) << ipp_run.out << ipp_run.err;
    EXPECT_EQ(ipp_run.err, "tev: " + ipp + ": " + c.ipp_note + "\n");
    EXPECT_LT(socket_ms, 7000);
    EXPECT_LT(ipp_ms, 7000);
  }
}

// A helper that ends without an answer is named in the note with how it
// ended and the first line it said.
TEST(TevNetwork, HelperThatEndsWithoutAnAnswerIsTold) {
  struct Case {
    std::string script;
    std::string told;
  };
  const Case cases[] = {
      {"echo 'no way out' >&2; echo second >&2; exit 3",
       " (status 3): no way out"},
      {"kill -KILL $$", " (signal 9)"},
  };
  testing::TempDir tree;
  std::filesystem::create_directories(tree.File("bin"));
  std::filesystem::create_directories(tree.File("libexec/tev"));
  std::filesystem::copy_file(testing::BuiltTool("tev"), tree.File("bin/tev"));
  const std::string location = "socket://127.0.0.1:1?snmp=off";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string helper = tree.File("libexec/tev/tev-net");
    testing::WriteFileBytes(helper, "#!/bin/sh\n" + c.script + "\n");
    chmod(helper.c_str(), 0755);
    ProcessResult run = RunProcess(tree.File("bin/tev"), {"/RESET"},
                                   PortOptions({{"TEV_LPT1", location}}));
    EXPECT_EQ(run.status, 68) << run.out << run.err;
    EXPECT_EQ(run.err, "tev: " + location +
                           ": the network helper ended without an answer" +
                           c.told + "\n");
  }
}

// Without its helper, tev says which program it could not run and which
// package brings what the helper needs.
TEST(TevNetwork, MissingHelperIs68AndNamesThePackage) {
  testing::TempDir tree;
  std::filesystem::create_directories(tree.File("bin"));
  std::filesystem::copy_file(testing::BuiltTool("tev"), tree.File("bin/tev"));
  const std::string location = "socket://127.0.0.1:1?snmp=off";
  ProcessResult run = RunProcess(tree.File("bin/tev"), {"/RESET"},
                                 PortOptions({{"TEV_LPT1", location}}));
  EXPECT_EQ(run.status, 68) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + location + ": cannot run the network helper " +
                         tree.File("libexec/tev/tev-net") +
                         ": No such file or directory; install tev's "
                         "package again (the helper needs the package "
                         "libsnmp40)\n");
}

// The state letter of process `pid` ('Z' once it has ended unreaped), or
// nothing once it is gone.
std::optional<char> ProcessState(pid_t pid) {
  const std::string stat =
      testing::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t after = stat.rfind(") ");
  if (after == std::string::npos) return std::nullopt;
  return stat[after + 2];
}

// The helper of a tev that is killed outright, left waiting for a printer
// that never answers, does not outlive it.
TEST(TevNetwork, KilledTevTakesItsHelperWithIt) {
  LoopbackPrinter printer(Behaviour::kNeverAccept);
  ChildProcess tev;
  ASSERT_EQ(
      tev.Spawn(testing::ProcessSpec(
          "tev", {"/RESET"}, PortOptions({{"TEV_LPT1", printer.Location()}}))),
      0);
  const std::string pid = std::to_string(tev.pid());
  pid_t helper = -1;
  for (const long long limit = MonotonicMs() + 5000;
       helper < 0 && MonotonicMs() < limit; SleepMs(20)) {
    std::istringstream children(
        testing::ReadFileBytes("/proc/" + pid + "/task/" + pid + "/children"));
    for (pid_t child = 0; children >> child;) {
      if (testing::ReadFileBytes("/proc/" + std::to_string(child) + "/comm") ==
          "tev-net\n") {
        helper = child;
      }
    }
  }
  ASSERT_GT(helper, 0);
  // Past its first message from tev, it waits on the connection alone
  // (for ten seconds), no longer on tev's end of the channel.
  SleepMs(1000);
  tev.Signal(SIGKILL);
  std::optional<int> status = tev.Reap(MonotonicMs() + 5000);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
  std::optional<char> state = ProcessState(helper);
  for (const long long gone = MonotonicMs() + 3000;
       state && *state != 'Z' && MonotonicMs() < gone; SleepMs(20)) {
    state = ProcessState(helper);
  }
  EXPECT_TRUE(!state || *state == 'Z') << *state;
  if (state && *state != 'Z') kill(helper, SIGKILL);
}

}  // namespace
}  // namespace tev

// tev with network printers that report their own state over SNMP: a real
// agent (snmpsimd) and loopback listeners in a network of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/support/ipp_printer.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/private_hosts.h"
#include "tests/support/run_process.h"
#include "tests/support/snmp_agent.h"
#include "tests/support/snmp_relay.h"
#include "tests/support/tev_process.h"

namespace tev {
namespace {

using testing::LoopbackPrinter;
using testing::PortOptions;
using testing::PrivateHosts;
using testing::ProcessResult;
using testing::RunProcess;
using testing::SnmpAgent;
using testing::SnmpPrinterValues;
using Behaviour = LoopbackPrinter::Behaviour;

SnmpPrinterValues Values(int printer_status, const std::string& error_bits) {
  SnmpPrinterValues values;
  values.printer_status = printer_status;
  values.error_bits = error_bits;
  return values;
}

const std::string kReset =
    "\x1b"
    "E\r\n";

ProcessResult RunTevAt(const std::string& location) {
  return RunProcess("tev", {"/RESET"}, PortOptions({{"TEV_LPT1", location}}));
}

// Runs tev at `printer` while the agent reports the error bits `bits` and
// the device status `device_status`.
ProcessResult RunWhileReporting(SnmpAgent& agent, const std::string& bits,
                                int device_status,
                                const LoopbackPrinter& printer) {
  agent.SetErrorBits(bits);
  agent.SetDeviceStatus(device_status);
  return RunTevAt(printer.Location());
}

std::string Reported(const std::string& location, const std::string& what) {
  return "tev: " + location + ": the printer reports " + what +
         " (Test LaserJet 4000)\n";
}

TEST(TevSnmp, ReadyPrinterGetsTheBytesOnce) {
  SnmpAgent agent({});
  LoopbackPrinter printer(Behaviour::kReadAll);
  const int asked = agent.Requests();
  ProcessResult run = RunTevAt(printer.Location());
  EXPECT_EQ(run.status, 0) << run.out << run.err << agent.Log();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(printer.Bytes(), kReset);
  EXPECT_GT(agent.Requests(), asked);
}

TEST(TevSnmp, PrinterThatCannotPrintGetsNoByte) {
  SnmpAgent agent({});
  const struct {
    std::string bits;
    int device_status;
    int status;
    std::string words;
    std::string report;
  } cases[] = {
      {"4000", 2, 27, "no paper", "Printer error: offline or out of paper."},
      {"0400", 2, 25, "paper jam", "Printer error: offline or disconnected."},
      {"0800", 3, 25, "door open", "Printer error: offline or disconnected."},
      {"0020", 2, 25, "marker supply missing",
       "Printer error: offline or disconnected."},
      {"0200", 5, 24, "off line", "Unknown program error: # 24."},
      {"4400", 2, 27, "no paper, paper jam",
       "Printer error: offline or out of paper."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    LoopbackPrinter printer(Behaviour::kReadAll);
    ProcessResult run =
        RunWhileReporting(agent, c.bits, c.device_status, printer);
    EXPECT_EQ(run.status, c.status) << run.out << run.err << agent.Log();
    EXPECT_EQ(run.err, Reported(printer.Location(), c.words));
    EXPECT_NE(run.out.find("TEV Error - " + c.report + "\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(printer.Bytes(), "");
  }
}

TEST(TevSnmp, ConditionsOfOneTrayOrSupplyAreWarnings) {
  SnmpAgent agent({});
  const struct {
    std::string bits;
    int device_status;
    std::string words;
  } cases[] = {
      {"2000", 3, "low toner"},
      {"0004", 3, "an input tray empty"},
      {"0200", 2, "off line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    LoopbackPrinter printer(Behaviour::kReadAll);
    ProcessResult run =
        RunWhileReporting(agent, c.bits, c.device_status, printer);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, Reported(printer.Location(), c.words));
    EXPECT_EQ(printer.Bytes(), kReset);
  }
}

// The printer is busy with the job when it closes; what it reports next
// decides the run.
TEST(TevSnmp, StateAfterThePrinterTookTheBytesDecides) {
  const struct {
    std::string bits;  // set once the printer has taken the job
    int printer_status;
    int status;
    std::string err;
  } cases[] = {
      {"4000", 4, 27, "no paper"},
      {"0000", 3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    SnmpAgent agent(Values(4, "0000"));
    LoopbackPrinter printer(Behaviour::kReadAll);
    ProcessResult run;
    std::thread tev([&] { run = RunTevAt(printer.Location()); });
    const std::string bytes = printer.Bytes();
    agent.SetErrorBits(c.bits);
    agent.SetPrinterStatus(c.printer_status);
    tev.join();
    EXPECT_EQ(bytes, kReset);
    EXPECT_EQ(run.status, c.status) << run.out << run.err << agent.Log();
    EXPECT_EQ(run.err,
              c.err.empty() ? "" : Reported(printer.Location(), c.err));
  }
}

// No agent, or one that does not answer this community: the run is as
// without SNMP, within the second the helper waits for an answer.
TEST(TevSnmp, SilentAgentLeavesTheRunAsItWas) {
  testing::EnterPrivateNetwork();
  for (bool agent_running : {false, true}) {
    SCOPED_TRACE(agent_running ? "wrong community" : "no agent");
    std::optional<SnmpAgent> agent;
    if (agent_running) agent.emplace(Values(3, "4000"));
    LoopbackPrinter printer(Behaviour::kReadAll);
    const std::string location =
        printer.Location() + (agent_running ? "?community=private" : "");
    const long long start = MonotonicMs();
    ProcessResult run = RunTevAt(location);
    const long long took_ms = MonotonicMs() - start;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(printer.Bytes(), kReset);
    EXPECT_LT(took_ms, 5000);
  }
}

TEST(TevSnmp, SnmpOffAsksNothing) {
  SnmpAgent agent(Values(3, "4000"));
  LoopbackPrinter printer(Behaviour::kReadAll);
  const int asked = agent.Requests();
  ProcessResult run = RunTevAt(printer.Location() + "?snmp=off");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(printer.Bytes(), kReset);
  EXPECT_EQ(agent.Requests(), asked) << agent.Log();
}

TEST(TevSnmp, AgentAndPrinterOverIpv6) {
  SnmpAgent agent({});
  {
    LoopbackPrinter printer(Behaviour::kReadAll, true);
    ProcessResult run = RunTevAt(printer.Location());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(printer.Bytes(), kReset);
  }
  agent.SetErrorBits("4000");
  LoopbackPrinter printer(Behaviour::kReadAll, true);
  ProcessResult run = RunTevAt(printer.Location());
  EXPECT_EQ(run.status, 27) << run.out << run.err << agent.Log();
  EXPECT_EQ(printer.Bytes(), "");
  EXPECT_NE(agent.Log().find("source address ::1"), std::string::npos);
}

// tev resolves no name itself: the helper asks the system's resolver,
// which reads the test's own /etc/hosts.
TEST(TevSnmp, NameFromTheSystemsResolverReachesPrinterAndAgent) {
  SnmpAgent agent(Values(3, "2000"));
  PrivateHosts hosts("127.0.0.1 tev-printer.test\n");
  LoopbackPrinter printer(Behaviour::kReadAll);
  const std::string location =
      "socket://tev-printer.test:" + std::to_string(printer.port());
  ProcessResult run = RunTevAt(location);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, Reported(location, "low toner"));
  EXPECT_EQ(printer.Bytes(), kReset);
}

// The name's first address never answers; the second one does, and gets
// the job well within the connect time-out. The agent, when there is one,
// answers only at the second address, and is asked there.
TEST(TevSnmp, SilentFirstAddressGivesWayToTheNext) {
  PrivateHosts hosts("::1 tev-dual.test\n127.0.0.1 tev-dual.test\n");
  for (bool agent_running : {false, true}) {
    SCOPED_TRACE(agent_running ? "agent on the second address" : "no agent");
    std::optional<SnmpAgent> agent;
    if (agent_running)
      agent.emplace(Values(3, "2000"), testing::SnmpEndpoints::kIpv4);
    LoopbackPrinter silent(Behaviour::kNeverAccept, true);
    LoopbackPrinter printer(Behaviour::kReadAll, false, silent.port());
    const std::string location =
        "socket://tev-dual.test:" + std::to_string(printer.port());
    ProcessResult run = RunTevAt(location);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, agent_running ? Reported(location, "low toner") : "");
    EXPECT_EQ(printer.Bytes(), kReset);
  }
}

// An agent that takes SNMPv1 alone, as an old print server does: a relay
// that drops every other version unanswered.
TEST(TevSnmp, AgentThatTakesOnlyV1IsAskedInV1) {
  SnmpAgent agent(Values(3, "4000"), testing::SnmpEndpoints::kIpv6);
  testing::SnmpRelay relay({.delay_ms = 0, .v1_only = true});
  LoopbackPrinter printer(Behaviour::kReadAll);
  ProcessResult run = RunTevAt(printer.Location());
  EXPECT_EQ(run.status, 27) << run.out << run.err << agent.Log();
  EXPECT_EQ(run.err, Reported(printer.Location(), "no paper"));
  EXPECT_EQ(printer.Bytes(), "");
}

}  // namespace
}  // namespace tev

namespace tev {
namespace {

// An agent slower than a quarter of a second answers within the second
// tev gives it: its answer decides the run, with the description when
// the second holds the device's row as well.
TEST(TevSnmp, AgentThatAnswersWithinTheSecondDecides) {
  SnmpAgent agent(Values(3, "4000"), testing::SnmpEndpoints::kIpv6);
  const struct {
    int delay_ms;
    std::string description;
  } cases[] = {
      {400, " (Test LaserJet 4000)"},
      {800, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay_ms);
    testing::SnmpRelay relay({.delay_ms = c.delay_ms});
    LoopbackPrinter printer(Behaviour::kReadAll);
    ProcessResult run = RunTevAt(printer.Location());
    EXPECT_EQ(run.status, 27) << run.out << run.err << agent.Log();
    EXPECT_EQ(run.err, "tev: " + printer.Location() +
                           ": the printer reports no paper" + c.description +
                           "\n");
    EXPECT_EQ(printer.Bytes(), "");
  }
}

// The reading after the printer took the bytes has its second as well: a
// jam that the agent reports 400 ms after it was asked ends the run.
TEST(TevSnmp, ReadingAfterTheJobWaitsItsSecond) {
  SnmpAgent agent(Values(4, "0000"), testing::SnmpEndpoints::kIpv6);
  testing::SnmpRelay relay({.delay_ms = 400});
  LoopbackPrinter printer(Behaviour::kReadAll);
  ProcessResult run;
  std::thread tev([&] { run = RunTevAt(printer.Location()); });
  const std::string bytes = printer.Bytes();
  agent.SetErrorBits("0400");
  tev.join();
  EXPECT_EQ(bytes, kReset);
  EXPECT_EQ(run.status, 25) << run.out << run.err << agent.Log();
  EXPECT_EQ(run.err, Reported(printer.Location(), "paper jam"));
}

// An error state of a few KB (octets past the two that carry reasons) is
// read all the same, not dropped as too long for the helper's message.
TEST(TevSnmp, LongErrorStateIsStillRead) {
  SnmpAgent agent(Values(3, "40" + std::string(5000, '0')));
  LoopbackPrinter printer(Behaviour::kReadAll);
  ProcessResult run = RunTevAt(printer.Location());
  EXPECT_EQ(run.status, 27) << run.out << run.err << agent.Log();
  EXPECT_EQ(run.err, Reported(printer.Location(), "no paper"));
  EXPECT_EQ(printer.Bytes(), "");
}

// A run with nothing to send gives the printer no job: what it prints
// then (here, all the time) is someone else's, and is not followed.
TEST(TevSnmp, NothingSentFollowsNothing) {
  SnmpAgent agent(Values(4, "0000"));
  LoopbackPrinter printer(Behaviour::kReadAll);
  const long long start = MonotonicMs();
  testing::ProcessOptions options =
      PortOptions({{"TEV_LPT1", printer.Location()}});
  options.timeout_ms = 15000;
  ProcessResult run = RunProcess("tev", {}, options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(printer.Bytes(), "");
  EXPECT_LT(MonotonicMs() - start, 5000);
}

// The printer's page counter, read before the job and after it: the test
// raises it (or not) when the bytes have come, while the printer reports
// printing, and then lets it go idle.
TEST(TevSnmp, PageCounterTellsPrintedFromDelivered) {
  const struct {
    std::string options;
    long after;
    int status;
    std::string note;
  } cases[] = {
      {"", 101, 0, "the printer printed 1 page"},
      {"?confirm=required", 103, 0, "the printer printed 3 pages"},
      {"", 100, 0,
       "the printer took the bytes but did not confirm printing (its page "
       "counter did not move)"},
      {"?confirm=required", 100, 24,
       "the printer took the bytes but did not confirm printing (its page "
       "counter did not move)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options + std::to_string(c.after));
    SnmpPrinterValues values = Values(4, "0000");
    values.page_count = 100;
    SnmpAgent agent(values);
    LoopbackPrinter printer(Behaviour::kReadAll);
    const std::string location = printer.Location() + c.options;
    ProcessResult run;
    std::thread tev([&] {
      run = RunProcess("tev", {"/FF"}, PortOptions({{"TEV_LPT1", location}}));
    });
    const std::string bytes = printer.Bytes();
    if (c.after != 100) agent.SetPageCount(c.after);
    agent.SetPrinterStatus(3);
    tev.join();
    EXPECT_EQ(bytes, "\x0c\r\n");
    EXPECT_EQ(run.status, c.status) << run.out << run.err << agent.Log();
    EXPECT_EQ(run.err, "tev: " + location + ": " + c.note + "\n");
  }
  // Without a counter, confirmation cannot be had.
  SnmpAgent agent(Values(3, "0000"));
  LoopbackPrinter printer(Behaviour::kReadAll);
  const std::string location = printer.Location() + "?confirm=required";
  ProcessResult run = RunTevAt(location);
  EXPECT_EQ(run.status, 24) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + location +
                         ": the printer took the bytes but did not confirm "
                         "printing (it gives no page counter over SNMP)\n");
  EXPECT_EQ(printer.Bytes(), kReset);
}

}  // namespace
}  // namespace tev

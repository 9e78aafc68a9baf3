// tev with network printers that report their own state over SNMP: a real
// agent (snmpsimd) and loopback listeners in a network of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/support/ipp_printer.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/private_hosts.h"
#include "tests/support/run_process.h"
#include "tests/support/snmp_agent.h"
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
    agent.SetErrorBits(c.bits);
    agent.SetDeviceStatus(c.device_status);
    LoopbackPrinter printer(Behaviour::kReadAll);
    ProcessResult run = RunTevAt(printer.Location());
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
    agent.SetErrorBits(c.bits);
    agent.SetDeviceStatus(c.device_status);
    LoopbackPrinter printer(Behaviour::kReadAll);
    ProcessResult run = RunTevAt(printer.Location());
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
    if (agent_running) agent.emplace(Values(3, "2000"), false);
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

}  // namespace
}  // namespace tev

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

// An agent that takes SNMPv1 alone: a relay on 127.0.0.1:161 that passes
// v1 messages to the real agent on [::1]:161 and drops every other
// version unanswered, as an old print server does.
class V1OnlyRelay {
 public:
  V1OnlyRelay() {
    static const char kRelay[] = R"(
import select, socket
front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
front.bind(("127.0.0.1", 161))
backs = {}
clients = {}
while True:
    ready, _, _ = select.select([front] + list(backs.values()), [], [])
    for s in ready:
        if s is front:
            data, client = front.recvfrom(65535)
            at = 2 if data[1] < 0x80 else 2 + (data[1] & 0x7f)
            if data[at:at + 3] != b"\x02\x01\x00":
                continue
            if client not in backs:
                back = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
                back.connect(("::1", 161))
                backs[client] = back
                clients[back] = client
            backs[client].send(data)
        else:
            front.sendto(s.recv(65535), clients[s])
)";
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      execl("/usr/bin/python3", "python3", "-c", kRelay, nullptr);
      _exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      testing::ProcessOptions options;
      options.null_input = true;
      options.timeout_ms = 3000;
      if (RunProcess("/usr/bin/snmpget",
                     {"-v1", "-c", "public", "-t", "0.2", "-r", "0",
                      "127.0.0.1", "1.3.6.1.2.1.25.3.5.1.1.2"},
                     options)
              .status == 0) {
        return;
      }
      SleepMs(25);
    }
    Stop();
    throw std::runtime_error("the v1 relay did not come up");
  }
  ~V1OnlyRelay() { Stop(); }
  V1OnlyRelay(const V1OnlyRelay&) = delete;
  V1OnlyRelay& operator=(const V1OnlyRelay&) = delete;

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

TEST(TevSnmp, AgentThatTakesOnlyV1IsAskedInV1) {
  SnmpAgent agent(Values(3, "4000"), testing::SnmpEndpoints::kIpv6);
  V1OnlyRelay relay;
  LoopbackPrinter printer(Behaviour::kReadAll);
  ProcessResult run = RunTevAt(printer.Location());
  EXPECT_EQ(run.status, 27) << run.out << run.err << agent.Log();
  EXPECT_EQ(run.err, Reported(printer.Location(), "no paper"));
  EXPECT_EQ(printer.Bytes(), "");
}

}  // namespace
}  // namespace tev

// tev with line printer daemons (lpd:// entries): BSD lpd and CUPS's
// cups-lpd, each real and in a network of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/lpd_servers.h"
#include "tests/support/port_cases.h"
#include "tests/support/run_process.h"
#include "tests/support/snmp_agent.h"
#include "tests/support/tev_process.h"

namespace tev {
namespace {

using testing::BsdLpd;
using testing::CupsLpd;
using ::testing::HasSubstr;
using testing::PortOptions;
using testing::ProcessResult;
using testing::RunProcess;

// The cases a print queue is worth its time for: the quick transports
// take the rest. A run that sends nothing makes no job.
std::vector<testing::WireCase> QueueCases() {
  std::vector<testing::WireCase> cases;
  for (const testing::WireCase& c : testing::WireCases()) {
    if (c.on_slow_transports || c.bytes.empty()) cases.push_back(c);
  }
  return cases;
}

TEST(TevLpd, BsdLpdPrintsTheChannelsBytes) {
  BsdLpd lpd;
  for (const testing::WireCase& c : QueueCases()) {
    SCOPED_TRACE(c.port + " " + std::to_string(c.args.size()));
    // lpd writes each job from the start of its output file.
    lpd.Clear();
    ProcessResult run =
        RunProcess("tev", c.args, PortOptions({{"TEV_" + c.port, lpd.Uri()}}));
    EXPECT_EQ(run.status, 0) << run.out << run.err << lpd.Logs();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(lpd.Printed(), c.bytes);
  }
}

TEST(TevLpd, CupsLpdPrintsTheChannelsBytes) {
  CupsLpd lpd;
  ProcessResult run = RunProcess("tev", {"/RESET", "/LANDSCAPE", "/CPI:17"},
                                 PortOptions({{"TEV_LPT1", lpd.Uri()}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err << lpd.Logs();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(lpd.Printed(),
            "\x1b"
            "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n");
}

// What the daemons themselves refuse: a queue they do not serve, and a
// host that may not print. Nothing is printed.
TEST(TevLpd, RefusalsOfRealDaemonsNameTheStageAndTheQueue) {
  {
    BsdLpd lpd;
    ProcessResult run = RunProcess(
        "tev", {"/RESET"}, PortOptions({{"TEV_LPT1", lpd.Uri("nosuch")}}));
    EXPECT_EQ(run.status, 68) << run.out << run.err;
    EXPECT_EQ(run.err, "tev: " + lpd.Uri("nosuch") +
                           ": the server refused the receive-job command for "
                           "queue nosuch (answer 1)\n");
  }
  {
    BsdLpd lpd("192.0.2.1");
    ProcessResult run =
        RunProcess("tev", {"/RESET"}, PortOptions({{"TEV_LPT1", lpd.Uri()}}));
    EXPECT_EQ(run.status, 68) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr(": the server refused the receive-job "
                                   "command for queue q: "));
    EXPECT_THAT(run.err,
                HasSubstr("Your host does not have line printer access\n"));
    EXPECT_EQ(lpd.Printed(), "");
  }
  {
    CupsLpd lpd;
    ProcessResult run =
        RunProcess("tev", {"/PORT:LPT2", "/FF"},
                   PortOptions({{"TEV_LPT2", lpd.Uri("nosuch")}}));
    EXPECT_EQ(run.status, 68) << run.out << run.err;
    EXPECT_EQ(run.err, "tev: " + lpd.Uri("nosuch") +
                           ": the server refused the receive-job command for "
                           "queue nosuch (answer 1)\n");
  }
}

// A daemon acknowledges a job once it has spooled it; a stopped queue
// keeps it. tev says so and leaves the status alone.
TEST(TevLpd, AJobLeftInAStoppedQueueIsAWarning) {
  CupsLpd lpd;
  lpd.Pause();
  ProcessResult run =
      RunProcess("tev", {"/FF"}, PortOptions({{"TEV_LPT1", lpd.Uri()}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.err, HasSubstr("tev: " + lpd.Uri() +
                                 ": queue q still lists jobs after 3 s: "));
}

// reserve=rfc1179 takes a source port of 721 to 731: root's alone.
TEST(TevLpd, ReservedSourcePortPrintsAsRootAndIsExplainedWithout) {
  BsdLpd lpd;
  const std::string uri = "lpd://127.0.0.1:" + std::to_string(lpd.port()) +
                          "/q?reserve=rfc1179&snmp=off";
  if (geteuid() == 0) {
    ProcessResult run =
        RunProcess("tev", {"/FF"}, PortOptions({{"TEV_LPT1", uri}}));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(lpd.Printed(), "\f\r\n");
  }
  // Without root: as user nobody, in a child that drops to it.
  const std::vector<std::string> drop = {"--reuid=65534", "--regid=65534",
                                         "--clear-groups",
                                         testing::BuiltTool("tev"), "/FF"};
  ProcessResult run =
      geteuid() == 0
          ? RunProcess("/usr/bin/setpriv", drop,
                       PortOptions({{"TEV_LPT1", uri}}))
          : RunProcess("tev", {"/FF"}, PortOptions({{"TEV_LPT1", uri}}));
  EXPECT_EQ(run.status, 68) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + uri +
                         ": reserve=rfc1179 needs a source port of 721 to "
                         "731, which only root may take; run tev as root, or "
                         "leave the option out\n");
}

// A print box whose agent reports no paper: the run ends with 27 before
// the daemon gets a job, as for socket://.
TEST(TevLpd, PrintBoxReportingNoPaperGetsNoJob) {
  testing::SnmpPrinterValues no_paper;
  no_paper.error_bits = "4000";
  testing::SnmpAgent agent(no_paper);
  BsdLpd lpd;
  const std::string uri =
      "lpd://127.0.0.1:" + std::to_string(lpd.port()) + "/q";
  ProcessResult run =
      RunProcess("tev", {"/RESET"}, PortOptions({{"TEV_LPT1", uri}}));
  EXPECT_EQ(run.status, 27) << run.out << run.err << agent.Log();
  EXPECT_EQ(run.err, "tev: " + uri +
                         ": the printer reports no paper (Test LaserJet "
                         "4000)\n");
  EXPECT_FALSE(lpd.Spooling());
  EXPECT_EQ(lpd.Printed(), "");
}

}  // namespace
}  // namespace tev

// tev with network printers (socket:// entries) against loopback listeners.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/loopback_printer.h"
#include "tests/support/port_cases.h"
#include "tests/support/run_process.h"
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
    EXPECT_EQ(run.err.rfind("tev: " + printer.Location() + ": ", 0), 0u)
        << run.err;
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

}  // namespace
}  // namespace tev

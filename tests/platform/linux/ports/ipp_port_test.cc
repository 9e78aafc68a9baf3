// IPP ports in the test's own process: the address form, and the bounds on
// the helper and on printers that never answer, with shortened timeouts.
#include "platform/linux/ports/ipp_port.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/helper_path.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/ports/port_location.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_cases.h"
#include "tests/support/port_testing.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_process.h"

namespace tev {
namespace {

using ::testing::HasSubstr;
using testing::LoopbackPrinter;
using testing::RaisedCode;
using testing::ScopedEnv;
using testing::ScopedPortTimeouts;
using testing::TempDir;

// Rows marked false leave the other fields at their defaults, since nothing is compared for them.
// In the valid rows a missing port becomes "631", an IPv6 host loses its brackets, and the path
// keeps its escapes: "Office%20Jet" is not decoded. Ports 0 and 65536 lie just outside the
// accepted range.
TEST(IppLocation, ParsesSchemeHostPortAndPath) {
  const struct {
    std::string_view text;
    bool valid;
    bool secure = false;
    std::string host = {};
    std::string port = {};
    std::string resource = {};
  } cases[] = {
      {"ipp://printer/ipp/print", true, false, "printer", "631", "/ipp/print"},
      {"ipps://printer:8443/ipp/print", true, true, "printer", "8443",
       "/ipp/print"},
      {"ipp://192.168.1.20/", true, false, "192.168.1.20", "631", "/"},
      {"ipp://[::1]:8631/ipp/print", true, false, "::1", "8631", "/ipp/print"},
      {"ipp://[fe80::1]/printers/Office%20Jet", true, false, "fe80::1", "631",
       "/printers/Office%20Jet"},
      {"ipp://printer", false},
      {"ipp://printer:631", false},
      {"ipp:///ipp/print", false},
      {"ipp://printer:0/ipp/print", false},
      {"ipp://printer:65536/ipp/print", false},
      {"ipp://::1/ipp/print", false},
      {"ipp://user@printer/ipp/print", false},
      {"ipp://printer/ipp print", false},
      {"ipp://printer/ipp/print?queue=1", false},
      {"ipp://printer/ipp/print#x", false},
      {"ipp://printer/ipp/%2", false},
      {"ipp://printer/ipp/%zz", false},
      {"ipp://printer/ipp/\x1b[2J", false},
      {"ipp://printer/caf\xc3\xa9", false},
      {"IPP://printer/ipp/print", true, false, "printer", "631", "/ipp/print"},
      {"http://printer/ipp/print", false},
  };
  for (const auto& c : cases) {
    std::optional<IppLocation> parsed = ParseIppLocation(c.text);
    // ASSERT leaves the whole test at the first row that disagrees, so the checks below never
    // dereference an empty result; rows rightly refused go on to the next one.
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(parsed->secure, c.secure) << c.text;
    EXPECT_EQ(parsed->host, c.host) << c.text;
    EXPECT_EQ(parsed->port, c.port) << c.text;
    EXPECT_EQ(parsed->resource, c.resource) << c.text;
  }
}

// The scheme is right but the path is missing, and that is found at the opening, before a byte is
// written. The note repeats the address as it was given.
TEST(IppPort, MalformedAddressIs68AtTheOpening) {
  ScopedEnv env("TEV_LPT1", "ipp://printer");
  EXPECT_EQ(testing::HostOpenCode(PortId::kPrinterDevice),
            kErrorDeviceUnavailable);
  EXPECT_EQ(HostNote(),
            "tev: ipp://printer: not an IPP printer address; write it as "
            "ipp://HOST[:PORT]/PATH; most printers take "
            "ipp://HOST/ipp/print");
}

// The paths are compared as text, so the ".." has to stay in the result; a HelperPath that
// resolved it would fail here even though it named the same file.
TEST(IppPort, TheHelperLivesInLibexecBesideTheProgramsDirectory) {
  EXPECT_EQ(HelperPath("tev-ipp"),
            std::string(TEV_BIN_DIR) + "/../libexec/tev/tev-ipp");
}

// Writes the job through an opened port and closes it; the code raised.
int SendJob(PortId port, std::string_view bytes) {
  // Discards a note left by an earlier step, so that the one a test checks afterwards belongs to
  // this job.
  TakeHostNote();
  // Opening, writing and closing all happen inside the call, because a failure may show at any of
  // the three. The explicit Close() matters: the device hands over the job's outcome there at the
  // latest, and 0 means that none of the steps raised a code.
  return RaisedCode([&] {
    std::unique_ptr<PortDevice> device = HostPortOpener().Open(port);
    device->Write(bytes);
    device->Close();
  });
}

TEST(IppPort, PrinterThatNeverTakesTheConnectionIs24AtTheConnectBound) {
  // PortTimeouts() returns settings shared by the whole process, so the guard stands before the
  // first change to them.
  ScopedPortTimeouts timeouts;
  PortTimeouts().connect_ms = 300;
  LoopbackPrinter printer(LoopbackPrinter::Behaviour::kNeverAccept);
  const std::string uri =
      "ipp://127.0.0.1:" + std::to_string(printer.port()) + "/ipp/print";
  ScopedEnv env("TEV_COM2", uri);
  const long long started = MonotonicMs();
  // The literal is split because E is a hexadecimal digit: written in one piece, "\x1bE" would be
  // read as a single escape instead of ESC followed by E.
  EXPECT_EQ(SendJob(PortId::kCom2,
                    "\x1b"
                    "E\r"),
            kErrorDeviceTimeout);
  // Only the connect bound is shortened here. With the other bounds at 10 s for an answer and 60 s
  // for the job, the limit on the helper as a whole would be about 122 s, so ending within 5 s
  // shows that the connect bound itself did the work.
  EXPECT_LT(MonotonicMs() - started, 5000);
  EXPECT_EQ(HostNote(), "tev: " + uri + ": no answer within 300 ms");
}

TEST(IppPort, ASecurePortThatGetsNoTlsAnswerIs24) {
  ScopedPortTimeouts timeouts;
  // Both bounds get the same value, so the note reads 300 ms whichever of the two runs out during
  // the handshake.
  PortTimeouts().ipp_answer_ms = 300;
  PortTimeouts().connect_ms = 300;
  LoopbackPrinter printer(LoopbackPrinter::Behaviour::kKeepOpen);
  const std::string uri =
      "ipps://127.0.0.1:" + std::to_string(printer.port()) + "/ipp/print";
  ScopedEnv env("TEV_LPT2", uri);
  const long long started = MonotonicMs();
  EXPECT_EQ(SendJob(PortId::kLpt2, "\x0c\r\n"), kErrorDeviceTimeout);
  EXPECT_LT(MonotonicMs() - started, 5000);
  EXPECT_EQ(HostNote(), "tev: " + uri + ": no answer within 300 ms");
}

// The helper bounds the TLS handshake with an alarm; a tev started with the
// alarm signal blocked (the mask passes to the helper) keeps that bound.
TEST(IppPort, TheTlsBoundHoldsWhenTevRunsWithTheAlarmBlocked) {
  ScopedPortTimeouts timeouts;
  PortTimeouts().ipp_answer_ms = 300;
  PortTimeouts().connect_ms = 300;
  // Shortening the job bound too brings the limit on the whole helper down to 300 + 5 x 300 + 300
  // + 2 x 300 + 2000 = 4700 ms, so the test ends soon even if the alarm never fires.
  PortTimeouts().ipp_job_ms = 300;
  sigset_t alarm_only, previous;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  // Blocked before the job starts, because a child process takes over the signal mask at fork and
  // keeps it through exec.
  sigprocmask(SIG_BLOCK, &alarm_only, &previous);
  LoopbackPrinter printer(LoopbackPrinter::Behaviour::kKeepOpen);
  const std::string uri =
      "ipps://127.0.0.1:" + std::to_string(printer.port()) + "/ipp/print";
  ScopedEnv env("TEV_LPT2", uri);
  const int code = SendJob(PortId::kLpt2, "\x0c\r\n");
  // Restored before the checks, so that later tests in this process do not run with the alarm
  // blocked.
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(code, kErrorDeviceTimeout);
  // The note is what tells the two bounds apart. A helper killed from outside would give the same
  // code, but its note would speak of the IPP helper and 4700 ms.
  EXPECT_EQ(HostNote(), "tev: " + uri + ": no answer within 300 ms");
}

TEST(IppPort, AHungHelperIsKilledAtItsBoundAnd24) {
  ScopedPortTimeouts timeouts;
  PortTimeouts().connect_ms = 100;
  PortTimeouts().ipp_answer_ms = 100;
  PortTimeouts().ipp_job_ms = 100;
  TempDir dir;
  const std::string helper = dir.File("tev-ipp");
  const std::string pid_file = dir.File("pid");
  // The shell writes its own process number and then turns into sleep through exec, which keeps
  // that number. The file therefore names the very process that has to be killed, with no child
  // left behind it.
  testing::WriteFileBytes(
      helper, "#!/bin/sh\necho $$ > " + pid_file + "\nexec sleep 600\n");
  chmod(helper.c_str(), 0755);
  ScopedHelper fake("tev-ipp", helper);
  // Nothing needs to listen at this address, as the script that stands in for the helper never
  // connects.
  ScopedEnv env("TEV_LPT1", "ipp://127.0.0.1/ipp/print");
  const long long started = MonotonicMs();
  EXPECT_EQ(SendJob(PortId::kPrinterDevice,
                    "\x1b"
                    "E\r\n"),
            kErrorDeviceTimeout);
  const long long took_ms = MonotonicMs() - started;
  // connect + 5 answers + job + a cancel's connect and answer + 2 s of
  // room.
  EXPECT_EQ(HostNote(),
            "tev: ipp://127.0.0.1/ipp/print: the IPP helper gave no answer "
            "within 2900 ms");
  // The sum is 100 + 5 x 100 + 100 + 100 + 100 + 2000 = 2900 ms. The lower check shows that the
  // helper got all of its time, the upper one that killing it added little.
  EXPECT_GE(took_ms, 2900);
  EXPECT_LT(took_ms, 6000);
  const int pid = std::stoi(testing::ReadFileBytes(pid_file));
  // Signal 0 delivers nothing and only asks whether the process exists. A killed child that has
  // not been waited for still exists, so ESRCH shows that the helper was both killed and reaped.
  EXPECT_EQ(kill(pid, 0), -1) << "the helper is still running";
  EXPECT_EQ(errno, ESRCH);
}

TEST(IppPort, HelperGetsTheBytesAndTheAddressAsArguments) {
  TempDir dir;
  const std::string helper = dir.File("tev-ipp");
  // The script drains its input before it answers, then records its arguments one to a line and
  // its environment. The answer comes last, so the three files are complete by the time the job is
  // reported as done.
  testing::WriteFileBytes(
      helper, "#!/bin/sh\ncat > " + dir.File("job") +
                  "\nprintf '%s\\n' \"$@\" > " + dir.File("args") + "\nenv > " +
                  dir.File("env") +
                  "\nprintf 'completed\\tjob 1 completed\\n'\n");
  chmod(helper.c_str(), 0755);
  ScopedHelper fake("tev-ipp", helper);
  ScopedEnv env("TEV_LPT3", "ipp://[::1]:8631/ipp/print");
  // Set in the test's own environment so that there is something to hold back; without it the last
  // check would pass for nothing.
  ScopedEnv cups_server("CUPS_SERVER", "elsewhere.example");
  EXPECT_EQ(SendJob(PortId::kLpt3, "\x1b(s2Q\b\r\n\r\n"), 0) << HostNote();
  EXPECT_EQ(testing::ReadFileBytes(dir.File("job")), "\x1b(s2Q\b\r\n\r\n");
  // No timeouts are changed in this test, so these are the default bounds in milliseconds. The
  // address follows them as written, with its brackets and port.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("args")),
            "10000\n10000\n60000\nipp://[::1]:8631/ipp/print\n");
  // Nothing from the environment but HOME steers the helper.
  EXPECT_THAT(testing::ReadFileBytes(dir.File("env")),
              ::testing::Not(HasSubstr("CUPS_SERVER")));
}

// Through a queue of the local CUPS server, the helper gets the queue's
// name in its own form, and the variables that choose the server.
TEST(IppPort, CupsQueueGoesToTheHelperByNameWithTheServersVariables) {
  TempDir dir;
  const std::string helper = dir.File("tev-ipp");
  testing::WriteFileBytes(
      helper, "#!/bin/sh\ncat > " + dir.File("job") +
                  "\nprintf '%s\\n' \"$@\" > " + dir.File("args") + "\nenv > " +
                  dir.File("env") +
                  "\nprintf 'completed\\tjob 1 completed\\n'\n");
  chmod(helper.c_str(), 0755);
  ScopedHelper fake("tev-ipp", helper);
  // One variable that has to reach the helper and one that must not, so the test covers both sides
  // of the choice.
  ScopedEnv cups_server("CUPS_SERVER", "/run/cups/cups.sock");
  ScopedEnv other("TEV_SOMETHING", "else");
  // The port is opened directly with a queue name instead of through an address variable. This
  // lies outside RaisedCode, so the code below covers the write and the close alone.
  std::unique_ptr<PortDevice> device =
      OpenCupsQueuePort(PortId::kPrinterDevice, "desk");
  EXPECT_EQ(RaisedCode([&] {
              device->Write("\x0c\r\n");
              device->Close();
            }),
            0)
      << HostNote();
  EXPECT_EQ(testing::ReadFileBytes(dir.File("job")), "\x0c\r\n");
  // The leading "--cups" marks the other form of the call: the bounds keep their order, and the
  // bare queue name stands where the address would be.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("args")),
            "--cups\n10000\n10000\n60000\ndesk\n");
  const std::string env = testing::ReadFileBytes(dir.File("env"));
  // The newline in the expected text pins the end of the value, so a longer path would not match.
  EXPECT_THAT(env, HasSubstr("CUPS_SERVER=/run/cups/cups.sock\n"));
  EXPECT_THAT(env, ::testing::Not(HasSubstr("TEV_SOMETHING")));
}

// A helper that takes long says so on a terminal's standard error.
TEST(IppPort, ASlowJobSaysWhatItWaitsForOnATerminal) {
  ScopedPortTimeouts timeouts;
  // The script sleeps for 500 ms, well past this 100 ms, so the notice is due while the helper is
  // still running.
  PortTimeouts().wait_notice_ms = 100;
  TempDir dir;
  const std::string helper = dir.File("tev-ipp");
  testing::WriteFileBytes(helper,
                          "#!/bin/sh\ncat >/dev/null\nsleep 0.5\n"
                          "printf 'completed\\tjob 1 completed\\n'\n");
  chmod(helper.c_str(), 0755);
  ScopedHelper fake("tev-ipp", helper);
  ScopedEnv env("TEV_LPT1", "ipp://127.0.0.1/ipp/print");
  testing::TerminalStandardError terminal;
  const int code = SendJob(PortId::kPrinterDevice, "\x0c\r\n");
  const std::string said = terminal.Take();
  EXPECT_EQ(code, 0) << HostNote();
  // Connect, five answers, the job, a cancel's connect and answer, and
  // 2 s of room.
  EXPECT_EQ(said,
            "tev: ipp://127.0.0.1/ipp/print has not finished the job yet; "
            "waiting up to 142 s\n");
}

// The word before the tab decides the code, and the text after it does not. "stopped" and
// "timeout" share one code, and a word that is not known counts as the device being unavailable.
TEST(IppPort, HelperAnswersBecomeTheChannelsCodes) {
  struct Case {
    std::string answer;
    PortId port;
    int code;
  };
  std::vector<Case> cases = {
      {"completed\tjob 1 completed", PortId::kPrinterDevice, 0},
      {"paper\tjob 2 aborted", PortId::kCom1, kErrorOutOfPaper},
      {"stopped\tjob 3 aborted", PortId::kLpt1, kErrorDeviceTimeout},
      {"fault\tjob 4 aborted", PortId::kLpt1, kErrorDeviceFault},
      {"unavailable\tConnection refused", PortId::kCom1,
       kErrorDeviceUnavailable},
      {"timeout\tno answer within 10 s", PortId::kLpt3, kErrorDeviceTimeout},
      {"nonsense\t", PortId::kLpt1, kErrorDeviceUnavailable},
  };
  // A refused job is the channel's refused write.
  for (const testing::RefusedWriteCase& c : testing::RefusedWriteCases()) {
    // The code for a refusal depends on the port, so these rows come from the shared table of
    // refused writes instead of being spelled out here.
    cases.push_back({"refused\tjob 5 canceled", c.port, c.code});
  }
  TempDir dir;
  const std::string helper = dir.File("tev-ipp");
  // Set once for all rows, since the path stays the same and each row only rewrites the script
  // behind it.
  ScopedHelper fake("tev-ipp", helper);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The answer becomes part of a quoted printf format in the script, so a new row must not
    // contain a percent sign or a single quote.
    testing::WriteFileBytes(
        helper, "#!/bin/sh\ncat >/dev/null\nprintf '" + c.answer + "\\n'\n");
    chmod(helper.c_str(), 0755);
    ScopedEnv env(
        std::string("TEV_") + std::string(PortNameText(c.port)).substr(0, 4),
        "ipp://127.0.0.1/ipp/print");
    EXPECT_EQ(SendJob(c.port, "\x0c\r\n"), c.code);
  }
}

}  // namespace
}  // namespace tev

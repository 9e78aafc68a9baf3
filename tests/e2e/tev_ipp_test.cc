// tev with IPP printers (ipp:// entries): a real ippeveprinter in a network
// of the test's own, and loopback listeners that refuse or never answer.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/linux/ports/child_process.h"
#include "tests/support/cups_server.h"
#include "tests/support/http_answerer.h"
#include "tests/support/ipp_printer.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_cases.h"
#include "tests/support/port_holding_process.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_process.h"
#include "tests/support/scripted_ipp_printer.h"
#include "tests/support/tev_process.h"

namespace tev {
namespace {

using ::testing::HasSubstr;
using testing::HttpAnswerer;
using testing::IppPrinter;
using testing::LoopbackListener;
using testing::LoopbackPrinter;
using testing::PortOptions;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;
using ::tev::ChildProcess;

const std::string kGetJob = "/usr/share/cups/ipptool/get-job-attributes.test";

// tev's options for a run against the real printer: the port variables,
// and room for the printer's own pace on a busy machine.
testing::ProcessOptions PrinterOptions(
    std::vector<std::pair<std::string, std::string>> env) {
  testing::ProcessOptions options = PortOptions(std::move(env));
  options.timeout_ms = 130000;
  return options;
}

// The value ipptool shows for one attribute, or "" when it shows none.
std::string Attribute(const std::string& shown, const std::string& name) {
  std::size_t at = shown.find(" " + name + " (");
  if (at == std::string::npos) return {};
  std::size_t value = shown.find(" = ", at);
  return shown.substr(value + 3, shown.find('\n', value) - value - 3);
}

TEST(TevIpp, PclPrinterGetsTheChannelsBytesAsPcl) {
  IppPrinter printer({});
  int job = 0;
  for (const testing::WireCase& c : testing::WireCases()) {
    if (!c.on_slow_transports) continue;
    SCOPED_TRACE(c.port);
    ++job;
    ProcessResult run = RunProcess(
        "tev", c.args, PrinterOptions({{"TEV_" + c.port, printer.Uri()}}));
    EXPECT_EQ(run.status, 0) << run.out << run.err << printer.Logs();
    EXPECT_EQ(run.err, "");
    const std::string name = std::to_string(job) + "-tev.pcl";
    EXPECT_EQ(testing::ReadFileBytes(printer.dir().File("spool/" + name)),
              c.bytes);
    std::string shown =
        printer.IppTool(printer.Uri() + "/" + std::to_string(job), kGetJob);
    EXPECT_EQ(Attribute(shown, "document-format-supplied"),
              "application/vnd.hp-PCL")
        << shown;
    EXPECT_EQ(Attribute(shown, "job-state"), "completed") << shown;
  }
  // Nothing to send: the printer is asked whether it is there, and gets no
  // job.
  ProcessResult nothing =
      RunProcess("tev", {}, PrinterOptions({{"TEV_LPT1", printer.Uri()}}));
  EXPECT_EQ(nothing.status, 0) << nothing.out << nothing.err;
  EXPECT_EQ(nothing.err, "");
  EXPECT_EQ(printer.SpooledJobs().size(), 3u);
  EXPECT_THAT(printer.Logs(), HasSubstr("Get-Printer-Attributes"));
}

// Runs tev /RESET on every port against `printer`, which refuses the job:
// each run ends with the port's refused-write code and `note`.
void ExpectEveryPortRefused(IppPrinter& printer, const std::string& note) {
  for (const testing::RefusedWriteCase& c : testing::RefusedWriteCases()) {
    SCOPED_TRACE(c.variable);
    ProcessResult run =
        RunProcess("tev", OnPort(c, {"/RESET"}),
                   PrinterOptions({{c.variable, printer.Uri()}}));
    EXPECT_EQ(run.status, c.code) << run.out << run.err << printer.Logs();
    EXPECT_EQ(run.err, note);
  }
}

// ippeveprinter takes an octet-stream document only when it recognises
// the bytes as a format it lists; PCL command lines are not among them,
// so it refuses the job: tev's refused-write code, with the printer's word.
TEST(TevIpp, OctetStreamPrinterGetsOctetStreamAndItsRefusalIsReported) {
  IppPrinter::Options options;
  options.formats = "application/octet-stream";
  IppPrinter printer(options);
  ExpectEveryPortRefused(printer,
                         "tev: " + printer.Uri() +
                             ": the printer refused Print-Job: "
                             "client-error-attributes-or-values-not-supported "
                             "(\"Unsupported document-format mimeMediaType "
                             "value.\"); the printer reports \"Idle.\"\n");
  EXPECT_THAT(printer.Logs(),
              HasSubstr("Print-Job document-format=\"application/"
                        "octet-stream\""));
  EXPECT_THAT(printer.Logs(), ::testing::Not(HasSubstr("vnd.hp-PCL")));
}

// tev sends no user name and password: a printer that asks for them
// refuses the job, which is the channel's refused-write code.
TEST(TevIpp, PrinterThatAsksForAPasswordRefusesTheJob) {
  IppPrinter::Options options;
  options.authenticate = true;
  IppPrinter printer(options);
  ExpectEveryPortRefused(printer, "tev: " + printer.Uri() +
                                      ": the printer asks for a user name and "
                                      "password, which tev does not send\n");
  EXPECT_TRUE(printer.SpooledJobs().empty());
}

TEST(TevIpp, PrinterStateReasonsDuringTheJobDecideTheStatus) {
  TempDir control;
  const std::string script = control.File("print");
  // The job's command sets the case's state reasons and, before it ends
  // with the case's status, takes them away again, so that the next job
  // starts without them; it runs long enough for tev to see the state
  // while the job is going.
  testing::WriteFileBytes(script, "#!/bin/sh\ncat " + control.File("state") +
                                      " >&2\nsleep 1\necho 'STATE: none' "
                                      ">&2\nexit $(cat " +
                                      control.File("exit") + ")\n");
  chmod(script.c_str(), 0755);
  IppPrinter::Options options;
  options.command = script;
  IppPrinter printer(options);
  // How each outcome reaches tev from a real printer; which reason gives
  // which outcome is the table of IppPrinterState.ReasonsGiveTheOutcome...
  const struct {
    std::string state;
    int exit;
    std::vector<std::string> args;
    int status;
    std::string note;  // after "tev: URI: job N "; "" for none
  } cases[] = {
      // Aborted without a reason: the channel's refused write.
      {"STATE: none\n",
       1,
       {"/FF"},
       57,
       "aborted; the printer reports \"Idle.\""},
      {"STATE: none\n",
       1,
       {"/PORT:LPT1", "/FF"},
       68,
       "aborted; the printer reports \"Idle.\""},
      // A job that completes is a success, whatever the printer said.
      {"STATE: media-jam-error\n", 0, {"/FF"}, 0, ""},
      {"STATE: media-jam-error\n",
       1,
       {"/FF"},
       25,
       "aborted; the printer reports \"Printing.\" (media-jam-warning)"},
      {"STATE: paused\n",
       1,
       {"/PORT:LPT1", "/FF"},
       24,
       "aborted; the printer reports \"Printing.\" (paused-warning)"},
      {"STATE: media-empty-error\n",
       1,
       {"/PORT:COM1", "/RESET"},
       27,
       "aborted; the printer reports \"Printing.\" (media-empty-warning)"},
  };
  int job = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state + c.args[0]);
    ++job;
    testing::WriteFileBytes(control.File("state"), c.state);
    testing::WriteFileBytes(control.File("exit"), std::to_string(c.exit));
    ProcessResult run =
        RunProcess("tev", c.args,
                   PrinterOptions({{"TEV_LPT1", printer.Uri()},
                                   {"TEV_COM1", printer.Uri()}}));
    EXPECT_EQ(run.status, c.status) << run.out << run.err << printer.Logs();
    EXPECT_EQ(run.err, c.note.empty()
                           ? ""
                           : "tev: " + printer.Uri() + ": job " +
                                 std::to_string(job) + " " + c.note + "\n");
  }
}

// The tev-ipp helpers still running that were left to this process (a
// subreaper, so that the orphans of its children come to it); those that
// have ended by now are reaped.
std::vector<pid_t> HelpersLeft() {
  std::vector<pid_t> helpers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "PID (COMM) STATE PPID ..."
    const std::string stat =
        testing::ReadFileBytes(entry.path().string() + "/stat");
    const std::size_t after = stat.rfind(") ");
    if (stat.find(" (tev-ipp) ") == std::string::npos ||
        after == std::string::npos) {
      continue;
    }
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + after + 2, "%c %d", &state, &parent) != 2 ||
        parent != getpid()) {
      continue;
    }
    const pid_t pid = std::stoi(name);
    int status = 0;
    if (state == 'Z' && waitpid(pid, &status, WNOHANG) == pid) continue;
    helpers.push_back(pid);
  }
  return helpers;
}

// tev ended while its job prints takes its helper with it, and the job
// is canceled on the printer: by the signal tev passes on, or, when tev is
// killed outright, by the one the helper gets at its parent's end.
TEST(TevIpp, EndingTevEndsTheHelperAndCancelsTheJob) {
  TempDir control;
  const std::string script = control.File("print");
  testing::WriteFileBytes(
      script, "#!/bin/sh\ntouch " + control.File("started") + "\nsleep 3\n");
  chmod(script.c_str(), 0755);
  IppPrinter::Options options;
  options.command = script;
  IppPrinter printer(options);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int job = 0;
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal);
    ++job;
    std::filesystem::remove(control.File("started"));
    ChildProcess tev;
    ASSERT_EQ(
        tev.Spawn(testing::ProcessSpec(
            "tev", {"/RESET"}, PrinterOptions({{"TEV_LPT1", printer.Uri()}}))),
        0);
    const long long limit = MonotonicMs() + 20000;
    while (!std::filesystem::exists(control.File("started")) &&
           MonotonicMs() < limit) {
      SleepMs(20);
    }
    ASSERT_TRUE(std::filesystem::exists(control.File("started")))
        << printer.Logs();
    tev.Signal(signal);
    std::optional<int> status = tev.Reap(MonotonicMs() + 5000);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << *status;
    // tev waits for its helper before it ends; killed outright, it leaves
    // the helper to cancel on its own.
    const long long gone = MonotonicMs() + (signal == SIGKILL ? 5000 : 0);
    while (!HelpersLeft().empty() && MonotonicMs() < gone) {
      SleepMs(20);
    }
    EXPECT_THAT(HelpersLeft(), ::testing::IsEmpty());
    // ippeveprinter ends a canceled job once its command is done.
    std::string shown;
    const long long ended = MonotonicMs() + 15000;
    do {
      SleepMs(200);
      shown =
          printer.IppTool(printer.Uri() + "/" + std::to_string(job), kGetJob);
    } while (Attribute(shown, "job-state") == "processing" &&
             MonotonicMs() < ended);
    EXPECT_EQ(Attribute(shown, "job-state"), "canceled")
        << shown << printer.Logs();
  }
  // Started to ignore SIGHUP (as under nohup), tev and its helper keep
  // ignoring it, and the job goes to its end.
  std::filesystem::remove(control.File("started"));
  ChildProcess ignoring;
  ASSERT_EQ(ignoring.Spawn(testing::ProcessSpec(
                "/usr/bin/nohup", {testing::BuiltTool("tev"), "/RESET"},
                PrinterOptions({{"TEV_LPT1", printer.Uri()}}))),
            0);
  const long long limit = MonotonicMs() + 20000;
  while (!std::filesystem::exists(control.File("started")) &&
         MonotonicMs() < limit) {
    SleepMs(20);
  }
  ignoring.Signal(SIGHUP);
  ignoring.Pump(MonotonicMs() + 20000);
  std::optional<int> status = ignoring.Reap(MonotonicMs() + 5000);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << *status << ignoring.out() << ignoring.err();
  EXPECT_EQ(
      Attribute(printer.IppTool(printer.Uri() + "/5", kGetJob), "job-state"),
      "completed");
}

// ipps://: the printer's certificate is trusted on first use and kept in
// HOME's .cups/ssl; a printer at the same address with another
// certificate is refused before it gets a job.
TEST(TevIpp, SecurePrinterCertificateIsKeptAndAChangedOneIs68) {
  TempDir home;
  const std::string kept = home.File(".cups/ssl/127.0.0.1.crt");
  auto run_tev = [&](const IppPrinter& printer) {
    return RunProcess("tev", {"/PORT:LPT1", "/RESET"},
                      PrinterOptions({{"TEV_LPT1", printer.SecureUri()},
                                      {"HOME", home.path()}}));
  };
  int port = 0;
  {
    IppPrinter first({});
    port = first.port();
    // First use, then again with the certificate now kept.
    for (int job = 1; job <= 2; ++job) {
      SCOPED_TRACE(job);
      ProcessResult run = run_tev(first);
      EXPECT_EQ(run.status, 0) << run.out << run.err << first.Logs();
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(first.SpooledJobs().size(), static_cast<std::size_t>(job));
      EXPECT_TRUE(std::filesystem::exists(kept));
    }
  }
  const std::string first_certificate = testing::ReadFileBytes(kept);
  IppPrinter::Options options;
  options.port = port;
  IppPrinter second(options);
  ProcessResult changed = run_tev(second);
  EXPECT_EQ(changed.status, 68) << changed.out << changed.err << second.Logs();
  EXPECT_THAT(changed.out, HasSubstr("TEV Error - Device unavailable: LPT1"));
  EXPECT_EQ(changed.err,
            "tev: " + second.SecureUri() +
                ": the printer's certificate changed since it was first "
                "used; the one first seen is kept in " +
                kept +
                " (delete it if the printer's certificate was replaced)\n");
  EXPECT_TRUE(second.SpooledJobs().empty());
  EXPECT_EQ(testing::ReadFileBytes(kept), first_certificate);

  // A kept certificate that cannot be read is not replaced silently.
  testing::WriteFileBytes(kept, "not a certificate\n");
  ProcessResult corrupt = run_tev(second);
  EXPECT_EQ(corrupt.status, 68) << corrupt.out << corrupt.err;
  EXPECT_EQ(corrupt.err, "tev: " + second.SecureUri() +
                             ": the certificate kept for the printer in " +
                             kept +
                             " cannot be read (delete it to trust the "
                             "printer's present certificate)\n");
  EXPECT_EQ(testing::ReadFileBytes(kept), "not a certificate\n");
  EXPECT_TRUE(second.SpooledJobs().empty());

  // The user who replaced the certificate deletes the kept one.
  std::filesystem::remove(kept);
  ProcessResult replaced = run_tev(second);
  EXPECT_EQ(replaced.status, 0) << replaced.out << replaced.err;
  EXPECT_EQ(second.SpooledJobs().size(), 1u);
  EXPECT_NE(testing::ReadFileBytes(kept), first_certificate);
}

// Without a HOME to keep the certificate in, the job still goes, with a
// warning that nothing was kept.
TEST(TevIpp, SecurePrinterWithoutAPlaceForItsCertificatePrintsAndWarns) {
  IppPrinter printer({});
  TempDir dir;
  const std::string file_home = dir.File("not-a-directory");
  testing::WriteFileBytes(file_home, "");
  const struct {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset;
    std::string why;
  } cases[] = {
      {{}, {"HOME"}, "HOME is not set"},
      {{{"HOME", file_home}},
       {},
       "cannot make " + file_home + "/.cups: Not a directory"},
      {{{"HOME", "relative/home"}},
       {},
       "HOME is not an absolute path (relative/home)"},
  };
  std::size_t jobs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto env = c.env;
    env.emplace_back("TEV_LPT1", printer.SecureUri());
    testing::ProcessOptions options = PrinterOptions(env);
    options.unset_env = c.unset;
    ProcessResult run = RunProcess("tev", {"/RESET"}, options);
    EXPECT_EQ(run.status, 0) << run.out << run.err << printer.Logs();
    EXPECT_EQ(run.err, "tev: " + printer.SecureUri() +
                           ": the printer's certificate is not kept (" + c.why +
                           "), so a changed one will not be noticed\n");
    EXPECT_EQ(printer.SpooledJobs().size(), ++jobs);
  }
}

// Also with nothing to send: the printer is asked for its attributes.
// Waits, at most five seconds, for something to listen on a loopback
// port.
bool Listens(int port) {
  for (int i = 0; i < 250; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected =
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (connected) return true;
    SleepMs(20);
  }
  return false;
}

// An ipps:// printer behind an OpenSSL front end, which speaks TLS 1.3
// and sends session tickets after the handshake: the job goes, as through
// the printer's own TLS.
TEST(TevIpp, SecurePrinterBehindATls13FrontEndPrints) {
  IppPrinter printer({});
  TempDir dir;
  const std::string key = dir.File("key.pem"), cert = dir.File("cert.pem");
  ProcessResult made =
      RunProcess("/usr/bin/openssl",
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                  key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1"});
  ASSERT_EQ(made.status, 0) << made.err;
  const int port = LoopbackPrinter::ClosedPort();
  testing::ProcessOptions quiet;
  quiet.null_input = true;
  ChildProcess front;
  ASSERT_EQ(front.Spawn(testing::ProcessSpec(
                "/usr/bin/socat",
                {"OPENSSL-LISTEN:" + std::to_string(port) +
                     ",bind=127.0.0.1,reuseaddr,fork,cert=" + cert + ",key=" +
                     key + ",verify=0,openssl-min-proto-version=TLS1.3",
                 "TCP:127.0.0.1:" + std::to_string(printer.port())},
                quiet)),
            0);
  ASSERT_TRUE(Listens(port));
  const std::string uri =
      "ipps://127.0.0.1:" + std::to_string(port) + "/ipp/print";
  ProcessResult run =
      RunProcess("tev", {"/RESET"},
                 PrinterOptions({{"TEV_LPT1", uri}, {"HOME", dir.path()}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err << printer.Logs();
  EXPECT_EQ(run.err, "");
  const auto jobs = printer.SpooledJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].second,
            "\x1b"
            "E\r\n");
}

// A certificate of the test's own for 127.0.0.1 in `dir`, valid between
// the two dates (YYYYMMDDHHMMSSZ), made by openssl as its own CA.
void MakeCertificate(const TempDir& dir, const std::string& start,
                     const std::string& end) {
  testing::WriteFileBytes(dir.File("index.txt"), "");
  testing::WriteFileBytes(dir.File("serial"), "01\n");
  testing::WriteFileBytes(
      dir.File("ca.conf"),
      "[ca]\ndefault_ca = here\n[here]\ndir = " + dir.path() +
          "\ndatabase = $dir/index.txt\nserial = "
          "$dir/serial\nnew_certs_dir = $dir\ndefault_md "
          "= sha256\npolicy = any\n[any]\ncommonName = "
          "supplied\n");
  ProcessResult request = RunProcess(
      "/usr/bin/openssl",
      {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", dir.File("key.pem"),
       "-out", dir.File("req.pem"), "-subj", "/CN=127.0.0.1"});
  ASSERT_EQ(request.status, 0) << request.err;
  ProcessResult signed_ = RunProcess(
      "/usr/bin/openssl",
      {"ca", "-batch", "-config", dir.File("ca.conf"), "-selfsign", "-keyfile",
       dir.File("key.pem"), "-in", dir.File("req.pem"), "-out",
       dir.File("cert.pem"), "-startdate", start, "-enddate", end});
  ASSERT_EQ(signed_.status, 0) << signed_.err;
}

// A TLS front end on a free loopback port before the printer at
// `printer_port`, with the certificate of MakeCertificate in `dir`.
int StartTlsFrontEnd(ChildProcess& front, const TempDir& dir,
                     int printer_port) {
  const int port = LoopbackPrinter::ClosedPort();
  testing::ProcessOptions quiet;
  quiet.null_input = true;
  EXPECT_EQ(
      front.Spawn(testing::ProcessSpec(
          "/usr/bin/socat",
          {"OPENSSL-LISTEN:" + std::to_string(port) +
               ",bind=127.0.0.1,reuseaddr,fork,cert=" + dir.File("cert.pem") +
               ",key=" + dir.File("key.pem") + ",verify=0",
           "TCP:127.0.0.1:" + std::to_string(printer_port)},
          quiet)),
      0);
  EXPECT_TRUE(Listens(port));
  return port;
}

// A certificate whose time has not come is told apart from an expired
// one: the clocks are the likely fault. A plain ipp:// request to a port
// that takes only TLS is told to use ipps://.
TEST(TevIpp, CertificateDatesAndTlsOnlyPortsAreNamed) {
  IppPrinter printer({});
  const struct {
    std::string start, end;
    std::string note;
  } cases[] = {
      {"20991231000000Z", "21001231000000Z",
       "the printer's certificate is not valid yet (check the clocks of this "
       "machine and the printer)"},
      {"20000101000000Z", "20010101000000Z",
       "the printer's certificate has expired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    TempDir dir;
    MakeCertificate(dir, c.start, c.end);
    ChildProcess front;
    const int port = StartTlsFrontEnd(front, dir, printer.port());
    const std::string where =
        "127.0.0.1:" + std::to_string(port) + "/ipp/print";
    ProcessResult secure =
        RunProcess("tev", {"/RESET"},
                   PrinterOptions({{"TEV_LPT1", "ipps://" + where},
                                   {"HOME", dir.path()}}));
    EXPECT_EQ(secure.status, 68) << secure.out << secure.err;
    EXPECT_THAT(secure.err,
                ::testing::StartsWith("tev: ipps://" + where + ": " + c.note));
    ProcessResult plain = RunProcess(
        "tev", {"/RESET"},
        PrinterOptions({{"TEV_LPT1", "ipp://" + where}, {"HOME", dir.path()}}));
    EXPECT_EQ(plain.status, 68) << plain.out << plain.err;
    EXPECT_THAT(plain.err,
                ::testing::EndsWith("; the printer takes only TLS at this "
                                    "port: use ipps://" +
                                    where + "\n"));
  }
  EXPECT_TRUE(printer.SpooledJobs().empty());
}

TEST(TevIpp, NothingListeningIs68WithANote) {
  const std::string uri =
      "ipp://127.0.0.1:" + std::to_string(LoopbackPrinter::ClosedPort()) +
      "/ipp/print";
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"/RESET"}, {}}) {
    SCOPED_TRACE(args.size());
    ProcessResult run =
        RunProcess("tev", args, PortOptions({{"TEV_LPT1", uri}}));
    EXPECT_EQ(run.status, 68) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("TEV Error - Device unavailable"));
    EXPECT_EQ(run.err, "tev: " + uri + ": Connection refused\n");
  }
}

// The start of an IPP answer: version 2.0, status successful-ok, request
// 1, the operation attributes' tag, and attributes-charset.
const std::string kIppAnswerStart = std::string(
    "\x02\x00\x00\x00\x00\x00\x00\x01\x01"
    "\x47\x00\x12"
    "attributes-charset"
    "\x00\x05"
    "utf-8",
    37);

// Printers that answer wrongly end the run at once (libcups alone would
// send a redirected request again for ever), with a note that says what
// the printer did.
TEST(TevIpp, WrongAnswersEndTheRunAtOnceWithWhatThePrinterDid) {
  const std::string kEmpty = "Content-Length: 0\r\n\r\n";
  const struct {
    std::string answer;
    int status;
    std::string note;
  } cases[] = {
      {"HTTP/1.1 301 Moved Permanently\r\nLocation: "
       "ipp://office.example/ipp/print\r\n" +
           kEmpty,
       68,
       "the printer points to ipp://office.example/ipp/print (HTTP 301 Moved "
       "Permanently); name that address in the port variable"},
      {"HTTP/1.1 307 Temporary Redirect\r\nLocation: "
       "http://office.example:631/\x1b[2J\r\n" +
           kEmpty,
       68,
       "the printer points to http://office.example:631/?[2J (HTTP 307); "
       "name that address in the port variable"},
      {"HTTP/1.1 303 See Other\r\n" + kEmpty, 68,
       "the printer points elsewhere without saying where (HTTP 303 See "
       "Other)"},
      {"HTTP/1.1 403 Forbidden\r\n" + kEmpty, 57,
       "forbidden: the printer takes no job from here (HTTP 403 Forbidden)"},
      {"HTTP/1.1 503 Service Unavailable\r\n" + kEmpty, 24,
       "busy: the printer takes no job now (HTTP 503 Service Unavailable)"},
      // An attribute whose name would be 65535 bytes long.
      {"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
       "Content-Length: 12\r\n\r\n" +
           kIppAnswerStart.substr(0, 9) + "\x47\xff\xff",
       68, "malformed IPP answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    HttpAnswerer printer(c.answer);
    const long long started = MonotonicMs();
    ProcessResult run = RunProcess("tev", {"/RESET"},
                                   PortOptions({{"TEV_LPT1", printer.Uri()}}));
    const long long took_ms = MonotonicMs() - started;
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(run.err, "tev: " + printer.Uri() + ": " + c.note + "\n");
    EXPECT_LT(took_ms, 2000);
    EXPECT_LE(printer.connections(), 2);
  }
}

// An answer that never ends is read up to its limit: the run ends with
// the refused-write code, and the helper's memory stays small.
TEST(TevIpp, EndlessAnswerIsCutAtItsLimitInLittleMemory) {
  auto chunk = [](const std::string& data) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
  };
  // Another value of the attribute before, 32752 bytes, again and again.
  const std::string value =
      std::string("\x41\x00\x00\x7f\xf0", 5) + std::string(0x7ff0, 'x');
  HttpAnswerer printer(
      "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
      "Transfer-Encoding: chunked\r\n\r\n" +
          chunk(kIppAnswerStart + value),
      chunk(value));
  ProcessResult run = RunProcess("tev", {"/PORT:LPT1", "/RESET"},
                                 PortOptions({{"TEV_LPT1", printer.Uri()}}));
  EXPECT_EQ(run.status, 68) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + printer.Uri() +
                         ": the printer's answer is larger than 1 MiB\n");
  // What was read stops at the limit: beyond it, only what the sockets'
  // buffers hold on loopback was taken.
  std::printf("bytes taken from the printer: %lld\n", printer.bytes_sent());
  EXPECT_LT(printer.bytes_sent(), 16ll << 20);
  std::printf("peak memory of tev and its helper: %ld KiB\n", run.peak_kib);
  EXPECT_GT(run.peak_kib, 0);
  EXPECT_LT(run.peak_kib, 32 * 1024);
}

// A printer that answers a plain request with HTTP 426 and then speaks no
// TLS: the note says to use ipps://.
TEST(TevIpp, UpgradeRequiredSaysToUseIpps) {
  HttpAnswerer printer(
      "HTTP/1.1 426 Upgrade Required\r\nConnection: Upgrade\r\n"
      "Upgrade: TLS/1.2, HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
  ProcessResult run = RunProcess("tev", {"/PORT:LPT1", "/RESET"},
                                 PortOptions({{"TEV_LPT1", printer.Uri()}}));
  EXPECT_EQ(run.status, 68) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + printer.Uri() +
                         ": the printer asks for TLS (HTTP 426 Upgrade "
                         "Required): use ipps://" +
                         printer.Uri().substr(6) + "\n");
}

// A whole answer of 2 MiB (a list of attributes far beyond what a printer
// says of itself) is refused as larger than the limit, not taken.
TEST(TevIpp, AnswerOverTheLimitIsRefusedEvenWhenItEnds) {
  const std::string value =
      std::string("\x41\x00\x00\x7f\xf0", 5) + std::string(0x7ff0, 'x');
  std::string body = kIppAnswerStart;
  while (body.size() < (2u << 20)) body += value;
  body += "\x03";
  HttpAnswerer printer(
      "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  ProcessResult run = RunProcess("tev", {"/PORT:LPT1", "/RESET"},
                                 PortOptions({{"TEV_LPT1", printer.Uri()}}));
  EXPECT_EQ(run.status, 68) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + printer.Uri() +
                         ": the printer's answer is larger than 1 MiB\n");
}

// A listener that takes every connection and drops it gives no IPP
// answer: 68, with a note that says so (libcups' own text for it is
// "Success"). libcups connects again after a drop, so every connection is
// dropped, not only the first.
TEST(TevIpp, ListenerThatDropsEveryConnectionIs68WithANote) {
  LoopbackListener listener(4);
  std::thread dropper([&listener] {
    for (;;) {
      int connection = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;  // shut down: the test is over
      close(connection);
    }
  });
  const std::string uri =
      "ipp://127.0.0.1:" + std::to_string(listener.port()) + "/ipp/print";
  ProcessResult run = RunProcess("tev", {"/PORT:LPT1", "/RESET"},
                                 PortOptions({{"TEV_LPT1", uri}}));
  listener.Shutdown();
  dropper.join();
  EXPECT_EQ(run.status, 68) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("TEV Error - Device unavailable: LPT1\r\n"));
  EXPECT_EQ(run.err, "tev: " + uri +
                         ": no IPP answer (the printer closed the "
                         "connection)\n");
}

TEST(TevIpp, ListenerThatNeverAnswersIs24AfterTenSeconds) {
  // The system takes the connection into the backlog; nobody ever reads
  // the request or answers it.
  LoopbackListener listener(4);
  const std::string uri =
      "ipp://127.0.0.1:" + std::to_string(listener.port()) + "/ipp/print";
  const long long started = MonotonicMs();
  ProcessResult run = RunProcess("tev", {"/PORT:COM1", "/RESET"},
                                 PortOptions({{"TEV_COM1", uri}}));
  const long long took_ms = MonotonicMs() - started;
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 24) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + uri + ": no answer within 10 s\n");
  EXPECT_GE(took_ms, 9000);
}

// The default port without a port variable, on a machine where neither
// /dev/lp0 nor /dev/usb/lp0 exists: the local CUPS server's queue for a
// printer on this machine stands in. The printer is ippeveprinter on
// 127.0.0.1:60000, where ipp-usb would serve a USB printer; a queue for a
// network printer does not count.
TEST(TevIpp, DefaultPortPrintsThroughTheLocalPrintersCupsQueue) {
  if (geteuid() != 0) GTEST_SKIP() << "cupsd runs its backends as lp";
  IppPrinter::Options options;
  options.port = 60000;
  IppPrinter printer(options);
  testing::HideDefaultPrinterDevices();
  ASSERT_NE(access("/dev/lp0", F_OK), 0);
  ASSERT_NE(access("/dev/usb/lp0", F_OK), 0);
  ASSERT_EQ(access("/dev/null", W_OK), 0);
  testing::CupsServer cups;
  const testing::ProcessOptions run_options =
      PrinterOptions({{"CUPS_SERVER", cups.socket()}});
  const std::vector<std::string> args = {"/RESET", "/LANDSCAPE", "/CPI:17"};

  cups.AddQueue("office", "socket://192.0.2.1:9100");
  ProcessResult none = RunProcess("tev", args, run_options);
  EXPECT_EQ(none.status, 68) << none.out << none.err;
  EXPECT_EQ(none.err,
            "tev: neither /dev/lp0 nor /dev/usb/lp0 exists, and CUPS has no "
            "queue for a printer on this machine; set TEV_LPT1 to the "
            "printer's device, a file, socket://HOST[:PORT] or "
            "ipp://HOST/ipp/print, or for a printer set up in CUPS "
            "TEV_LPT1=ipp://localhost/printers/QUEUE (lpstat -v lists the "
            "queues)\n");

  cups.AddQueue("desk", printer.Uri());
  ProcessResult one = RunProcess("tev", args, run_options);
  EXPECT_EQ(one.status, 0) << one.out << one.err << cups.Log()
                           << printer.Logs();
  EXPECT_EQ(one.err,
            "tev: neither /dev/lp0 nor /dev/usb/lp0 exists; printing through "
            "the CUPS queue desk (TEV_LPT1=ipp://localhost/printers/desk "
            "chooses it for good)\n"
            "tev: ipp://localhost/printers/desk: job 1 completed: the printer "
            "printed 1 page\n");
  const auto jobs = printer.SpooledJobs();
  ASSERT_EQ(jobs.size(), 1u) << cups.Log() << printer.Logs();
  EXPECT_EQ(jobs[0].second,
            "\x1b"
            "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n");

  // The same when /dev/usb/lp0 is there but CUPS's usb backend holds it:
  // here a terminal in exclusive mode, held by what /proc shows as a
  // backend of cupsd, and tev run as another user than root (root would
  // get it open all the same).
  testing::PseudoTerminal terminal;
  ASSERT_EQ(chown(terminal.slave_path().c_str(), 65534, 65534), 0);
  testing::PortHoldingProcess::Options backend_options;
  backend_options.hold = testing::PortHoldingProcess::Hold::kExclusive;
  backend_options.name = "usb";
  backend_options.parent_name = "cupsd";
  backend_options.printer = "desk";
  backend_options.as_nobody = true;
  testing::PortHoldingProcess backend(terminal.slave_path(), backend_options);
  testing::HideDefaultPrinterDevices(terminal.slave_path());
  ProcessResult held =
      RunProcess("/usr/bin/setpriv",
                 {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                  testing::BuiltTool("tev"), "/RESET"},
                 run_options);
  EXPECT_EQ(held.status, 0) << held.out << held.err << cups.Log();
  EXPECT_EQ(held.err, "tev: /dev/usb/lp0 is held by process " +
                          std::to_string(backend.pid()) +
                          " (usb), CUPS's usb backend; printing through the "
                          "CUPS queue desk "
                          "(TEV_LPT1=ipp://localhost/printers/desk chooses it "
                          "for good)\n"
                          "tev: ipp://localhost/printers/desk: job 2 "
                          "completed: the printer printed 1 page\n");
  ASSERT_EQ(printer.SpooledJobs().size(), 2u) << cups.Log();
  EXPECT_EQ(printer.SpooledJobs()[1].second,
            "\x1b"
            "E\r\n");
  backend.Release();
  ASSERT_EQ(umount("/dev/usb/lp0"), 0);
  ASSERT_EQ(unlink("/dev/usb/lp0"), 0);

  cups.AddQueue("usb-desk", "usb://HP/DeskJet%20500?serial=1");
  ProcessResult several = RunProcess("tev", args, run_options);
  EXPECT_EQ(several.status, 68) << several.out << several.err;
  EXPECT_EQ(several.err,
            "tev: neither /dev/lp0 nor /dev/usb/lp0 exists, and CUPS has 2 "
            "queues for a printer on this machine; choose one:\n"
            "  TEV_LPT1=ipp://localhost/printers/desk\n"
            "  TEV_LPT1=ipp://localhost/printers/usb-desk\n");
  EXPECT_EQ(printer.SpooledJobs().size(), 2u);

  // A port variable always wins.
  TempDir dir;
  ProcessResult chosen =
      RunProcess("tev", args,
                 PrinterOptions({{"CUPS_SERVER", cups.socket()},
                                 {"TEV_LPT1", dir.File("job.prn")}}));
  EXPECT_EQ(chosen.status, 0) << chosen.out << chosen.err;
  EXPECT_EQ(chosen.err, "");
  EXPECT_EQ(testing::ReadFileBytes(dir.File("job.prn")), jobs[0].second);
}

// tev finds the helper beside its own program, in ../libexec/tev/; a copy
// of tev without it, or with a helper that cannot load libcups, says what
// to install.
TEST(TevIpp, MissingHelperOrLibcupsIs68AndNamesThePackage) {
  TempDir root;
  std::filesystem::create_directories(root.File("bin"));
  std::filesystem::copy_file(testing::BuiltTool("tev"), root.File("bin/tev"));
  const std::string uri = "ipp://127.0.0.1:1/ipp/print";
  const std::string helper = root.File("bin/../libexec/tev/tev-ipp");
  ProcessResult missing = RunProcess(root.File("bin/tev"), {"/RESET"},
                                     PortOptions({{"TEV_LPT1", uri}}));
  EXPECT_EQ(missing.status, 68) << missing.out << missing.err;
  EXPECT_EQ(missing.err, "tev: " + uri + ": cannot run the IPP helper " +
                             root.File("libexec/tev/tev-ipp") +
                             ": No such file or directory; install tev's "
                             "package again (the helper needs the package "
                             "libcups2)\n");

  // Nor can the default port ask CUPS for the local printer's queue.
  if (access("/dev/lp0", F_OK) != 0 && access("/dev/usb/lp0", F_OK) != 0) {
    ProcessResult no_queue =
        RunProcess(root.File("bin/tev"), {"/RESET"}, PortOptions({}));
    EXPECT_EQ(no_queue.status, 68) << no_queue.out << no_queue.err;
    EXPECT_THAT(no_queue.err,
                HasSubstr("tev: neither /dev/lp0 nor /dev/usb/lp0 exists, and "
                          "CUPS cannot be asked (cannot run the IPP helper " +
                          root.File("libexec/tev/tev-ipp") +
                          ": No such file or directory); set TEV_LPT1 "));
  }

  // What the dynamic loader does when the library is not there.
  std::filesystem::create_directories(root.File("libexec/tev"));
  testing::WriteFileBytes(
      helper,
      "#!/bin/sh\necho 'tev-ipp: error while loading shared libraries: "
      "libcups.so.2: cannot open shared object file: No such file or "
      "directory' >&2\nexit 127\n");
  chmod(helper.c_str(), 0755);
  ProcessResult no_library = RunProcess(root.File("bin/tev"), {"/RESET"},
                                        PortOptions({{"TEV_LPT1", uri}}));
  EXPECT_EQ(no_library.status, 68) << no_library.out << no_library.err;
  EXPECT_EQ(no_library.err,
            "tev: " + uri +
                ": the IPP helper cannot start (tev-ipp: error while loading "
                "shared libraries: libcups.so.2: cannot open shared object "
                "file: No such file or directory); install the package "
                "libcups2\n");
}

// A job that cannot be read is said to be so, not to be too large.
TEST(TevIpp, HelperSaysWhyItCannotReadTheJob) {
  const std::string helper =
      std::string(TEV_BIN_DIR) + "/../libexec/tev/tev-ipp";
  ProcessResult run = RunProcess(
      "/bin/sh", {"-c", "exec " + helper +
                            " 1000 1000 1000 ipp://127.0.0.1:1/ipp/print < /"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "refused\tcannot read the job: Is a directory\n");
}

TEST(TevIpp, HelperRefusesMalformedArguments) {
  const std::string helper =
      std::string(TEV_BIN_DIR) + "/../libexec/tev/tev-ipp";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"1000", "1000", "1000"},
      {"1000", "1000", "1000", "socket://127.0.0.1/ipp/print"},
      {"1000", "1000", "1000", "ipp://127.0.0.1"},
      {"1000", "1000", "1000", "ipp://127.0.0.1/ipp print"},
      {"1000", "1000", "1000", "ipp://127.0.0.1/ipp/print?x=1"},
      {"1000", "1000", "1000", "ipp://user@127.0.0.1/ipp/print"},
      {"0", "1000", "1000", "ipp://127.0.0.1/ipp/print"},
      {"1000", "-5", "1000", "ipp://127.0.0.1/ipp/print"},
      {"1000", "1000", "1e3", "ipp://127.0.0.1/ipp/print"},
      {"1000", "1000", "1000", "ipp://127.0.0.1/ipp/print", "extra"},
      {"--queues", "1000"},
      {"--queues", "0", "1000"},
      {"--queues", "1000", "1000", "extra"},
      {"--cups", "1000", "1000", "1000"},
      {"--cups", "1000", "1000", "x", "desk"},
  };
  for (const auto& args : cases) {
    testing::ProcessOptions options;
    options.null_input = true;
    ProcessResult run = RunProcess(helper, args, options);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("usage: tev-ipp"));
  }
}

// The IPP helper run as tev runs it, with bounds of the test's own: a
// second for the connection, `answer_ms` for each answer, `job_ms` for the
// job, and a reset as the job.
ProcessResult RunIppHelper(
    const std::vector<std::string>& args,
    std::vector<std::pair<std::string, std::string>> env = {}) {
  testing::ProcessOptions options;
  options.input =
      "\x1b"
      "E\r\n";
  options.env = std::move(env);
  options.timeout_ms = 15000;
  return RunProcess(std::string(TEV_BIN_DIR) + "/../libexec/tev/tev-ipp", args,
                    options);
}

bool Received(testing::ScriptedIppPrinter& printer, int operation) {
  const std::vector<int> operations = printer.Operations();
  return std::find(operations.begin(), operations.end(), operation) !=
         operations.end();
}

// A printer that took the job but will not say how it goes (it refuses
// Get-Job-Attributes, or gives job-state with another tag) ends the
// follow-up at once: the job was delivered, and the note says that its
// state is not known. (A scripted printer: no real one misbehaves so.)
TEST(TevIpp, PrinterThatWillNotTellTheJobsStateEndsTheFollowUpAtOnce) {
  auto job_group = [](const std::string& attribute) {
    return testing::GroupAnswer(testing::kJobGroup, attribute);
  };
  struct Case {
    testing::ScriptedAnswer job_answer;
    std::string note;  // after "tev: URI: "; empty for none
  };
  const std::vector<Case> cases = {
      {testing::StatusAnswer(0x0501),
       "job 7 was taken, but its state cannot be read (the printer refused "
       "Get-Job-Attributes: server-error-operation-not-supported), so whether "
       "it printed is not known"},
      {testing::StatusAnswer(0x0401),
       "job 7 was taken, but its state cannot be read (the printer refused "
       "Get-Job-Attributes: client-error-forbidden), so whether it printed "
       "is not known"},
      {job_group(testing::IppAttribute(testing::kKeywordTag,
                                       "job-state-reasons", "none")),
       "job 7 was taken, but its state cannot be read (the printer gives no "
       "job-state), so whether it printed is not known"},
      // job-state as a plain integer: completed.
      {job_group(testing::IppAttribute(testing::kIntegerTag, "job-state", 9)),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    testing::ScriptedIppPrinter printer(
        {{testing::kGetPrinterAttributes, testing::IdlePrinterAnswer()},
         {testing::kPrintJob, testing::TakenJobAnswer()},
         {testing::kGetJobAttributes, c.job_answer}});
    testing::ProcessOptions options =
        PortOptions({{"TEV_LPT1", printer.Uri()}});
    options.timeout_ms = 20000;
    const long long started = MonotonicMs();
    ProcessResult run = RunProcess("tev", {"/RESET"}, options);
    EXPECT_LT(MonotonicMs() - started, 5000);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, c.note.empty()
                           ? ""
                           : "tev: " + printer.Uri() + ": " + c.note + "\n");
  }
}

// A run that fails leaves no job queued to print later: the job is
// canceled, and the note says so, or that it could not be.
TEST(TevIpp, JobThatDidNotEndIsCanceled) {
  const std::string pending =
      std::string(1, testing::kJobGroup) +
      testing::IppAttribute(testing::kEnumTag, "job-state", 3);
  const struct {
    int cancel_status;
    std::string after;
  } cases[] = {
      {0, "; job 7 was canceled"},
      {0x0400,
       "; job 7 could not be canceled and is still queued on the printer, "
       "where it may print later: cancel it from the printer's panel or web "
       "page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    testing::ScriptedIppPrinter printer(
        {{testing::kGetPrinterAttributes, testing::IdlePrinterAnswer()},
         {testing::kPrintJob, testing::TakenJobAnswer()},
         {testing::kGetJobAttributes,
          testing::GroupAnswer(testing::kJobGroup, pending)},
         {testing::kCancelJob, testing::StatusAnswer(c.cancel_status)}});
    ProcessResult run = RunIppHelper({"1000", "1000", "1000", printer.Uri()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "timeout\tjob 7 did not end within 1 s (pending)" +
                           c.after + "\n");
    EXPECT_TRUE(Received(printer, testing::kCancelJob));
  }
}

// An answer that trickles in, a byte every 300 ms, never lets one wait
// pass the answer bound: the bound holds for the answer as a whole, and
// the job is canceled on a connection of its own.
TEST(TevIpp, TricklingAnswerEndsAtTheAnswerBound) {
  const std::string pending =
      std::string(1, testing::kJobGroup) +
      testing::IppAttribute(testing::kEnumTag, "job-state", 3);
  testing::ScriptedIppPrinter printer(
      {{testing::kGetPrinterAttributes, testing::IdlePrinterAnswer()},
       {testing::kPrintJob, testing::TakenJobAnswer()},
       {testing::kGetJobAttributes,
        testing::GroupAnswer(testing::kJobGroup, pending, 300)},
       {testing::kCancelJob, testing::StatusAnswer(0)}});
  const long long started = MonotonicMs();
  ProcessResult run = RunIppHelper({"1000", "1000", "5000", printer.Uri()});
  const long long took_ms = MonotonicMs() - started;
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, "timeout\tno answer within 1 s; job 7 was canceled\n");
  EXPECT_LT(took_ms, 4000);
  EXPECT_TRUE(Received(printer, testing::kCancelJob));
}

// Ctrl-C while the helper still connects (to a printer that never
// answers): there is no job to cancel yet, and tev ends at once.
TEST(TevIpp, InterruptWhileConnectingEndsAtOnce) {
  LoopbackPrinter silent(LoopbackPrinter::Behaviour::kNeverAccept);
  const std::string uri =
      "ipp://127.0.0.1:" + std::to_string(silent.port()) + "/ipp/print";
  ChildProcess tev;
  ASSERT_EQ(tev.Spawn(testing::ProcessSpec("tev", {"/RESET"},
                                           PortOptions({{"TEV_LPT1", uri}}))),
            0);
  // The helper is under way by then, in the connection's wait.
  SleepMs(700);
  const long long interrupted = MonotonicMs();
  tev.Signal(SIGINT);
  std::optional<int> status = tev.Reap(MonotonicMs() + 5000);
  const long long took_ms = MonotonicMs() - interrupted;
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
  EXPECT_LT(took_ms, 500);
}

// A paused CUPS queue (cupsdisable) shows at the first reading: the
// printer is stopped with reason paused, and the job waits for someone to
// resume it. The run ends then, with the job canceled, not after the job
// bound.
TEST(TevIpp, PausedCupsQueueEndsTheRunAtOnceAndCancelsTheJob) {
  if (geteuid() != 0) GTEST_SKIP() << "cupsd runs its backends as lp";
  testing::CupsServer cups;
  LoopbackPrinter printer(LoopbackPrinter::Behaviour::kReadAll);
  cups.AddQueue("paused", printer.Location());
  testing::ProcessOptions options;
  options.env = {{"CUPS_SERVER", cups.socket()}};
  options.null_input = true;
  ASSERT_EQ(RunProcess("/usr/sbin/cupsdisable", {"paused"}, options).status, 0)
      << cups.Log();
  const long long started = MonotonicMs();
  ProcessResult run =
      RunIppHelper({"--cups", "2000", "2000", "20000", "paused"},
                   {{"CUPS_SERVER", cups.socket()}});
  EXPECT_LT(MonotonicMs() - started, 5000);
  EXPECT_THAT(run.out, ::testing::StartsWith("stopped\tjob 1 pending while "
                                             "the printer is stopped; the "
                                             "printer reports"))
      << run.err << cups.Log();
  EXPECT_THAT(run.out, HasSubstr("(paused)"));
  EXPECT_THAT(run.out, ::testing::EndsWith("; job 1 was canceled\n"));
  ProcessResult queued =
      RunProcess("/usr/bin/lpstat", {"-o", "paused"}, options);
  EXPECT_EQ(queued.out, "") << queued.err;
}

// A printer whose languages leave PCL out (ippeveprinter makes its
// printer-device-id from its formats) is named with what it lists, before
// its refusal of the job: a reason for that refusal.
TEST(TevIpp, PrinterListingNoPclIsWarnedAboutBesideItsRefusal) {
  IppPrinter::Options options;
  options.formats = "application/pdf,application/octet-stream";
  IppPrinter printer(options);
  ProcessResult run = RunProcess("tev", {"/RESET"},
                                 PrinterOptions({{"TEV_LPT1", printer.Uri()}}));
  EXPECT_EQ(run.status, 57) << run.out << run.err;
  EXPECT_THAT(run.err, ::testing::StartsWith(
                           "tev: " + printer.Uri() +
                           ": the printer (Example Printer) names PDF in its "
                           "device ID but not PCL, so it may print nothing; "
                           "the bytes are sent all the same\ntev: " +
                           printer.Uri() + ": the printer refused Print-Job"));
}

}  // namespace
}  // namespace tev

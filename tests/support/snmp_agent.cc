// snmpsimd as a printer's agent in the test's own network.
#include "tests/support/snmp_agent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "platform/clock.h"
#include "tests/support/ipp_printer.h"

namespace tev::testing {
namespace {

// Compared after a failed try, so the wait can run over by the length of one snmpget.
constexpr int kStartLimitMs = 20000;
// The final 2 is the printer's device index; the page count ends in 2.1, its first marker. These
// must match the rows of the data file, or Set addresses an object the agent does not have.
constexpr const char* kPrinterStatus = "1.3.6.1.2.1.25.3.5.1.1.2";
constexpr const char* kPrinterErrors = "1.3.6.1.2.1.25.3.5.1.2.2";
constexpr const char* kDeviceStatus = "1.3.6.1.2.1.25.3.2.1.5.2";
constexpr const char* kPageCount = "1.3.6.1.2.1.43.10.2.1.4.2.1";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Null input keeps the SNMP tools from reading the test's own standard input.
ProcessOptions ShortRun(int timeout_ms) {
  ProcessOptions options;
  options.null_input = true;
  options.timeout_ms = timeout_ms;
  return options;
}

}  // namespace

SnmpAgent::SnmpAgent(const SnmpPrinterValues& values, SnmpEndpoints endpoints)
    : peer_(endpoints == SnmpEndpoints::kIpv6 ? "udp6:[::1]" : "127.0.0.1") {
  // Has to come before the fork, as a child inherits the network namespace its parent is in at
  // that moment.
  EnterPrivateNetwork();
  // The agent drops to nobody before it reads its data and writes its
  // index.
  chmod(dir_.path().c_str(), 0755);
  mkdir(dir_.File("data").c_str(), 0755);
  mkdir(dir_.File("cache").c_str(), 0777);
  // The umask cuts the mode given to mkdir, for example 0777 to 0755 under 022, and nobody could
  // then not write here. chmod is not subject to it.
  chmod(dir_.File("cache").c_str(), 0777);
  // Each row is OID|type|value. Rows stand in rising OID order, which snmpsim's search relies on,
  // so a new row has to keep it. The writecache rows are those Set can change. A negative page
  // count leaves its row out altogether, while 0 still writes one.
  WriteFileBytes(dir_.File("data/public.snmprec"),
                 "1.3.6.1.2.1.1.1.0|4|Test printer agent\n"
                 "1.3.6.1.2.1.25.3.2.1.2.1|6|1.3.6.1.2.1.25.3.1.3\n"
                 "1.3.6.1.2.1.25.3.2.1.2.2|6|1.3.6.1.2.1.25.3.1.5\n"
                 "1.3.6.1.2.1.25.3.2.1.3.1|4|Test CPU\n"
                 "1.3.6.1.2.1.25.3.2.1.3.2|4|" +
                     std::string(kSnmpPrinterDescription) +
                     "\n"
                     "1.3.6.1.2.1.25.3.2.1.5.1|2|2\n"
                     "1.3.6.1.2.1.25.3.2.1.5.2|2:writecache|value=" +
                     std::to_string(values.device_status) +
                     "\n"
                     "1.3.6.1.2.1.25.3.5.1.1.2|2:writecache|value=" +
                     std::to_string(values.printer_status) +
                     "\n"
                     "1.3.6.1.2.1.25.3.5.1.2.2|4x:writecache|hexvalue=" +
                     values.error_bits + "\n" +
                     (values.page_count < 0
                          ? std::string()
                          : std::string(kPageCount) + "|66:writecache|value=" +
                                std::to_string(values.page_count) + "\n"));
  const std::string log = dir_.File("agent.log");
  std::vector<std::string> args = {"/usr/bin/snmpsimd",
                                   "--data-dir=" + dir_.File("data"),
                                   "--cache-dir=" + dir_.File("cache"),
                                   "--process-user=nobody",
                                   "--process-group=nogroup",
                                   "--logging-method=file:" + log};
  // kBoth passes this test and the next, and so gets two endpoints.
  if (endpoints != SnmpEndpoints::kIpv6) {
    args.push_back("--agent-udpv4-endpoint=127.0.0.1:161");
  }
  if (endpoints != SnmpEndpoints::kIpv4) {
    args.push_back("--agent-udpv6-endpoint=[::1]:161");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    int out_fd = open(dir_.File("agent.out").c_str(),
                      O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The child leaves through _exit on failure, so it neither runs the test's exit handlers nor
    // flushes its copied output buffers. The parent sees the early end in its loop below.
    if (null_fd < 0 || out_fd < 0) _exit(126);
    dup2(null_fd, 0);
    // Output goes to a file that Log reads, so complaints made before the agent opens its own log
    // still reach the exception text.
    dup2(out_fd, 1);
    dup2(out_fd, 2);
    std::vector<char*> argv;
    // The pointers lead into `args`, which outlives the execv call; the list must end with a null
    // pointer.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Up once it answers a request of its own, which also builds its index.
  const long long deadline = MonotonicMs() + kStartLimitMs;
  for (;;) {
    // One attempt of 0.3 s without retries: this loop does the repeating, and looks between
    // attempts whether the agent is still alive.
    ProcessResult answer = RunProcess("/usr/bin/snmpget",
                                      {"-v2c", "-c", "public", "-t", "0.3",
                                       "-r", "0", "-On", peer_, kPrinterStatus},
                                      ShortRun(3000));
    if (answer.status == 0) break;
    int status = 0;
    // An agent that dies at startup is reported at once with its log, not after the whole limit.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("snmpsimd ended at its start\n" + Log());
    }
    if (MonotonicMs() > deadline) {
      throw std::runtime_error("snmpsimd did not come up\n" + Log());
    }
    SleepMs(50);
  }
}

SnmpAgent::~SnmpAgent() {
  // kill takes 0 and negative ids as groups of processes, so nothing but a real child id may reach
  // it.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // The agent has about 3 s (300 waits of 10 ms) to end on SIGTERM before it is killed. Either way
  // it is reaped before dir_ goes, so its files are not removed under it.
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) return;
    SleepMs(10);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
}

void SnmpAgent::Set(const std::string& oid, const std::string& type,
                    const std::string& value) {
  // Three attempts of one second each fit well within the ten-second bound.
  ProcessResult set = RunProcess(
      "/usr/bin/snmpset",
      {"-v2c", "-c", "public", "-t", "1", "-r", "2", peer_, oid, type, value},
      ShortRun(10000));
  // The agent refuses a value of another type with an answer, not an
  // error status.
  if (set.status != 0 || set.out.find("No Such") != std::string::npos) {
    throw std::runtime_error("snmpset " + oid + ": " + set.out + set.err +
                             Log());
  }
}

void SnmpAgent::SetErrorBits(const std::string& hex) {
  Set(kPrinterErrors, "x", hex);
}

void SnmpAgent::SetPrinterStatus(int status) {
  Set(kPrinterStatus, "i", std::to_string(status));
}

void SnmpAgent::SetDeviceStatus(int status) {
  Set(kDeviceStatus, "i", std::to_string(status));
}

// The agent must have been started with a page count of 0 or more, since otherwise there is no row
// to change.
void SnmpAgent::SetPageCount(long count) {
  // snmpset writes no Counter32, so the agent's counter is a Gauge32,
  // which tev reads alike.
  Set(kPageCount, "u", std::to_string(count));
}

// The log also holds the requests made by the constructor and by Set, so a test should compare two
// readings and not rely on the total.
int SnmpAgent::Requests() const {
  return static_cast<int>(Count(Log(), "Request var-binds"));
}

std::string SnmpAgent::Log() const {
  return ReadFileBytes(dir_.File("agent.log")) +
         ReadFileBytes(dir_.File("agent.out"));
}

}  // namespace tev::testing

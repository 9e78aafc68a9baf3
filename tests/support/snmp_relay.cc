// The SNMP relay: a small Python program over UDP sockets.
#include "tests/support/snmp_relay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/clock.h"
#include "tests/support/run_process.h"

namespace tev::testing {
namespace {

// argv: the delay in seconds, and "v1" to pass SNMPv1 alone. Requests are
// passed on in the order they came, each once its time has come, so the
// agent answers with what it holds then; answers go back at once.
constexpr const char kRelay[] = R"(
import heapq, select, socket, sys, time
delay = float(sys.argv[1])
v1_only = sys.argv[2] == "v1"
front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
front.bind(("127.0.0.1", 161))
backs = {}
clients = {}
held = []
count = 0
while True:
    wait = None
    if held:
        wait = max(0.0, held[0][0] - time.monotonic())
    ready, _, _ = select.select([front] + list(backs.values()), [], [], wait)
    for s in ready:
        if s is front:
            data, client = front.recvfrom(65535)
            at = 2 if data[1] < 0x80 else 2 + (data[1] & 0x7f)
            if v1_only and data[at:at + 3] != b"\x02\x01\x00":
                continue
            if client not in backs:
                back = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
                back.connect(("::1", 161))
                backs[client] = back
                clients[back] = client
            count += 1
            heapq.heappush(held, (time.monotonic() + delay, count, data,
                                  client))
        else:
            front.sendto(s.recv(65535), clients[s])
    while held and held[0][0] <= time.monotonic():
        _, _, data, client = heapq.heappop(held)
        backs[client].send(data)
)";

}  // namespace

SnmpRelay::SnmpRelay(const Options& options) {
  const std::string delay = std::to_string(options.delay_ms / 1000.0);
  const char* versions = options.v1_only ? "v1" : "all";
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    execl("/usr/bin/python3", "python3", "-c", kRelay, delay.c_str(), versions,
          nullptr);
    _exit(127);
  }
  // Up once a request through it is answered.
  const std::string version = options.v1_only ? "-v1" : "-v2c";
  for (int i = 0; i < 200; ++i) {
    ProcessOptions quiet;
    quiet.null_input = true;
    quiet.timeout_ms = 5000;
    if (RunProcess("/usr/bin/snmpget",
                   {version, "-c", "public", "-t",
                    std::to_string(options.delay_ms / 1000.0 + 0.2), "-r", "0",
                    "127.0.0.1", "1.3.6.1.2.1.25.3.5.1.1.2"},
                   quiet)
            .status == 0) {
      return;
    }
    SleepMs(25);
  }
  Stop();
  throw std::runtime_error("the SNMP relay did not come up");
}

SnmpRelay::~SnmpRelay() { Stop(); }

void SnmpRelay::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace tev::testing

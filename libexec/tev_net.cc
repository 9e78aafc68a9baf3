// tev-net, the helper that tev runs for network printers (socket://). It
// resolves the printer's name through the system's resolver, connects to
// it, and reads the printer's own state over SNMP at the same time; it
// hands tev the connection and the state over the socket on descriptor 3,
// then answers tev's requests for the state until tev closes its end.
//
// Usage: tev-net CONNECT_MS SNMP_MS HOST PORT [reserve]
//        tev-net resolve TIMEOUT_MS NAME TYPE DOMAIN
// tev's first message on the socket is the community; an empty one sends
// no SNMP at all. With "reserve", every connection comes from a source
// port of 721 to 731. tev may ask for another connection to the address
// that answered (a line printer daemon's status takes one of its own).
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "libexec/bounded_call.h"
#include "libexec/dnssd_resolve.h"
#include "libexec/printer_snmp.h"
#include "libexec/staggered_connect.h"
#include "platform/clock.h"
#include "platform/linux/ports/helper_protocol.h"
#include "platform/ports/snmp_printer_state.h"

namespace tev {
namespace {

constexpr int kChannel = 3;
// How long one later reading of the state may wait for the agent.
constexpr int kAgainMs = 1000;

std::mutex& SendLock() {
  static std::mutex lock;
  return lock;
}

void Send(std::string_view text, int pass_fd = -1) {
  std::lock_guard<std::mutex> hold(SendLock());
  if (!SendHelperMessage(kChannel, text, pass_fd)) _exit(0);
}

void SendState(const std::optional<SnmpPrinterState>& state) {
  if (state) {
    Send(std::string(kNetState) + '\t' + EncodePrinterState(*state));
  } else {
    Send(kNetNoState);
  }
}

// The readers of the printer's first state, one per address asked, all
// bound by the same deadline: the first state found is sent, and "no
// state" once every reader has given up without one.
class StateReaders {
 public:
  StateReaders(std::string community, long long deadline_ms)
      : community_(std::move(community)), deadline_ms_(deadline_ms) {}

  // Asks the agent at `address`, unless the state is known or every reader
  // has given up already (tev has its answer then).
  void Start(const NetAddress& address) {
    std::lock_guard<std::mutex> hold(lock_);
    if (sent_ || (started_ > 0 && running_ == 0)) return;
    ++started_;
    ++running_;
    auto& reader = readers_.emplace_back();
    reader.snmp = std::make_unique<PrinterSnmp>(address, community_);
    PrinterSnmp* snmp = reader.snmp.get();
    reader.thread = std::thread([this, snmp] {
      std::optional<SnmpPrinterState> state = snmp->First(deadline_ms_);
      std::lock_guard<std::mutex> hold(lock_);
      --running_;
      if (state && !sent_) {
        sent_ = true;
        winner_ = snmp;
        SendState(state);
      } else if (!sent_ && running_ == 0) {
        sent_ = true;
        SendState(std::nullopt);
      }
    });
  }

  // Waits for every reader; the one that found the state, if any.
  PrinterSnmp* Finish() {
    for (Reader& reader : readers_) {
      if (reader.thread.joinable()) reader.thread.join();
    }
    return winner_;
  }

 private:
  struct Reader {
    std::unique_ptr<PrinterSnmp> snmp;
    std::thread thread;
  };

  std::string community_;
  long long deadline_ms_;
  std::mutex lock_;
  std::deque<Reader> readers_;
  int started_ = 0;
  int running_ = 0;
  bool sent_ = false;
  PrinterSnmp* winner_ = nullptr;
};

// tev's first message: "community" and, after a tab, the community.
std::optional<std::string> ReceiveCommunity() {
  constexpr int kWaitMs = 5000;
  std::optional<HelperMessage> message =
      ReceiveHelperMessage(kChannel, kWaitMs);
  const std::string prefix = std::string(kNetCommunity) + '\t';
  if (!message || !message->text.starts_with(prefix)) return std::nullopt;
  return message->text.substr(prefix.size());
}

// Why no connection from a reserved source port was made, when that is
// the reason.
std::string ReservedPortFailure(int err) {
  const std::string range = std::to_string(kFirstReservedPort) + " to " +
                            std::to_string(kLastReservedPort);
  if (err == EACCES || err == EPERM) {
    return "reserve=rfc1179 needs a source port of " + range +
           ", which only root may take; run tev as root, or leave the "
           "option out";
  }
  if (err == EADDRINUSE) {
    return "every reserved source port (" + range + ") is in use";
  }
  return {};
}

// Hands tev the connection, or why there is none.
void SendConnection(Connected& connected, int connect_ms, bool reserved) {
  if (connected.fd) {
    Send(kNetConnected, connected.fd.get());
    connected.fd.Reset();
  } else if (connected.timed_out) {
    Send(std::string(kNetTimeout) + "\tno answer within " +
         DurationText(connect_ms));
  } else {
    std::string reason = reserved ? ReservedPortFailure(connected.err) : "";
    if (reason.empty()) reason = std::strerror(connected.err);
    Send(std::string(kNetUnavailable) + '\t' + reason);
  }
}

int Run(int connect_ms, int snmp_ms, const std::string& host,
        const std::string& port, bool reserved) {
  const long long snmp_deadline = MonotonicMs() + snmp_ms;
  std::optional<std::string> community = ReceiveCommunity();
  if (!community) return 2;
  std::optional<Resolved> resolved = CallWithin<Resolved>(
      kResolveLimitMs, [host, port] { return ResolvePrinter(host, port); });
  if (!resolved) {
    Send(std::string(kNetUnavailable) + "\tthe name " + host +
         " did not resolve within " + DurationText(kResolveLimitMs) +
         " (the resolver gave no answer)");
    Send(kNetNoState);
    // The resolver's thread may never return: no exit waits for it.
    _exit(0);
  }
  if (resolved->addresses.empty()) {
    Send(std::string(kNetUnavailable) + '\t' + resolved->failure);
    Send(kNetNoState);
    return 0;
  }
  // The state is read while the connection is made, not before it.
  StateReaders readers(*community, snmp_deadline);
  if (community->empty()) {
    Send(kNetNoState);
  } else {
    InitPrinterSnmp();
    readers.Start(resolved->addresses.front());
  }
  Connected connected =
      ConnectStaggered(resolved->addresses, connect_ms, reserved);
  // A first address that never answered may not be the printer's agent
  // either: the address that did answer is asked as well.
  if (connected.fd && connected.index != 0 && !community->empty()) {
    readers.Start(resolved->addresses[connected.index]);
  }
  const std::vector<NetAddress> answered =
      connected.fd
          ? std::vector<NetAddress>{resolved->addresses[connected.index]}
          : std::vector<NetAddress>{};
  SendConnection(connected, connect_ms, reserved);
  PrinterSnmp* snmp = readers.Finish();
  for (;;) {
    std::optional<HelperMessage> asked =
        ReceiveHelperMessage(kChannel, 24 * 60 * 60 * 1000);
    if (!asked) return 0;
    if (asked->text == kNetAskState) {
      SendState(snmp ? snmp->Again(kAgainMs) : std::nullopt);
    } else if (asked->text == kNetConnectAgain && !answered.empty()) {
      Connected again = ConnectStaggered(answered, connect_ms, reserved);
      SendConnection(again, connect_ms, reserved);
    }
  }
}

// The answer to "resolve", on standard output. TXT entries that hold a
// control byte are left out: the answer is one entry a line.
int RunResolve(int timeout_ms, const std::string& name, const std::string& type,
               const std::string& domain) {
  ResolvedService service = ResolveService(name, type, domain, timeout_ms);
  std::string answer;
  if (service.found) {
    answer = std::string(kResolvedFound) + '\t' + service.address + '\t' +
             std::to_string(service.port) + '\n';
    for (const std::string& entry : service.txt) {
      const bool plain = std::none_of(entry.begin(), entry.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
      });
      if (plain) answer += std::string(kResolvedTxt) + '\t' + entry + '\n';
    }
  } else if (service.timed_out) {
    answer = std::string(kNetTimeout) + '\n';
  } else {
    answer = std::string(kNetUnavailable) + '\t' + service.failure + '\n';
  }
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tev

int main(int argc, char** argv) {
  // Never outlives tev.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  signal(SIGPIPE, SIG_IGN);
  if (argc == 6 && argv[1] == tev::kResolveArgument) {
    const int timeout_ms = std::atoi(argv[2]);
    if (timeout_ms <= 0) return 2;
    return tev::RunResolve(timeout_ms, argv[3], argv[4], argv[5]);
  }
  if (argc != 5 && argc != 6) return 2;
  const bool reserved = argc == 6;
  if (reserved && argv[5] != tev::kNetReserveArgument) return 2;
  const int connect_ms = std::atoi(argv[1]);
  const int snmp_ms = std::atoi(argv[2]);
  if (connect_ms <= 0 || snmp_ms < 0) return 2;
  return tev::Run(connect_ms, snmp_ms, argv[3], argv[4], reserved);
}

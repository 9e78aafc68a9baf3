// tev-net, the helper that tev runs for network printers (socket://). It
// resolves the printer's name through the system's resolver, connects to
// it, and reads the printer's own state over SNMP at the same time; it
// hands tev the connection and the state over the socket on descriptor 3,
// then answers tev's requests for the state until tev closes its end.
//
// Usage: tev-net CONNECT_MS SNMP_MS HOST PORT
// tev's first message on the socket is the community; an empty one sends
// no SNMP at all.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "libexec/printer_snmp.h"
#include "libexec/staggered_connect.h"
#include "platform/clock.h"
#include "platform/linux/ports/helper_channel.h"
#include "platform/linux/ports/printer_state.h"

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

void SendState(const std::optional<PrinterState>& state) {
  if (state) {
    Send(std::string(kNetState) + '\t' + EncodePrinterState(*state));
  } else {
    Send(kNetNoState);
  }
}

// tev's first message: "community" and, after a tab, the community.
std::optional<std::string> ReceiveCommunity() {
  constexpr int kWaitMs = 5000;
  std::optional<HelperMessage> message =
      ReceiveHelperMessage(kChannel, kWaitMs);
  const std::string prefix = std::string(kNetCommunity) + '\t';
  if (!message || !message->text.starts_with(prefix)) return std::nullopt;
  return message->text.substr(prefix.size());
}

int Run(int connect_ms, int snmp_ms, const std::string& host,
        const std::string& port) {
  const long long snmp_deadline = MonotonicMs() + snmp_ms;
  std::optional<std::string> community = ReceiveCommunity();
  if (!community) return 2;
  Resolved resolved = ResolvePrinter(host, port);
  if (resolved.addresses.empty()) {
    Send(std::string(kNetUnavailable) + '\t' + resolved.failure);
    Send(kNetNoState);
    return 0;
  }
  // The state is read while the connection is made, not before it.
  std::optional<PrinterSnmp> snmp;
  std::thread reader;
  if (community->empty()) {
    Send(kNetNoState);
  } else {
    InitPrinterSnmp();
    snmp.emplace(resolved.addresses.front(), *community);
    reader = std::thread([&] { SendState(snmp->First(snmp_deadline)); });
  }
  Connected connected = ConnectStaggered(resolved.addresses, connect_ms);
  if (connected.fd) {
    Send(kNetConnected, connected.fd.get());
    connected.fd.Reset();
  } else if (connected.timed_out) {
    Send(std::string(kNetTimeout) + "\tno answer within " +
         DurationText(connect_ms));
  } else {
    Send(std::string(kNetUnavailable) + '\t' + std::strerror(connected.err));
  }
  if (reader.joinable()) reader.join();
  for (;;) {
    std::optional<HelperMessage> asked =
        ReceiveHelperMessage(kChannel, 24 * 60 * 60 * 1000);
    if (!asked) return 0;
    if (asked->text != kNetAskState) continue;
    SendState(snmp ? snmp->Again(kAgainMs) : std::nullopt);
  }
}

}  // namespace
}  // namespace tev

int main(int argc, char** argv) {
  // Never outlives tev.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  signal(SIGPIPE, SIG_IGN);
  if (argc != 5) return 2;
  const int connect_ms = std::atoi(argv[1]);
  const int snmp_ms = std::atoi(argv[2]);
  if (connect_ms <= 0 || snmp_ms < 0) return 2;
  return tev::Run(connect_ms, snmp_ms, argv[3], argv[4]);
}

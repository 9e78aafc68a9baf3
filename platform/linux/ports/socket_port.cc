// Network printers over TCP.
#include "platform/linux/ports/socket_port.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/linux/ports/helper_channel.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/net_helper.h"
#include "platform/linux/ports/snmp_printer_state.h"

namespace tev {
namespace {

constexpr std::string_view kSnmpPackage = "libsnmp40";

// A warning on standard error, once per condition and run.
class Warnings {
 public:
  explicit Warnings(std::string where) : where_(std::move(where)) {}
  void Show(const PrinterJudgement& judgement, std::string_view description) {
    for (const std::string& warning : judgement.warnings) {
      if (!shown_.insert(warning).second) continue;
      Say(PrinterWarningNote(warning, description));
    }
  }
  void Say(std::string_view text) const {
    std::string note = HostFailureNote(where_, text) + "\n";
    std::fwrite(note.data(), 1, note.size(), stderr);
    std::fflush(stderr);
  }

 private:
  std::string where_;
  std::set<std::string> shown_;
};

[[noreturn]] void RaiseStop(const PrinterJudgement& judgement,
                            const SnmpPrinterState& state,
                            const std::string& where) {
  RaiseHostFailure(
      judgement.code,
      HostFailureNote(where, PrinterStopNote(judgement, state.description)));
}

class SocketDevice : public FdPortDevice {
 public:
  SocketDevice(UniqueFd fd, PortId port, std::string where, NetHelper helper,
               std::optional<SnmpPrinterState> state, Warnings warnings)
      : FdPortDevice(std::move(fd), port, std::move(where)),
        helper_(std::move(helper)),
        state_(std::move(state)),
        warnings_(std::move(warnings)) {}

  // Shuts our side down and waits for the printer to close its own: only
  // then has it taken the whole job, so a run that ends well has delivered
  // every byte. A listener that takes the connection but never reads or
  // closes (a silent printer) ends in a time-out instead of success.
  void Close() override {
    if (failed()) {
      descriptor().Reset();
      return;
    }
    if (shutdown(fd(), SHUT_WR) != 0) {
      int err = errno;
      descriptor().Reset();
      FailWrite(err);
    }
    const int wait_ms = PortTimeouts().close_wait_ms;
    const long long deadline = MonotonicMs() + wait_ms;
    for (;;) {
      long long left = deadline - MonotonicMs();
      if (left <= 0) break;
      pollfd wait = {fd(), POLLIN, 0};
      int ready = poll(&wait, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char answer[512];
      ssize_t got = recv(fd(), answer, sizeof answer, MSG_DONTWAIT);
      if (got == 0) {
        descriptor().Reset();
        FollowPrinter();
        return;
      }
      if (got < 0 && errno != EINTR && errno != EAGAIN) {
        int err = errno;
        descriptor().Reset();
        FailWrite(err);
      }
    }
    descriptor().Reset();
    FailTimeout("the printer did not close the connection within " +
                DurationText(wait_ms));
  }

 protected:
  ssize_t Put(const char* data, std::size_t size) override {
    return send(fd(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

 private:
  // The printer has taken the job and closed; while it reports that it is
  // printing or warming up, its state is read again, so that a fault
  // that shows on the job's page ends the run with its code. A printer
  // whose agent stops answering is left as it is.
  void FollowPrinter() {
    if (!state_) return;
    const HostPortTimeouts& t = PortTimeouts();
    const long long deadline = MonotonicMs() + t.printer_follow_ms;
    for (;;) {
      if (!SendHelperMessage(helper_.channel(), kNetAskState)) return;
      std::optional<HelperMessage> answer =
          ReceiveHelperMessage(helper_.channel(), kStateAnswerMs);
      if (!answer || !answer->text.starts_with(kNetState) ||
          answer->text.size() <= kNetState.size()) {
        return;
      }
      std::optional<SnmpPrinterState> state =
          DecodePrinterState(answer->text.substr(kNetState.size() + 1));
      if (!state) return;
      PrinterJudgement judgement = JudgePrinterState(*state);
      if (judgement.code != 0) RaiseStop(judgement, *state, where());
      warnings_.Show(judgement, state->description);
      if (!PrinterBusy(*state)) return;
      if (MonotonicMs() + t.printer_poll_ms >= deadline) {
        warnings_.Say("the printer still reports printing after " +
                      DurationText(t.printer_follow_ms) +
                      "; its state is not followed further");
        return;
      }
      SleepMs(t.printer_poll_ms);
    }
  }

  // The helper waits a second for the agent; this leaves it room to say so.
  static constexpr int kStateAnswerMs = 3000;

  NetHelper helper_;
  std::optional<SnmpPrinterState> state_;
  Warnings warnings_;
};

[[noreturn]] void RaiseMissingNetHelper(const std::string& location,
                                        const std::string& helper, int err) {
  RaiseMissingHelper(location, "network helper", helper, err, kSnmpPackage);
}

// The option text after '?': community=NAME and snmp=off, joined by '&'.
bool ParseOptions(std::string_view options, SocketLocation& result) {
  while (true) {
    std::string_view option = options.substr(0, options.find('&'));
    if (option.starts_with("community=")) {
      std::string_view name = option.substr(10);
      if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return c > 0x20 && c < 0x7f && c != '#';
          })) {
        return false;
      }
      result.community = std::string(name);
    } else if (option == "snmp=off") {
      result.snmp = false;
    } else {
      return false;
    }
    if (option.size() == options.size()) return true;
    options.remove_prefix(option.size() + 1);
  }
}

}  // namespace

std::optional<SocketLocation> ParseHostAndPort(std::string_view rest,
                                               std::string_view default_port) {
  SocketLocation result;
  std::string_view port;
  if (rest.starts_with('[')) {
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    result.host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else {
    std::size_t colon = rest.find(':');
    result.host = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
  }
  if (result.host.empty()) return std::nullopt;
  if (result.host.find_first_of("/?#@[] ") != std::string::npos) {
    return std::nullopt;
  }
  if (port.empty()) port = default_port;
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  int number = std::stoi(std::string(port));
  if (number < 1 || number > 65535) return std::nullopt;
  result.port = std::to_string(number);
  return result;
}

std::optional<SocketLocation> ParseSocketLocation(std::string_view location) {
  constexpr std::string_view kScheme = "socket://";
  if (!location.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = location.substr(kScheme.size());
  std::string_view options;
  if (std::size_t question = rest.find('?');
      question != std::string_view::npos) {
    options = rest.substr(question + 1);
    rest = rest.substr(0, question);
    if (options.empty()) return std::nullopt;
  }
  if (rest.ends_with('/')) rest.remove_suffix(1);
  std::optional<SocketLocation> result =
      ParseHostAndPort(rest, kDefaultPrinterPort);
  if (result && !options.empty() && !ParseOptions(options, *result)) {
    return std::nullopt;
  }
  return result;
}

std::unique_ptr<PortDevice> OpenSocketPort(PortId port,
                                           const std::string& location) {
  std::optional<SocketLocation> target = ParseSocketLocation(location);
  if (!target) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location, "not a network printer address",
                        "write it as socket://HOST or socket://HOST:PORT"));
  }
  std::string helper_path = NetHelperPath();
  if (helper_path.empty()) {
    RaiseHostFailure(kErrorDeviceUnavailable,
                     HostFailureNote(location,
                                     "cannot find the network helper: "
                                     "/proc/self/exe does not name tev's own "
                                     "program"));
  }
  if (access(helper_path.c_str(), X_OK) != 0) {
    RaiseMissingNetHelper(location, helper_path, errno);
  }
  const HostPortTimeouts& t = PortTimeouts();
  const int snmp_ms = target->snmp ? t.snmp_ms : 0;
  int err = 0;
  std::optional<NetHelper> helper = NetHelper::Start(
      helper_path, t.connect_ms, snmp_ms, target->snmp ? target->community : "",
      target->host, target->port, err);
  if (!helper) RaiseMissingNetHelper(location, helper_path, err);

  // Two answers come, in either order: the connection or why there is
  // none, and the printer's state or word that there is none.
  const int limit_ms = std::max(t.connect_ms, snmp_ms) + 2000;
  const long long deadline = MonotonicMs() + limit_ms;
  std::optional<HelperMessage> connection;
  std::optional<SnmpPrinterState> state;
  bool state_known = false;
  while (!connection || !state_known) {
    bool timed_out = false;
    std::optional<HelperMessage> message = ReceiveHelperMessage(
        helper->channel(),
        static_cast<int>(std::max(0LL, deadline - MonotonicMs())), &timed_out);
    if (!message && timed_out) {
      RaiseHostFailure(kErrorDeviceTimeout,
                       HostFailureNote(location,
                                       "the network helper gave no answer "
                                       "within " +
                                           DurationText(limit_ms)));
    }
    if (!message) {
      RaiseHostFailure(kErrorDeviceUnavailable,
                       HostFailureNote(location, helper->EndText()));
    }
    std::string_view text = message->text;
    std::string_view word = text.substr(0, text.find('\t'));
    if (word == kNetState && text.size() > word.size()) {
      state = DecodePrinterState(text.substr(word.size() + 1));
      state_known = true;
    } else if (word == kNetNoState) {
      state_known = true;
    } else if (word == kNetConnected || word == kNetUnavailable ||
               word == kNetTimeout) {
      connection = std::move(message);
    }
  }
  Warnings warnings(location);
  if (state) {
    PrinterJudgement judgement = JudgePrinterState(*state);
    if (judgement.code != 0) RaiseStop(judgement, *state, location);
    warnings.Show(judgement, state->description);
  }
  std::string_view text = connection->text;
  std::string_view word = text.substr(0, text.find('\t'));
  std::string_view reason =
      word.size() < text.size() ? text.substr(word.size() + 1) : "";
  if (word == kNetTimeout) {
    RaiseHostFailure(kErrorDeviceTimeout, HostFailureNote(location, reason));
  }
  if (word != kNetConnected || !connection->fd) {
    RaiseHostFailure(kErrorDeviceUnavailable,
                     HostFailureNote(location, reason));
  }
  UniqueFd fd = std::move(connection->fd);
  int flags = fcntl(fd.get(), F_GETFL);
  fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
  // Each line leaves as it is written, not when a later one fills a
  // segment.
  int on = 1;
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::make_unique<SocketDevice>(std::move(fd), port, location,
                                        std::move(*helper), std::move(state),
                                        std::move(warnings));
}

}  // namespace tev

// Connecting to a network printer through tev-net, and its state.
#include "platform/linux/ports/network_printer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/helper_path.h"
#include "platform/linux/ports/helper_protocol.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/wait_notice.h"

namespace tev {
namespace {

// Gets a connected socket, and the printer's SNMP state where there is one, out of the helper
// process, then uses that helper again after the data is sent. ConnectNetworkPrinter starts the
// helper, waits for its two first answers, judges the state and only then takes the socket. The
// NetworkConnection it returns carries the helper, the first state and the warnings already shown,
// and ConnectAgain and FollowPrinter work on that same object. FollowPrinter measures printing
// against the page count read at connect time. Failures that end the run go through
// RaiseHostFailure; lesser ones become lines on standard error.
constexpr std::string_view kSnmpPackage = "libsnmp40";
constexpr std::string_view kNetHelperKind = "network helper";
// The helper waits a second for the agent; this leaves it room to say so.
constexpr int kStateAnswerMs = 3000;

// Called only once the judgement's code is known to be nonzero; that code is what the failure
// raises.
[[noreturn]] void RaiseStop(const PrinterJudgement& judgement,
                            const SnmpPrinterState& state,
                            const std::string& where) {
  RaiseHostFailure(
      judgement.code,
      HostFailureNote(where, PrinterStopNote(judgement, state.description)));
}

NetHelper StartNetHelper(const std::string& where,
                         const NetworkTarget& target) {
  std::string helper_path =
      FindHelper(where, "tev-net", kNetHelperKind, kSnmpPackage);
  const HostPortTimeouts& t = PortTimeouts();
  int err = 0;
  // With SNMP off the helper gets a zero wait and an empty community, so it reads no state.
  // AwaitFirstAnswers still waits for its word that there is none.
  std::optional<NetHelper> helper =
      NetHelper::Start(helper_path, t.connect_ms, target.snmp ? t.snmp_ms : 0,
                       target.snmp ? target.community : "", target.host,
                       target.port, target.reserve, err);
  if (!helper) {
    RaiseMissingHelper(where, kNetHelperKind, helper_path, err, kSnmpPackage);
  }
  // NetHelper can only be moved, and the value inside an optional is not moved out by a plain
  // return.
  return std::move(*helper);
}

// The helper's two first answers, in either order: the connection or why
// there is none, and the printer's state or word that there is none.
struct FirstAnswers {
  std::optional<HelperMessage> connection;
  std::optional<SnmpPrinterState> state;
  bool state_unreadable = false;  // a state came that could not be read
};

// The state in a state message, or nothing when it cannot be read (cut
// short, or of another form).
std::optional<SnmpPrinterState> StateOf(const HelperMessage& message) {
  // The size test also keeps the substr below in range: on the bare word alone, its start would
  // lie one past the end and throw.
  if (message.truncated || !message.text.starts_with(kNetState) ||
      message.text.size() <= kNetState.size()) {
    return std::nullopt;
  }
  return DecodePrinterState(message.text.substr(kNetState.size() + 1));
}

constexpr std::string_view kUnreadableState =
    "the printer's state could not be read (the network helper's answer is "
    "cut short or malformed), so it is not judged";

// Returns only when both answers are in, so the caller may use `connection` unchecked; a timeout
// or the helper's end raises instead.
FirstAnswers AwaitFirstAnswers(NetHelper& helper, const std::string& where,
                               int limit_ms) {
  // Said with the connection's own bound: the helper reports by then.
  WaitNotice notice(PortTimeouts().connect_ms);
  notice.Start();
  const long long deadline = notice.started_ms() + limit_ms;
  FirstAnswers answers;
  bool state_known = false;
  while (!answers.connection || !state_known) {
    bool timed_out = false;
    // Up to the notice time first, so that a slow connection is said.
    const long long notice_at = notice.started_ms() + WaitNotice::NoticeMs();
    // With a notice due at, say, 2000 ms and a deadline at 12000, the first wait ends at 2000 and
    // later ones run to 12000. A deadline of 1500 would end the first wait itself.
    const long long until =
        MonotonicMs() < notice_at ? std::min(notice_at, deadline) : deadline;
    std::optional<HelperMessage> message = ReceiveHelperMessage(
        helper.channel(),
        static_cast<int>(std::max(0LL, until - MonotonicMs())), &timed_out);
    // Only the notice time has passed here, not the deadline, so the loop says what is still
    // missing and waits on.
    if (!message && timed_out && until < deadline) {
      notice.Waited(MonotonicMs() - notice.started_ms(), [&] {
        return where + (answers.connection ? " has not told its state yet"
                                           : " has not taken the connection");
      });
      continue;
    }
    if (!message && timed_out) {
      RaiseHostFailure(kErrorDeviceTimeout,
                       HostFailureNote(where,
                                       "the network helper gave no answer "
                                       "within " +
                                           DurationText(limit_ms)));
    }
    // No message and no timeout means the helper's side is gone, so its own last words explain the
    // failure.
    if (!message) {
      RaiseHostFailure(kErrorDeviceUnavailable,
                       HostFailureNote(where, helper.EndText()));
    }
    std::string_view text = message->text;
    std::string_view word = text.substr(0, text.find('\t'));
    if (word == kNetState) {
      answers.state = StateOf(*message);
      // An unreadable state still counts as answered; otherwise the loop would wait out the
      // deadline for a second one.
      answers.state_unreadable = !answers.state;
      state_known = true;
    } else if (word == kNetNoState) {
      state_known = true;
    } else if (word == kNetConnected || word == kNetUnavailable ||
               word == kNetTimeout) {
      // The move comes last because `text` and `word` are views into this message. It takes the
      // passed descriptor along.
      answers.connection = std::move(message);
    }
  }
  return answers;
}

// A connection as the port devices use it: non-blocking, each line sent
// as it is written, not when a later one fills a segment.
UniqueFd PrepareConnection(UniqueFd fd) {
  int flags = fcntl(fd.get(), F_GETFL);
  fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
  int on = 1;
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// The connection the helper handed over, or the failure it reported.
UniqueFd TakeConnection(HelperMessage& connection, const std::string& where) {
  std::string_view text = connection.text;
  std::string_view word = text.substr(0, text.find('\t'));
  std::string_view reason =
      word.size() < text.size() ? text.substr(word.size() + 1) : "";
  if (word == kNetTimeout) {
    RaiseHostFailure(kErrorDeviceTimeout, HostFailureNote(where, reason));
  }
  // Word of a connection without a descriptor is a failure too; `reason` is empty when no tab
  // follows the word.
  if (word != kNetConnected || !connection.fd) {
    RaiseHostFailure(kErrorDeviceUnavailable, HostFailureNote(where, reason));
  }
  return PrepareConnection(std::move(connection.fd));
}

}  // namespace

void PrinterWarnings::Show(const PrinterJudgement& judgement,
                           std::string_view description) {
  for (const std::string& warning : judgement.warnings) {
    // The state is judged again at each poll, so a warning that persists is printed only the first
    // time.
    if (!shown_.insert(warning).second) continue;
    Say(PrinterWarningNote(warning, description));
  }
}

// Unlike Show, this keeps no record: the same text said twice appears twice.
void PrinterWarnings::Say(std::string_view text) const {
  std::string note = HostFailureNote(where_, text) + "\n";
  std::fwrite(note.data(), 1, note.size(), stderr);
  std::fflush(stderr);
}

NetworkConnection ConnectNetworkPrinter(const std::string& where,
                                        const NetworkTarget& target) {
  NetHelper helper = StartNetHelper(where, target);
  const HostPortTimeouts& t = PortTimeouts();
  const int snmp_ms = target.snmp ? t.snmp_ms : 0;
  // The larger bound counts, not the sum, plus two seconds for the helper to report: 10000 and
  // 1000 ms would give 12000.
  FirstAnswers answers =
      AwaitFirstAnswers(helper, where, std::max(t.connect_ms, snmp_ms) + 2000);
  PrinterWarnings warnings(where);
  if (answers.state_unreadable) warnings.Say(kUnreadableState);
  if (answers.state) {
    PrinterJudgement judgement = JudgePrinterState(*answers.state);
    // Judged before the connection is taken, so when the printer is stopped and the connection
    // failed as well, the note gives the printer's own reason.
    if (judgement.code != 0) RaiseStop(judgement, *answers.state, where);
    warnings.Show(judgement, answers.state->description);
  }
  UniqueFd fd = TakeConnection(*answers.connection, where);
  // The warnings move along with their record, so FollowPrinter does not repeat what was shown
  // here.
  return {std::move(helper), std::move(fd), std::move(answers.state),
          std::move(warnings), target.confirm};
}

// Reports failure through an empty descriptor and `why` rather than raising, so the caller decides
// whether it matters.
UniqueFd ConnectAgain(NetworkConnection& connection, std::string& why) {
  NetHelper& helper = connection.helper;
  if (!SendHelperMessage(helper.channel(), kNetConnectAgain)) {
    why = helper.EndText();
    return UniqueFd();
  }
  const int limit_ms = PortTimeouts().connect_ms + 2000;
  bool timed_out = false;
  std::optional<HelperMessage> answer =
      ReceiveHelperMessage(helper.channel(), limit_ms, &timed_out);
  if (!answer) {
    why = timed_out ? "the network helper gave no answer within " +
                          DurationText(limit_ms)
                    : helper.EndText();
    return UniqueFd();
  }
  std::string_view text = answer->text;
  std::string_view word = text.substr(0, text.find('\t'));
  if (word != kNetConnected || !answer->fd) {
    // Without a reason after the tab, the answer's word itself is given, so that `why` says
    // something.
    why = word.size() < text.size() ? text.substr(word.size() + 1) : word;
    return UniqueFd();
  }
  return PrepareConnection(std::move(answer->fd));
}

namespace {

// Follows the printer while it is busy; the page count of its last
// reading, -1 when none gave one.
long FollowWhileBusy(NetworkConnection& connection, const std::string& where) {
  const HostPortTimeouts& t = PortTimeouts();
  WaitNotice notice(t.printer_follow_ms);
  notice.Start();
  const long long deadline = notice.started_ms() + t.printer_follow_ms;
  const int channel = connection.helper.channel();
  long page_count = -1;
  for (;;) {
    // A helper that can no longer be asked ends the following quietly with the last count read, or
    // -1 on the first round.
    if (!SendHelperMessage(channel, kNetAskState)) return page_count;
    std::optional<HelperMessage> answer =
        ReceiveHelperMessage(channel, kStateAnswerMs);
    if (!answer || !answer->text.starts_with(kNetState)) return page_count;
    std::optional<SnmpPrinterState> state = StateOf(*answer);
    if (!state) {
      connection.warnings.Say(kUnreadableState);
      return page_count;
    }
    page_count = state->page_count;
    PrinterJudgement judgement = JudgePrinterState(*state);
    // A stop reported while the job prints still ends the run, although the bytes were delivered.
    if (judgement.code != 0) RaiseStop(judgement, *state, where);
    connection.warnings.Show(judgement, state->description);
    if (!PrinterBusy(*state)) return page_count;
    // Looks one poll ahead: with a bound of 60000 ms and a poll of 2000, a printer still busy at
    // 58000 is given up then, without another sleep.
    if (MonotonicMs() + t.printer_poll_ms >= deadline) {
      connection.warnings.Say("the printer still reports printing after " +
                              DurationText(t.printer_follow_ms) +
                              "; its state is not followed further");
      return page_count;
    }
    notice.Waited(MonotonicMs() - notice.started_ms(),
                  [&] { return where + " reports that it is printing"; });
    SleepMs(t.printer_poll_ms);
  }
}

std::string Pages(long count) {
  return std::to_string(count) + (count == 1 ? " page" : " pages");
}

}  // namespace

void FollowPrinter(NetworkConnection& connection, const std::string& where) {
  // Without a first state there is nothing to compare with, so the printer is not asked again and
  // both counts stay -1.
  const long before = connection.state ? connection.state->page_count : -1;
  const long after = connection.state ? FollowWhileBusy(connection, where) : -1;
  // A count going from 1200 to 1203 gives "3 pages"; an equal or lower count confirms nothing.
  if (before >= 0 && after > before) {
    connection.warnings.Say("the printer printed " + Pages(after - before));
    return;
  }
  // `before` is tested first because a missing first state leaves `after` at -1 as well.
  std::string why = before < 0  ? "it gives no page counter over SNMP"
                    : after < 0 ? "its page counter could not be read again"
                                : "its page counter did not move";
  const std::string note =
      "the printer took the bytes but did not confirm printing (" + why + ")";
  // When confirmation was asked for, a printer without a page counter fails here too, as does one
  // whose counter stood still.
  if (connection.confirm) {
    RaiseHostFailure(kErrorDeviceTimeout, HostFailureNote(where, note));
  }
  // Without a counter there is nothing to say beyond the delivery itself.
  if (before >= 0) connection.warnings.Say(note);
}

}  // namespace tev

// What tev and its helpers say to each other: the IPP helper's outcome
// line, and the network helper's messages, one datagram of text per
// message over a local socket pair, which may carry a descriptor along.
#ifndef TEV_PLATFORM_LINUX_PORTS_HELPER_PROTOCOL_H_
#define TEV_PLATFORM_LINUX_PORTS_HELPER_PROTOCOL_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/ports/host_device.h"

namespace tev {

// How tev and tev-ipp agree on the outcome of a job: the helper writes one
// of these words, a tab and the note as one line on its standard output.
inline constexpr std::string_view kIppCompleted = "completed";
inline constexpr std::string_view kIppOutOfPaper = "paper";
inline constexpr std::string_view kIppStopped = "stopped";
inline constexpr std::string_view kIppFault = "fault";
inline constexpr std::string_view kIppRefused = "refused";
inline constexpr std::string_view kIppUnavailable = "unavailable";
inline constexpr std::string_view kIppTimeout = "timeout";

// The IPP helper's other two forms: the first argument names them.
//   tev-ipp --cups CONNECT_MS ANSWER_MS JOB_MS QUEUE  < the job's bytes
// prints through QUEUE of the local CUPS server, as libcups finds it
// (CUPS_SERVER, the user's client.conf, else the system's own), and
// answers as for a printer;
//   tev-ipp --queues CONNECT_MS ANSWER_MS
// lists that server's queues, one line each: kIppQueue, a tab, the queue's
// name, a tab, its device URI; then one outcome line (completed, or why
// the server did not answer).
inline constexpr std::string_view kIppCupsMode = "--cups";
inline constexpr std::string_view kIppQueuesMode = "--queues";
inline constexpr std::string_view kIppQueue = "queue";

// How long either helper lets the system's resolver take for a printer's
// name before it gives up (error 68, with a note that names the name).
inline constexpr int kResolveLimitMs = 5000;

// The network helper's words: the first field of each message, before a tab.
inline constexpr std::string_view kNetConnected = "connected";  // + socket
inline constexpr std::string_view kNetUnavailable = "unavailable";
inline constexpr std::string_view kNetTimeout = "timeout";
inline constexpr std::string_view kNetState = "state";
inline constexpr std::string_view kNetNoState = "nostate";
// tev's words: first the community to ask with (empty for no SNMP at
// all), then, as often as it needs, a request for the printer's state.
inline constexpr std::string_view kNetCommunity = "community";
inline constexpr std::string_view kNetAskState = "state?";
// A second connection to the address that answered, from a reserved port
// again when the first was; answered as the first one is.
inline constexpr std::string_view kNetConnectAgain = "connect?";
// The helper's last argument when its connections must come from a
// reserved source port.
inline constexpr std::string_view kNetReserveArgument = "reserve";

// The network helper's first argument for resolving a DNS-SD service
// (tev-net resolve TIMEOUT_MS NAME TYPE DOMAIN); it answers on standard
// output with a line "found", a tab, the address, a tab and the port,
// then one line "txt", a tab and the entry for each TXT entry; or with a
// line kNetTimeout, or kNetUnavailable, a tab and the reason.
inline constexpr std::string_view kResolveArgument = "resolve";
inline constexpr std::string_view kResolvedFound = "found";
inline constexpr std::string_view kResolvedTxt = "txt";

struct HelperMessage {
  std::string text;
  UniqueFd fd;  // the descriptor that came with it, if any
  // The message was longer than a message may be: `text` is its start.
  bool truncated = false;
};

// A socket pair of datagrams that keep their bounds (SOCK_SEQPACKET),
// both ends close-on-exec; false when the system refuses one.
bool MakeHelperChannel(UniqueFd& ours, UniqueFd& theirs);

// Sends `text`, and `pass_fd` with it when it is not -1; false when the
// other end has gone.
bool SendHelperMessage(int channel, std::string_view text, int pass_fd = -1);

// The next message, waiting at most `timeout_ms`; nothing at the end of
// the channel or when none came in time (`timed_out` tells which).
std::optional<HelperMessage> ReceiveHelperMessage(int channel, int timeout_ms,
                                                  bool* timed_out = nullptr);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_HELPER_PROTOCOL_H_

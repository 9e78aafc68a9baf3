// The local printer's CUPS queue, found through the IPP helper.
#include "platform/linux/ports/local_queues.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/child_process.h"
#include "platform/linux/ports/helper_path.h"
#include "platform/linux/ports/helper_protocol.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/ipp_port.h"
#include "platform/linux/ports/port_table.h"
#include "platform/linux/ports/wait_notice.h"
#include "platform/ports/port_location.h"
#include "platform/terminal_text.h"

namespace tev {
namespace {

// Bounds the queue's name only where the notice shows it; the assignment printed beside it carries
// the whole name through CupsQueueUri.
constexpr std::size_t kNameShownBytes = 128;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string QueueLine(PortId port, const CupsQueue& queue) {
  return std::string(PortVariable(port)) + "=" + CupsQueueUri(queue.name);
}

}  // namespace

bool IsLocalPrinterDevice(std::string_view device_uri) {
  if (StartsWithNoCase(device_uri, "usb://")) return true;
  std::string_view rest = device_uri;
  if (StartsWithNoCase(rest, "ipp://")) {
    rest.remove_prefix(6);
  } else if (StartsWithNoCase(rest, "ipps://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  for (std::string_view host : {"localhost", "127.0.0.1", "[::1]"}) {
    if (StartsWithNoCase(rest, host)) {
      rest.remove_prefix(host.size());
      return rest.empty() || rest[0] == ':' || rest[0] == '/';
    }
  }
  return false;
}

// Collects queue lines until the first other word followed by a tab, which is taken as the
// outcome. Queues are returned only after a completed outcome, so a caller never gets a partial
// list.
CupsQueueList ParseCupsQueueList(std::string_view answer) {
  CupsQueueList list;
  bool ended = false;
  while (!answer.empty()) {
    std::string_view line = answer.substr(0, answer.find('\n'));
    // The last line may lack its line end; the bound then keeps the extra 1 from running past the
    // end of `answer`.
    answer.remove_prefix(std::min(answer.size(), line.size() + 1));
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view word = line.substr(0, tab);
    const std::string_view rest = line.substr(tab + 1);
    if (word == kIppQueue) {
      const std::size_t second = rest.find('\t');
      if (second == std::string_view::npos) continue;
      list.queues.push_back({std::string(rest.substr(0, second)),
                             std::string(rest.substr(second + 1))});
      continue;
    }
    ended = true;
    if (word != kIppCompleted) {
      list.queues.clear();
      list.failure = TerminalText(rest, 256);
    }
    break;
  }
  // Without an outcome line the list may be cut short, and a lone queue in it could pass for the
  // only one and be printed to.
  if (!ended) {
    list.queues.clear();
    list.failure = "the IPP helper ended without an answer";
  }
  return list;
}

// The returns before the helper runs set the last field to false, which OpenLocalPrinterQueue
// words as "cannot be asked" instead of "does not answer".
CupsQueueList ListCupsQueues() {
  const std::string helper = HelperPath("tev-ipp");
  const HostPortTimeouts& t = PortTimeouts();
  ChildSpec setup;
  setup.argv = {helper, std::string(kIppQueuesMode),
                std::to_string(t.connect_ms), std::to_string(t.ipp_answer_ms)};
  setup.env = IppHelperEnvironment(true);
  setup.null_input = true;
  setup.err_limit = 4096;
  ChildProcess child;
  if (helper.empty()) return {{}, "cannot find the IPP helper", false};
  // A missing helper is found before the spawn, as for an ipp:// port:
  // where the spawn's child is a plain fork (qemu's user-mode emulation),
  // a failed exec shows only as the child's status 127.
  int failed = access(helper.c_str(), X_OK) == 0 ? 0 : errno;
  if (failed == 0) failed = child.Spawn(std::move(setup));
  if (failed != 0) {
    return {{},
            "cannot run the IPP helper " + NormalPath(helper) + ": " +
                std::strerror(failed),
            false};
  }
  // The helper bounds its own connection and answer; this is the backstop.
  const int limit_ms = t.connect_ms + 2 * t.ipp_answer_ms + 1000;
  // With the default waits the limit is 10000 + 2 * 10000 + 1000 = 31000 ms. The deadline counts
  // from the notice's own start, so Start comes first.
  WaitNotice notice(limit_ms);
  notice.Start();
  const long long deadline = notice.started_ms() + limit_ms;
  // The end of the output is not yet the end of the process, so Reap follows, under the same
  // deadline. The exit status is not looked at: a child that wrote no outcome line is reported by
  // the parser.
  if (PumpNoticing(child, deadline, notice,
                   [] {
                     return std::string("CUPS has not listed its queues yet");
                   }) != ChildProcess::Pumped::kEnded ||
      !child.Reap(deadline)) {
    return {{}, "the IPP helper gave no answer in time"};
  }
  return ParseCupsQueueList(child.out());
}

// Prints without asking only when exactly one queue leads to a local printer; with none or several
// it raises 68 and tells the user what to set.
std::unique_ptr<PortDevice> OpenLocalPrinterQueue(PortId port,
                                                  const std::string& why) {
  CupsQueueList list = ListCupsQueues();
  std::vector<CupsQueue> local;
  for (CupsQueue& queue : list.queues) {
    if (IsLocalPrinterDevice(queue.device)) local.push_back(std::move(queue));
  }
  const std::string variable(PortVariable(port));
  if (local.size() == 1) {
    WriteErrorLine("tev: " + why + "; printing through the CUPS queue " +
                   TerminalText(local[0].name, kNameShownBytes) + " (" +
                   QueueLine(port, local[0]) + " chooses it for good)");
    return OpenCupsQueuePort(port, local[0].name);
  }
  if (local.size() > 1) {
    std::string note = "tev: " + why + ", and CUPS has " +
                       std::to_string(local.size()) +
                       " queues for a printer on this machine; choose one:";
    for (const CupsQueue& queue : local)
      note += "\n  " + QueueLine(port, queue);
    RaiseHostFailure(kErrorDeviceUnavailable, note);
  }
  // This wording also covers a server whose queues all lead elsewhere, since only local ones were
  // kept.
  std::string found = ", and CUPS has no queue for a printer on this machine";
  if (!list.failure.empty()) {
    found = (list.asked ? ", and CUPS does not answer ("
                        : ", and CUPS cannot be asked (") +
            list.failure + ")";
  }
  RaiseHostFailure(
      kErrorDeviceUnavailable,
      "tev: " + why + found + "; set " + variable +
          " to the printer's device, a file, socket://HOST[:PORT] or "
          "ipp://HOST/ipp/print, or for a printer set up in CUPS " +
          variable +
          "=ipp://localhost/printers/QUEUE (lpstat -v lists the queues)");
}

}  // namespace tev

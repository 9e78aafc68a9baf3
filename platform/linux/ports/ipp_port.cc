// IPP printers through the helper program tev-ipp.
#include "platform/linux/ports/ipp_port.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/child_process.h"
#include "platform/linux/ports/helper_path.h"
#include "platform/linux/ports/helper_protocol.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/port_table.h"
#include "platform/linux/ports/wait_notice.h"
#include "platform/ports/port_location.h"
#include "platform/ports/printer_languages.h"
#include "platform/ports/spool_device.h"

namespace tev {
namespace {

constexpr std::string_view kLibcupsPackage = "libcups2";
constexpr std::string_view kIppHelperKind = "IPP helper";
// What the helper may say on standard error is kept for the note, up to
// this much.
constexpr std::size_t kHelperErrorBytes = 4096;
// How long a helper told to end may take to cancel its job.
constexpr int kHelperCancelMs = 3000;

// The first line of `text`, without its line end.
std::string FirstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

[[noreturn]] void RaiseMissingIppHelper(const std::string& location,
                                        const std::string& helper, int err) {
  RaiseMissingHelper(location, kIppHelperKind, helper, err, kLibcupsPackage);
}

// The signal that ends tev while the helper runs, 0 before any.
volatile sig_atomic_t ending_signal = 0;

void OnEndingSignal(int signal) { ending_signal = signal; }

// While it lives, SIGTERM, SIGINT and SIGHUP (those not ignored) are
// taken only in the waits for the helper, where they set
// `ending_signal`; their previous handling and the signal mask come back
// with its end.
class EndingSignals {
 public:
  EndingSignals() {
    ending_signal = 0;
    sigset_t ending;
    sigemptyset(&ending);
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      sigaction(kSignals[i], &action, &previous_[i]);
      // A signal that tev was started to ignore (SIGHUP under nohup) stays
      // ignored.
      if (previous_[i].sa_handler == SIG_IGN) {
        sigaction(kSignals[i], &previous_[i], nullptr);
      } else {
        sigaddset(&ending, kSignals[i]);
      }
    }
    sigprocmask(SIG_BLOCK, &ending, &mask_);
    wait_mask_ = mask_;
    for (int signal : kSignals) sigdelset(&wait_mask_, signal);
  }
  // A signal that came outside the waits is taken as it was before.
  ~EndingSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      sigaction(kSignals[i], &previous_[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;
  const sigset_t* wait_mask() const { return &wait_mask_; }

 private:
  static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
  std::array<struct sigaction, 3> previous_{};
  sigset_t mask_{};
  sigset_t wait_mask_{};
};

// tev ends by `signal`, as it would have without the helper, once the
// helper had its time to cancel the job it made.
[[noreturn]] void EndBySignal(ChildProcess& helper, int signal) {
  helper.Signal(SIGTERM);
  if (!helper.Reap(MonotonicMs() + kHelperCancelMs)) helper.Signal(SIGKILL);
  helper.Reap(MonotonicMs() + kHelperCancelMs);
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

struct HelperResult {
  std::string out;
  std::string err;
  int status = 0;  // the wait status
};

class IppDevice : public SpoolDevice {
 public:
  // `queue` names a queue of the local CUPS server to print through, in
  // place of the printer at `location`; empty for none. `address` is the
  // printer's URI as the helper takes it, when the notes name it
  // otherwise (a DNS-SD name resolved to it).
  IppDevice(PortId port, std::string location, std::string helper,
            std::string queue = {}, std::string address = {})
      : port_(port),
        location_(std::move(location)),
        helper_(std::move(helper)),
        queue_(std::move(queue)),
        address_(address.empty() ? location_ : std::move(address)) {}

 protected:
  // A run that sends nothing makes no job on the printer, but the helper
  // still asks the printer whether it is there.
  void Send(const std::string& job) override {
    HelperResult result = RunHelper(job);
    std::string_view answer = result.out;
    answer = answer.substr(0, answer.find('\n'));
    std::size_t tab = answer.find('\t');
    if (tab != std::string_view::npos) {
      if (std::optional<int> code =
              IppOutcomeCode(answer.substr(0, tab), port_)) {
        if (*code == 0) {
          PassOnWarnings(result.err);
          return;
        }
        // That the printer lists no PCL explains a refusal as well.
        PassOnWarnings(result.err, kNoPclWarningEnd);
        RaiseHostFailure(*code,
                         HostFailureNote(location_, answer.substr(tab + 1)));
      }
    }
    std::string said = FirstLine(result.err);
    if (WIFEXITED(result.status) && WEXITSTATUS(result.status) == 127) {
      // The dynamic loader's status: the helper's libraries are missing.
      RaiseHostFailure(
          kErrorDeviceUnavailable,
          HostFailureNote(
              location_,
              "the IPP helper cannot start" +
                  (said.empty() ? "" : " (" + said + ")"),
              "install the package " + std::string(kLibcupsPackage)));
    }
    std::string how =
        WIFSIGNALED(result.status)
            ? "signal " + std::to_string(WTERMSIG(result.status))
            : "status " + std::to_string(WEXITSTATUS(result.status));
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location_, "the IPP helper ended without an answer (" +
                                       how + ")" +
                                       (said.empty() ? "" : ": " + said)));
  }

 private:
  // What the helper says on standard error about a job that went well
  // (a printer's certificate it could not keep), one note a line.
  // Only the lines that end with `end`, when it is given.
  void PassOnWarnings(std::string_view said, std::string_view end = {}) const {
    while (!said.empty()) {
      std::string_view line = said.substr(0, said.find('\n'));
      said.remove_prefix(std::min(said.size(), line.size() + 1));
      if (line.empty() || !line.ends_with(end)) continue;
      std::string note = HostFailureNote(location_, line) + "\n";
      std::fwrite(note.data(), 1, note.size(), stderr);
    }
    std::fflush(stderr);
  }

  // The helper's own waits, with room for it to report them, bound how
  // long it may run: the connection, five requests, the job, and the
  // cancel of a job that did not end (a connection and a request more),
  // which must not be cut short.
  static int HelperLimitMs() {
    const HostPortTimeouts& t = PortTimeouts();
    return 2 * t.connect_ms + 6 * t.ipp_answer_ms + t.ipp_job_ms + 2000;
  }

  [[noreturn]] void FailSpawn(int err) {
    RaiseMissingIppHelper(location_, helper_, err);
  }

  HelperResult RunHelper(const std::string& job) {
    const HostPortTimeouts& t = PortTimeouts();
    ChildSpec setup;
    setup.argv = {helper_, std::to_string(t.connect_ms),
                  std::to_string(t.ipp_answer_ms), std::to_string(t.ipp_job_ms),
                  queue_.empty() ? address_ : queue_};
    if (!queue_.empty()) {
      setup.argv.insert(setup.argv.begin() + 1, std::string(kIppCupsMode));
    }
    setup.env = IppHelperEnvironment(!queue_.empty());
    setup.input = job;
    setup.err_limit = kHelperErrorBytes;
    EndingSignals signals;
    ChildProcess helper;
    if (int failed = helper.Spawn(std::move(setup))) FailSpawn(failed);
    const int limit_ms = HelperLimitMs();
    WaitNotice notice(limit_ms);
    notice.Start();
    const long long deadline = notice.started_ms() + limit_ms;
    auto fail_late = [&] {
      RaiseHostFailure(
          kErrorDeviceTimeout,
          HostFailureNote(location_, "the IPP helper gave no answer within " +
                                         DurationText(limit_ms)));
    };
    const auto what = [&] {
      return location_ + (job.empty() ? " has not answered yet"
                                      : " has not finished the job yet");
    };
    switch (PumpNoticing(helper, deadline, notice, what, &ending_signal,
                         signals.wait_mask())) {
      case ChildProcess::Pumped::kInterrupted:
        EndBySignal(helper, ending_signal);
      case ChildProcess::Pumped::kLate:
        fail_late();
      case ChildProcess::Pumped::kEnded:
        break;
    }
    // Its output is closed; the end of the process is bounded as well.
    std::optional<int> status = helper.Reap(deadline);
    if (!status) fail_late();
    return {helper.out(), helper.err(), *status};
  }

  PortId port_;
  std::string location_;
  std::string helper_;
  std::string queue_;
  std::string address_;
};

}  // namespace

std::optional<int> IppOutcomeCode(std::string_view outcome, PortId port) {
  if (outcome == kIppCompleted) return 0;
  if (outcome == kIppOutOfPaper) return kErrorOutOfPaper;
  if (outcome == kIppStopped || outcome == kIppTimeout) {
    return kErrorDeviceTimeout;
  }
  if (outcome == kIppFault) return kErrorDeviceFault;
  if (outcome == kIppRefused) return RefusedWriteCode(port);
  if (outcome == kIppUnavailable) return kErrorDeviceUnavailable;
  return std::nullopt;
}

std::vector<std::string> IppHelperEnvironment(bool local_cups) {
  // HOME passes, where libcups keeps the printers' certificates it has
  // seen and the user's client.conf; to a helper that talks to the local
  // CUPS server, also the variables that choose that server and how to
  // reach it. No other variable changes how the helper reaches the
  // printer.
  std::vector<std::string> env;
  for (const char* name : {"HOME", "CUPS_SERVER", "CUPS_ENCRYPTION"}) {
    if (!local_cups && std::string_view(name) != "HOME") continue;
    if (const char* value = std::getenv(name)) {
      env.push_back(std::string(name) + "=" + value);
    }
  }
  return env;
}

std::string FindIppHelper(std::string_view where) {
  return FindHelper(where, "tev-ipp", kIppHelperKind, kLibcupsPackage);
}

std::unique_ptr<PortDevice> OpenCupsQueuePort(PortId port,
                                              const std::string& queue) {
  std::string location = CupsQueueUri(queue);
  std::string helper = FindIppHelper(location);
  return std::make_unique<IppDevice>(port, std::move(location),
                                     std::move(helper), queue);
}

std::unique_ptr<PortDevice> OpenIppPort(PortId port, const PortTarget& target) {
  const std::string& location = target.location;
  if (!target.parsed.uri || !ParseIppLocation(*target.parsed.uri)) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location, "not an IPP printer address",
                        "write it as ipp://HOST[:PORT]/PATH; most printers "
                        "take ipp://HOST/ipp/print"));
  }
  std::string helper = FindIppHelper(location);
  return std::make_unique<IppDevice>(port, location, std::move(helper), "",
                                     PortUriText(*target.parsed.uri));
}

}  // namespace tev

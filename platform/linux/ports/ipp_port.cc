// IPP printers through the helper program tev-ipp.
#include "platform/linux/ports/ipp_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/port_table.h"
#include "platform/linux/ports/socket_port.h"

#ifndef TEV_IPP_HELPER
#define TEV_IPP_HELPER "../libexec/tev/tev-ipp"
#endif

namespace tev {
namespace {

constexpr std::string_view kLibcupsPackage = "libcups2";
// What the helper may say on standard error is kept for the note, up to
// this much.
constexpr std::size_t kHelperErrorBytes = 4096;

std::optional<std::string>& HelperOverride() {
  static std::optional<std::string> path;
  return path;
}

bool IsPathCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  return std::string_view("-._~/!$&'()*+,;=:@%").find(c) !=
         std::string_view::npos;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

bool IsValidResource(std::string_view path) {
  if (!path.starts_with('/')) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!IsPathCharacter(path[i])) return false;
    if (path[i] == '%' && (i + 2 >= path.size() || !IsHexDigit(path[i + 1]) ||
                           !IsHexDigit(path[i + 2]))) {
      return false;
    }
  }
  return true;
}

// The first line of `text`, without its line end.
std::string FirstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

[[noreturn]] void RaiseMissingHelper(const std::string& location,
                                     const std::string& helper, int err) {
  RaiseHostFailure(
      kErrorDeviceUnavailable,
      HostFailureNote(
          location,
          "cannot run the IPP helper " + helper + ": " + std::strerror(err),
          "install tev's package again (the helper needs the "
          "package " +
              std::string(kLibcupsPackage) + ")"));
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The helper's process: killed and reaped when it is left before it ended,
// so no error leaves it running.
class HelperProcess {
 public:
  explicit HelperProcess(pid_t pid) : pid_(pid) {}
  ~HelperProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap();
    }
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  // Waits for the end; gives the wait status.
  int Reap() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }
  // The wait status once the process has ended, without waiting.
  std::optional<int> Ended() {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

struct HelperResult {
  std::string out;
  std::string err;
  int status = 0;  // the wait status
};

class IppDevice : public PortDevice {
 public:
  IppDevice(PortId port, std::string location, std::string helper)
      : port_(port),
        location_(std::move(location)),
        helper_(std::move(helper)) {}

  void Write(std::string_view bytes) override { job_.append(bytes); }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    // A run that sends nothing makes no job on the printer.
    if (job_.empty()) return;
    HelperResult result = RunHelper();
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
  void PassOnWarnings(std::string_view said) const {
    while (!said.empty()) {
      std::string_view line = said.substr(0, said.find('\n'));
      said.remove_prefix(std::min(said.size(), line.size() + 1));
      if (line.empty()) continue;
      std::string note = HostFailureNote(location_, line) + "\n";
      std::fwrite(note.data(), 1, note.size(), stderr);
    }
    std::fflush(stderr);
  }

  // The helper's own waits, with room for it to report them, bound how
  // long it may run.
  static int HelperLimitMs() {
    const HostPortTimeouts& t = PortTimeouts();
    return t.connect_ms + 5 * t.ipp_answer_ms + t.ipp_job_ms + 2000;
  }

  [[noreturn]] void FailSpawn(int err) {
    RaiseMissingHelper(location_, helper_, err);
  }

  HelperResult RunHelper() {
    // A helper that goes away shows as EPIPE on the write, not as the end
    // of tev.
    signal(SIGPIPE, SIG_IGN);
    std::array<int, 2> in{}, out{}, err{};
    if (pipe2(in.data(), O_CLOEXEC) != 0) FailSpawn(errno);
    UniqueFd in_read(in[0]), in_write(in[1]);
    if (pipe2(out.data(), O_CLOEXEC) != 0) FailSpawn(errno);
    UniqueFd out_read(out[0]), out_write(out[1]);
    if (pipe2(err.data(), O_CLOEXEC) != 0) FailSpawn(errno);
    UniqueFd err_read(err[0]), err_write(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_read.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);

    const HostPortTimeouts& t = PortTimeouts();
    std::vector<std::string> args = {helper_, std::to_string(t.connect_ms),
                                     std::to_string(t.ipp_answer_ms),
                                     std::to_string(t.ipp_job_ms), location_};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Only HOME passes, where libcups keeps the printers' certificates it
    // has seen; no other variable changes how the helper reaches the
    // printer.
    std::string home;
    std::vector<char*> envp;
    if (const char* value = std::getenv("HOME")) {
      home = std::string("HOME=") + value;
      envp.push_back(home.data());
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    int spawned = posix_spawn(&pid, helper_.c_str(), &actions, nullptr,
                              argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) FailSpawn(spawned);
    HelperProcess process(pid);
    in_read.Reset();
    out_write.Reset();
    err_write.Reset();
    SetNonBlocking(in_write.get());

    HelperResult result;
    std::string_view pending = job_;
    const int limit_ms = HelperLimitMs();
    const long long deadline = MonotonicMs() + limit_ms;
    auto fail_late = [&] {
      RaiseHostFailure(
          kErrorDeviceTimeout,
          HostFailureNote(location_, "the IPP helper gave no answer within " +
                                         DurationText(limit_ms)));
    };
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
      long long left = deadline - MonotonicMs();
      if (left <= 0) fail_late();
      std::array<pollfd, 3> waits = {{{out_read.get(), POLLIN, 0},
                                      {err_read.get(), POLLIN, 0},
                                      {in_write.get(), POLLOUT, 0}}};
      if (!out_open) waits[0].fd = -1;
      if (!err_open) waits[1].fd = -1;
      if (!in_write) waits[2].fd = -1;
      int ready = poll(waits.data(), waits.size(), static_cast<int>(left));
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      if (waits[2].revents != 0) {
        ssize_t put = write(in_write.get(), pending.data(), pending.size());
        if (put > 0) pending.remove_prefix(static_cast<std::size_t>(put));
        // All handed over, or a helper that stopped reading: either way it
        // has what it will get.
        if (pending.empty() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
          in_write.Reset();
        }
      }
      char buffer[4096];
      if (waits[0].revents != 0) {
        ssize_t got = read(out_read.get(), buffer, sizeof buffer);
        if (got > 0) {
          result.out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          out_open = false;
        }
      }
      if (waits[1].revents != 0) {
        ssize_t got = read(err_read.get(), buffer, sizeof buffer);
        if (got > 0) {
          if (result.err.size() < kHelperErrorBytes) {
            result.err.append(buffer, static_cast<std::size_t>(got));
          }
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          err_open = false;
        }
      }
    }
    in_write.Reset();
    // Its output is closed; the end of the process is bounded as well.
    for (;;) {
      if (std::optional<int> status = process.Ended()) {
        result.status = *status;
        return result;
      }
      if (MonotonicMs() >= deadline) fail_late();
      timespec pause = {0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }

  PortId port_;
  std::string location_;
  std::string helper_;
  std::string job_;
  bool closed_ = false;
};

}  // namespace

std::optional<IppLocation> ParseIppLocation(std::string_view location) {
  IppLocation result;
  if (location.starts_with("ipp://")) {
    location.remove_prefix(6);
  } else if (location.starts_with("ipps://")) {
    location.remove_prefix(7);
    result.secure = true;
  } else {
    return std::nullopt;
  }
  // The path starts at the first slash: a bracketed IPv6 address holds
  // none.
  std::size_t slash = location.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::optional<SocketLocation> host =
      ParseHostAndPort(location.substr(0, slash), kDefaultIppPort);
  if (!host) return std::nullopt;
  std::string_view resource = location.substr(slash);
  if (!IsValidResource(resource)) return std::nullopt;
  result.host = std::move(host->host);
  result.port = std::move(host->port);
  result.resource = std::string(resource);
  return result;
}

bool IsIppLocation(std::string_view location) {
  return location.starts_with("ipp://") || location.starts_with("ipps://");
}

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

std::string IppHelperPath() {
  if (HelperOverride()) return *HelperOverride();
  std::array<char, 4096> self{};
  ssize_t size = readlink("/proc/self/exe", self.data(), self.size() - 1);
  // Never a path relative to the working directory, which another user
  // may own.
  if (size <= 0 || self[0] != '/') return {};
  std::string path(self.data(), static_cast<std::size_t>(size));
  path.erase(path.rfind('/') + 1);
  return path + TEV_IPP_HELPER;
}

ScopedIppHelper::ScopedIppHelper(std::string path)
    : previous_(HelperOverride()) {
  HelperOverride() = std::move(path);
}

ScopedIppHelper::~ScopedIppHelper() { HelperOverride() = previous_; }

std::unique_ptr<PortDevice> OpenIppPort(PortId port,
                                        const std::string& location) {
  if (!ParseIppLocation(location)) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location, "not an IPP printer address",
                        "write it as ipp://HOST[:PORT]/PATH; most printers "
                        "take ipp://HOST/ipp/print"));
  }
  std::string helper = IppHelperPath();
  if (helper.empty()) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location,
                        "cannot find the IPP helper: /proc/self/exe "
                        "does not name tev's own program"));
  }
  if (access(helper.c_str(), X_OK) != 0) {
    RaiseMissingHelper(location, helper, errno);
  }
  return std::make_unique<IppDevice>(port, location, std::move(helper));
}

}  // namespace tev

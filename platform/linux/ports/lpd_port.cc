// Line printer daemons through the network helper.
#include "platform/linux/ports/lpd_port.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/account_names.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/network_printer.h"
#include "platform/ports/port_location.h"
#include "platform/ports/spool_device.h"
#include "platform/terminal_text.h"

namespace tev {
namespace {

// The stages of a job, as a note names them.
constexpr std::string_view kReceiveJob = "the receive-job command";
constexpr std::string_view kControlFile = "the control file";
constexpr std::string_view kDataFile = "the data file";
constexpr std::string_view kJobName = "tev";
// What a daemon's refusal or status may say is kept, up to this much.
constexpr std::size_t kReasonBytes = 200;
constexpr std::size_t kStatusBytes = 16384;
// How long a refusal's text may take to follow its first byte.
constexpr int kReasonMs = 200;

// One command or subcommand line: its code, its operands, a line feed.
std::string Command(char code, std::initializer_list<std::string_view> parts) {
  std::string line(1, code);
  for (std::string_view part : parts) line.append(part);
  line += '\n';
  return line;
}

// `text` as a control file may carry it in a name: at most `limit` bytes,
// each byte but letters, digits, '.', '-' and '_' made '_'.
std::string ControlName(std::string_view text, std::size_t limit) {
  std::string name(text.substr(0, limit));
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                       c == '_';
    if (!plain) c = '_';
  }
  return name;
}

// Hands over every byte of `bytes` before `deadline`: 0, ETIMEDOUT, or
// the errno of the failed send.
int SendAll(int fd, std::string_view bytes, long long deadline) {
  while (!bytes.empty()) {
    const ssize_t sent =
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return errno;
    const long long left = deadline - MonotonicMs();
    if (left <= 0) return ETIMEDOUT;
    pollfd wait = {fd, POLLOUT, 0};
    poll(&wait, 1, static_cast<int>(left));
  }
  return 0;
}

// What came back: up to `limit` bytes, read until the daemon closes its
// side, `limit` is reached or `deadline` passes; `err` is the errno of a
// failed read, ETIMEDOUT when nothing came in time.
struct Received {
  std::string bytes;
  bool closed = false;
  int err = 0;
};

Received Receive(int fd, std::size_t limit, long long deadline,
                 bool first_byte_only) {
  Received got;
  while (got.bytes.size() < limit) {
    const long long left = deadline - MonotonicMs();
    if (left <= 0) {
      if (got.bytes.empty()) got.err = ETIMEDOUT;
      return got;
    }
    pollfd wait = {fd, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[512];
    const std::size_t want =
        first_byte_only ? 1 : std::min(sizeof buffer, limit - got.bytes.size());
    const ssize_t n = recv(fd, buffer, want, MSG_DONTWAIT);
    if (n == 0) {
      got.closed = true;
      return got;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      got.err = errno;
      return got;
    }
    got.bytes.append(buffer, static_cast<std::size_t>(n));
    if (first_byte_only) return got;
  }
  return got;
}

// The first line of a daemon's text that holds more than blanks.
std::string FirstTextLine(std::string_view text) {
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
      return TerminalText(line, kReasonBytes);
    }
  }
  return {};
}

class LpdDevice : public SpoolDevice {
 public:
  LpdDevice(PortId port, std::string where, LpdLocation lpd,
            NetworkConnection connection)
      : port_(port),
        where_(std::move(where)),
        lpd_(std::move(lpd)),
        connection_(std::move(connection)),
        names_(ThisJobNames()) {}

  // The receive-job command and the control file, each acknowledged.
  void Begin() {
    Exchange(kReceiveJob, Command('\x02', {lpd_.queue}));
    const std::string control = LpdControlFile(names_);
    Exchange(kControlFile, Command('\x02', {std::to_string(control.size()), " ",
                                            LpdControlFileName(names_)}));
    Exchange(kControlFile, control + std::string(1, '\0'));
  }

 protected:
  // The data file, then the queue's state and the box's. A run that wrote
  // nothing makes no job: the daemon is told to drop what it has.
  void Send(const std::string& job) override {
    const int fd = connection_.fd.get();
    if (job.empty()) {
      SendAll(fd, "\x01\n", MonotonicMs() + PortTimeouts().lpd_answer_ms);
      connection_.fd.Reset();
      return;
    }
    Exchange(kDataFile, Command('\x03', {std::to_string(job.size()), " ",
                                         LpdDataFileName(names_)}));
    Exchange(kDataFile, job + std::string(1, '\0'));
    connection_.fd.Reset();
    FollowQueue();
    FollowPrinter(connection_, where_);
  }

 private:
  // The code a refusal at `stage` raises: a queue the daemon does not
  // serve is a device that is not there; a file it refuses, a refused
  // write.
  int RefusalCode(std::string_view stage) const {
    return stage == kReceiveJob ? kErrorDeviceUnavailable
                                : RefusedWriteCode(port_);
  }

  [[noreturn]] void Fail(int code, const std::string& what,
                         std::string_view fix = {}) {
    connection_.fd.Reset();
    RaiseHostFailure(code, HostFailureNote(where_, what, fix));
  }

  // Sends `bytes` at `stage` and reads the daemon's acknowledgement: one
  // zero byte. Anything else ends the run.
  void Exchange(std::string_view stage, std::string_view bytes) {
    const int fd = connection_.fd.get();
    const int answer_ms = PortTimeouts().lpd_answer_ms;
    const std::string at = std::string(stage) + " for queue " + lpd_.queue;
    const int sent = SendAll(fd, bytes, MonotonicMs() + answer_ms);
    if (sent == ETIMEDOUT) {
      Fail(kErrorDeviceTimeout, "the server took nothing of " + at +
                                    " within " + DurationText(answer_ms));
    }
    Received ack = sent == 0 ? Receive(fd, 1, MonotonicMs() + answer_ms, true)
                             : Received{{}, false, sent};
    if (ack.bytes == std::string(1, '\0')) return;
    if (ack.err == ETIMEDOUT) {
      Fail(kErrorDeviceTimeout,
           "no answer to " + at + " within " + DurationText(answer_ms));
    }
    if (ack.bytes.empty()) {
      Fail(RefusalCode(stage), ack.closed
                                   ? "the server closed the connection at " + at
                                   : "the connection failed at " + at + ": " +
                                         std::strerror(ack.err));
    }
    RefuseAt(stage, at, ack.bytes);
  }

  // A refusal: the answer's byte, and what the daemon says after it.
  [[noreturn]] void RefuseAt(std::string_view stage, const std::string& at,
                             const std::string& first) {
    Received more = Receive(connection_.fd.get(), kReasonBytes,
                            MonotonicMs() + kReasonMs, false);
    const unsigned char byte = static_cast<unsigned char>(first[0]);
    // A daemon that refuses the connection itself writes a line of text
    // in place of the answer byte.
    const bool text = byte >= 0x20;
    std::string said = FirstTextLine((text ? first : "") + more.bytes);
    std::string what = "the server refused " + at;
    if (!text) what += " (answer " + std::to_string(byte) + ")";
    if (!said.empty()) what += ": " + said;
    std::string fix;
    if (stage == kControlFile && !lpd_.reserve) {
      fix =
          "the server may want a reserved source port: add "
          "?reserve=rfc1179 (tev must then run as root)";
    }
    Fail(RefusalCode(stage), what, fix);
  }

  // The short status of the queue, or nothing with the reason in `why`.
  std::optional<std::string> AskQueue(std::string& why) {
    UniqueFd fd = ConnectAgain(connection_, why);
    if (!fd) return std::nullopt;
    const long long deadline = MonotonicMs() + PortTimeouts().lpd_answer_ms;
    if (int err = SendAll(fd.get(), Command('\x03', {lpd_.queue}), deadline)) {
      why = std::strerror(err);
      return std::nullopt;
    }
    Received status = Receive(fd.get(), kStatusBytes, deadline, false);
    if (status.bytes.empty() && status.err != 0) {
      why = std::strerror(status.err);
      return std::nullopt;
    }
    return status.bytes;
  }

  // Asks the queue's state until it lists no job or the bound has passed;
  // a job still listed then is a warning, the run's status stays.
  void FollowQueue() {
    const HostPortTimeouts& t = PortTimeouts();
    const long long deadline = MonotonicMs() + t.lpd_queue_ms;
    for (;;) {
      std::string why;
      std::optional<std::string> status = AskQueue(why);
      if (!status) {
        connection_.warnings.Say("the server took the job; its queue " +
                                 lpd_.queue + " could not be asked: " + why);
        return;
      }
      if (status->find("no entries") != std::string::npos) return;
      if (MonotonicMs() + t.lpd_queue_poll_ms >= deadline) {
        connection_.warnings.Say(StillQueuedNote(*status));
        return;
      }
      SleepMs(t.lpd_queue_poll_ms);
    }
  }

  // The warning for a queue that still lists jobs: this job when a line
  // names its number, else the first line of the status.
  std::string StillQueuedNote(std::string_view status) const {
    const std::string after = DurationText(PortTimeouts().lpd_queue_ms);
    std::string_view rest = status;
    while (!rest.empty()) {
      std::string_view line = rest.substr(0, rest.find('\n'));
      rest.remove_prefix(std::min(rest.size(), line.size() + 1));
      const std::size_t at = line.find(" " + names_.number + " ");
      if (at != std::string_view::npos) {
        return "the job is still in queue " + lpd_.queue + " after " + after +
               ": " + FirstTextLine(line);
      }
    }
    return "queue " + lpd_.queue + " still lists jobs after " + after + ": " +
           FirstTextLine(status);
  }

  PortId port_;
  std::string where_;
  LpdLocation lpd_;
  NetworkConnection connection_;
  LpdJobNames names_;
};

}  // namespace

LpdJobNames ThisJobNames() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
    std::snprintf(host, sizeof host, "localhost");
  }
  char number[8];
  std::snprintf(number, sizeof number, "%03d",
                static_cast<int>(getpid() % 1000));
  return {ControlName(host, 31),
          ControlName(IdName("/etc/passwd", getuid()), 31), number};
}

std::string LpdControlFile(const LpdJobNames& names) {
  const std::string data = LpdDataFileName(names);
  return "H" + names.host + "\nP" + names.user + "\nJ" + std::string(kJobName) +
         "\nl" + data + "\nU" + data + "\nN" + std::string(kJobName) + "\n";
}

std::string LpdControlFileName(const LpdJobNames& names) {
  return "cfA" + names.number + names.host;
}

std::string LpdDataFileName(const LpdJobNames& names) {
  return "dfA" + names.number + names.host;
}

std::unique_ptr<PortDevice> OpenLpdPort(PortId port, const PortTarget& target) {
  const std::string& location = target.location;
  const PortUri* uri = target.parsed.uri ? &*target.parsed.uri : nullptr;
  if (uri != nullptr && LacksLpdQueue(*uri)) {
    RaiseHostFailure(kErrorDeviceUnavailable,
                     HostFailureNote(location, "no queue named",
                                     "write it as lpd://HOST[:PORT]/QUEUE"));
  }
  std::optional<LpdLocation> lpd =
      uri != nullptr ? ParseLpdLocation(*uri) : std::nullopt;
  if (!lpd) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location, "not a line printer daemon's address",
                        "write it as lpd://HOST[:PORT]/QUEUE"));
  }
  NetworkConnection connection = ConnectNetworkPrinter(
      location,
      {lpd->host, lpd->port, lpd->community, lpd->snmp, false, lpd->reserve});
  auto device = std::make_unique<LpdDevice>(port, location, std::move(*lpd),
                                            std::move(connection));
  device->Begin();
  return device;
}

}  // namespace tev

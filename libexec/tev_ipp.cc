// tev-ipp: the helper that tev runs for ipp:// and ipps:// ports. It sends
// its standard input to the printer as one Print-Job through libcups and
// follows the job until it ends.
//
//   tev-ipp CONNECT_MS ANSWER_MS JOB_MS URI  < the job's bytes
//
// The answer is one line on standard output: an outcome word of
// ipp_port.h, a tab, and the note for tev's standard error.
// Wrong arguments give no answer and status 2. A warning about a job that
// went well (an ipps:// certificate that could not be kept) goes to
// standard error, which tev passes on.
#include <cups/cups.h>
#include <cups/http.h>
#include <cups/ipp.h>
#include <errno.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/ports/ipp_port.h"
#include "platform/standard_files.h"
#include "platform/terminal_text.h"

namespace tev {
namespace {

constexpr std::size_t kJobLimitBytes = 16 << 20;
constexpr std::size_t kTextLimitBytes = 200;
constexpr int kPollPauseMs = 200;
constexpr const char* kPclFormat = "application/vnd.hp-PCL";
constexpr const char* kOctetStream = "application/octet-stream";

struct Outcome {
  std::string_view word;
  std::string note;
};

struct Bounds {
  int connect_ms = 0;
  int answer_ms = 0;
  int job_ms = 0;
};

// What the printer says about itself.
struct PrinterState {
  int state = 0;  // printer-state: 3 idle, 4 processing, 5 stopped
  std::vector<std::string> reasons;
  std::string message;
};

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void SleepMs(long long ms) {
  if (ms <= 0) return;
  timespec pause = {static_cast<time_t>(ms / 1000),
                    static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

std::string Seconds(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// A printer's text made safe for a terminal, and not too long.
std::string Clean(std::string_view text) {
  return TerminalText(text, kTextLimitBytes);
}

std::string Text(ipp_t* response, const char* name) {
  ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
  if (attr == nullptr) return {};
  const char* value = ippGetString(attr, 0, nullptr);
  return value != nullptr ? Clean(value) : std::string();
}

PrinterState ReadPrinterState(ipp_t* response) {
  PrinterState state;
  if (ipp_attribute_t* attr =
          ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
    state.state = ippGetInteger(attr, 0);
  }
  if (ipp_attribute_t* attr =
          ippFindAttribute(response, "printer-state-reasons", IPP_TAG_ZERO)) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      const char* reason = ippGetString(attr, i, nullptr);
      if (reason != nullptr && std::strcmp(reason, "none") != 0) {
        state.reasons.push_back(Clean(reason));
      }
    }
  }
  state.message = Text(response, "printer-state-message");
  return state;
}

bool IsPaperReason(std::string_view base) {
  return base == "media-empty" || base == "media-needed";
}

bool IsStopReason(std::string_view base) {
  for (std::string_view stop :
       {"shutdown", "offline", "paused", "moving-to-paused", "stopping",
        "stopped-partly", "timed-out"}) {
    if (base == stop) return true;
  }
  return false;
}

// A supply running low is a warning of what is to come, no fault yet.
bool IsEarlyWarning(std::string_view base) {
  return base.ends_with("-low") || base.ends_with("-almost-full") ||
         base.ends_with("-near-eol");
}

// The fault that the printer's state shows. Errors count, and so do
// warnings, as some printers (ippeveprinter among them) report what their
// device tells them as warnings; a reason without a severity suffix is an
// error. "-report" reasons tell of the past, and supplies running low of
// the future: neither counts. Out of paper comes first, then off line or
// stopped, then any other fault; a stopped printer without such a reason
// counts as stopped.
std::optional<std::string_view> FaultOf(const PrinterState& state) {
  bool paper = false, stopped = false, fault = false;
  for (std::string_view reason : state.reasons) {
    if (reason.ends_with("-report")) continue;
    if (reason.ends_with("-warning")) reason.remove_suffix(8);
    if (reason.ends_with("-error")) reason.remove_suffix(6);
    if (IsPaperReason(reason)) {
      paper = true;
    } else if (IsStopReason(reason)) {
      stopped = true;
    } else if (!IsEarlyWarning(reason)) {
      fault = true;
    }
  }
  if (paper) return kIppOutOfPaper;
  if (stopped) return kIppStopped;
  if (fault) return kIppFault;
  if (state.state == IPP_PSTATE_STOPPED) return kIppStopped;
  return std::nullopt;
}

// `; the printer reports "MESSAGE" (REASONS)`, the reasons without the
// "-report" ones of past events; nothing when it said neither.
std::string Report(const PrinterState& state) {
  std::string reasons;
  for (const std::string& reason : state.reasons) {
    if (reason.ends_with("-report")) continue;
    if (!reasons.empty()) reasons += ", ";
    reasons += reason;
  }
  if (state.message.empty() && reasons.empty()) return {};
  std::string text = "; the printer reports";
  if (!state.message.empty()) text += " \"" + state.message + "\"";
  if (!reasons.empty()) text += " (" + reasons + ")";
  return text;
}

const char* JobStateWord(int state) {
  switch (state) {
    case IPP_JSTATE_PENDING:
      return "pending";
    case IPP_JSTATE_HELD:
      return "held";
    case IPP_JSTATE_PROCESSING:
      return "processing";
    case IPP_JSTATE_STOPPED:
      return "stopped";
    case IPP_JSTATE_CANCELED:
      return "canceled";
    case IPP_JSTATE_ABORTED:
      return "aborted";
    case IPP_JSTATE_COMPLETED:
      return "completed";
    default:
      return "in an unknown state";
  }
}

// The answer given when the alarm goes off, ready before it is armed.
char alarm_answer[256];
std::size_t alarm_answer_size = 0;

void OnAlarm(int) {
  ssize_t ignored = write(1, alarm_answer, alarm_answer_size);
  (void)ignored;
  _exit(0);
}

// Arms (or with 0 ms disarms) the alarm that answers `answer` and ends
// the helper.
void ArmAlarm(int ms, const std::string& answer) {
  itimerval timer{};
  if (ms > 0) {
    alarm_answer_size = std::min(answer.size() + 1, sizeof alarm_answer);
    std::memcpy(alarm_answer, answer.data(), alarm_answer_size - 1);
    alarm_answer[alarm_answer_size - 1] = '\n';
    signal(SIGALRM, OnAlarm);
    // The signal mask comes from whoever started tev; a blocked alarm
    // would never end the wait.
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
    timer.it_value = {ms / 1000, (ms % 1000) * 1000};
  }
  setitimer(ITIMER_REAL, &timer, nullptr);
}

// Never asks anyone for a password: tev runs without a dialogue.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

class Printer {
 public:
  Printer(const IppLocation& where, std::string uri, Bounds bounds)
      : where_(where), uri_(std::move(uri)), bounds_(bounds) {}
  ~Printer() {
    if (http_ != nullptr) httpClose(http_);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Sends `job` and follows it to its end.
  Outcome Print(const std::string& job) {
    if (std::optional<Outcome> failed = Connect()) return *failed;
    ipp_t* attributes = Request(PrinterRequest());
    if (attributes == nullptr) return RequestFailure();
    if (ippGetStatusCode(attributes) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      Outcome refused = StatusFailure(attributes, "Get-Printer-Attributes");
      ippDelete(attributes);
      return refused;
    }
    const char* format =
        Supports(attributes, kPclFormat) ? kPclFormat : kOctetStream;
    ippDelete(attributes);

    ipp_t* answer = SendJob(job, format);
    if (answer == nullptr) return RequestFailure();
    if (ippGetStatusCode(answer) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      Outcome refused = StatusFailure(answer, "Print-Job");
      ippDelete(answer);
      return refused;
    }
    int job_id = 0;
    if (ipp_attribute_t* attr =
            ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER)) {
      job_id = ippGetInteger(attr, 0);
    }
    ippDelete(answer);
    if (job_id <= 0) {
      return {kIppRefused, "the printer took the job but gave no job id"};
    }
    return Follow(job_id);
  }

 private:
  static int OnTimeout(http_t*, void* data) {
    static_cast<Printer*>(data)->timed_out_ = true;
    return 0;  // stop waiting
  }

  std::optional<Outcome> Connect() {
    http_addrlist_t* addresses =
        httpAddrGetList(where_.host.c_str(), AF_UNSPEC, where_.port.c_str());
    if (addresses == nullptr) {
      return Outcome{kIppUnavailable, "cannot resolve the host"};
    }
    const long long started = NowMs();
    // TLS starts only once the connection is made and the answer bound
    // set, so that a printer silent in the handshake is bounded too.
    http_ = httpConnect2(where_.host.c_str(), std::stoi(where_.port), addresses,
                         AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                         bounds_.connect_ms, nullptr);
    std::optional<Outcome> failed;
    if (http_ == nullptr) {
      failed = NowMs() - started >= bounds_.connect_ms
                   ? Outcome{kIppTimeout,
                             "no answer within " + Seconds(bounds_.connect_ms)}
                   : ConnectFailure(addresses);
    }
    httpAddrFreeList(addresses);
    if (failed) return failed;
    httpSetTimeout(http_, bounds_.answer_ms / 1000.0, OnTimeout, this);
    if (where_.secure) {
      // The TLS library waits for the handshake on its own, past the
      // answer bound; the alarm keeps the bound.
      ArmAlarm(bounds_.answer_ms,
               "timeout\tno answer within " + Seconds(bounds_.answer_ms));
      int failed_tls = httpEncryption(http_, HTTP_ENCRYPTION_ALWAYS);
      ArmAlarm(0, {});
      if (failed_tls != 0) {
        return Outcome{kIppUnavailable,
                       "no TLS connection: " + Clean(cupsLastErrorString())};
      }
      return CheckCertificate();
    }
    return std::nullopt;
  }

  // Where the certificates of printers first seen are kept: the user's
  // ~/.cups/ssl, made when missing. Empty, with the reason in `why`, when
  // there is no such place to write.
  static std::string PinDirectory(std::string& why) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      why = "HOME is not set";
      return {};
    }
    std::string dir = std::string(home) + "/.cups";
    for (const std::string& part : {dir, dir + "/ssl"}) {
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot make " + Clean(part) + ": " + std::strerror(errno);
        return {};
      }
    }
    dir += "/ssl";
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
      why = "cannot write to " + Clean(dir) + ": " + std::strerror(errno);
      return {};
    }
    return dir;
  }

  // Trust on first use: a printer's certificate seen for the first time
  // is kept and trusted (most printers make their own); a later one that
  // differs from it is refused, as is one that is invalid or expired. The
  // kept certificate is found by the host name of the address.
  std::optional<Outcome> CheckCertificate() {
    cups_array_t* offered = nullptr;
    if (httpCopyCredentials(http_, &offered) != 0 || offered == nullptr) {
      return Outcome{kIppUnavailable, "the printer shows no certificate"};
    }
    const char* name = where_.host.c_str();
    std::string why_unpinned;
    const std::string dir = PinDirectory(why_unpinned);
    cups_array_t* kept = nullptr;
    if (!dir.empty()) httpLoadCredentials(dir.c_str(), &kept, name);
    std::optional<Outcome> refused;
    if (kept != nullptr && !httpCompareCredentials(offered, kept)) {
      refused = Outcome{kIppUnavailable,
                        "the printer's certificate changed since it was first "
                        "used; the one first seen is kept in " +
                            KeptFile(dir) +
                            " (delete it if the printer's certificate was "
                            "replaced)"};
    } else {
      // libcups judges the certificate itself: its dates, its form. It
      // does not keep a new one, and takes a changed one whose expiry is
      // later as good, hence the comparison above.
      switch (httpCredentialsGetTrust(offered, name)) {
        case HTTP_TRUST_OK:
        case HTTP_TRUST_RENEWED:
          break;
        case HTTP_TRUST_EXPIRED:
          refused = Outcome{kIppUnavailable,
                            "the printer's certificate has expired (" +
                                Clean(cupsLastErrorString()) + ")"};
          break;
        case HTTP_TRUST_CHANGED:
          refused = Outcome{kIppUnavailable,
                            "the printer's certificate changed since it was "
                            "first used; the one first seen is kept in " +
                                KeptFile(dir) +
                                " (delete it if the printer's certificate "
                                "was replaced)"};
          break;
        default:
          refused = Outcome{kIppUnavailable,
                            "the printer's certificate is invalid (" +
                                Clean(cupsLastErrorString()) + ")"};
          break;
      }
    }
    if (!refused && kept == nullptr) {
      // A printer whose certificate cannot be kept still prints: the
      // warning says that the next run trusts whatever it is shown.
      if (dir.empty() || httpSaveCredentials(dir.c_str(), offered, name) != 0) {
        if (why_unpinned.empty()) {
          why_unpinned = "cannot write to " + Clean(dir) + ": " +
                         Clean(cupsLastErrorString());
        }
        std::fprintf(stderr,
                     "the printer's certificate is not kept (%s), so a "
                     "changed one will not be noticed\n",
                     why_unpinned.c_str());
      }
    }
    httpFreeCredentials(kept);
    httpFreeCredentials(offered);
    return refused;
  }

  // The file libcups keeps the certificate of this host in, or its
  // directory when the file goes by another name.
  std::string KeptFile(const std::string& dir) const {
    std::string file = dir + "/" + where_.host + ".crt";
    return Clean(access(file.c_str(), F_OK) == 0 ? file : dir + "/");
  }

  // libcups reports every failed connection as "Host is down"; a plain
  // connection to the first address tells refused from unreachable.
  Outcome ConnectFailure(http_addrlist_t* addresses) const {
    http_addr_t* address = &addresses->addr;
    int fd = socket(httpAddrFamily(address), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {kIppUnavailable, std::strerror(errno)};
    int err = 0;
    timeval limit = {bounds_.connect_ms / 1000,
                     (bounds_.connect_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(address),
                static_cast<socklen_t>(httpAddrLength(address))) != 0) {
      err = errno;
    }
    close(fd);
    if (err == EINPROGRESS || err == ETIMEDOUT || err == EAGAIN) {
      return {kIppTimeout, "no answer within " + Seconds(bounds_.connect_ms)};
    }
    if (err == 0) {
      std::string reason = Clean(cupsLastErrorString());
      return {kIppUnavailable, reason.empty() ? "cannot connect" : reason};
    }
    return {kIppUnavailable, std::strerror(err)};
  }

  ipp_t* NewRequest(ipp_op_t operation) const {
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri",
                 nullptr, uri_.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME,
                 "requesting-user-name", nullptr, cupsUser());
    return request;
  }

  ipp_t* PrinterRequest() const {
    static const char* const kWanted[] = {
        "document-format-supported", "printer-state", "printer-state-reasons",
        "printer-state-message"};
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                  "requested-attributes", 4, nullptr, kWanted);
    return request;
  }

  // The answer to `request` (which it frees), or nothing when none came.
  ipp_t* Request(ipp_t* request) {
    return cupsDoRequest(http_, request, where_.resource.c_str());
  }

  ipp_t* SendJob(const std::string& job, const char* format) {
    ipp_t* request = NewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 "tev");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE,
                 "document-format", nullptr, format);
    // The length covers the request and the document after it.
    http_status_t status =
        cupsSendRequest(http_, request, where_.resource.c_str(),
                        ippLength(request) + job.size());
    if (status == HTTP_STATUS_CONTINUE) {
      status = cupsWriteRequestData(http_, job.data(), job.size());
    }
    ipp_t* answer = nullptr;
    if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
      answer = cupsGetResponse(http_, where_.resource.c_str());
    }
    ippDelete(request);
    return answer;
  }

  static bool Supports(ipp_t* attributes, const char* format) {
    ipp_attribute_t* attr = ippFindAttribute(
        attributes, "document-format-supported", IPP_TAG_MIMETYPE);
    for (int i = 0; attr != nullptr && i < ippGetCount(attr); ++i) {
      const char* value = ippGetString(attr, i, nullptr);
      if (value != nullptr && strcasecmp(value, format) == 0) return true;
    }
    return false;
  }

  // A request that got no IPP answer.
  Outcome RequestFailure() const {
    if (timed_out_) {
      return {kIppTimeout, "no answer within " + Seconds(bounds_.answer_ms)};
    }
    http_status_t http_status = httpGetStatus(http_);
    if (http_status == HTTP_STATUS_UNAUTHORIZED ||
        http_status == HTTP_STATUS_FORBIDDEN ||
        // What libcups makes of a 401 once the password callback gave none.
        http_status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED ||
        cupsLastError() == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED) {
      return {kIppRefused,
              "the printer asks for a user name and password, which tev "
              "does not send"};
    }
    if (http_status >= HTTP_STATUS_BAD_REQUEST) {
      return {kIppUnavailable, "no IPP printer at this address (HTTP " +
                                   std::to_string(http_status) + " " +
                                   httpStatus(http_status) + ")"};
    }
    // libcups leaves "Success" as its text when the printer closed the
    // connection or answered with something that is not HTTP.
    std::string reason = Clean(cupsLastErrorString());
    if (reason.empty() || reason == "Success") {
      const int err = httpError(http_);
      reason = "no IPP answer";
      if (err == EPIPE || err == ECONNRESET) {
        reason += " (the printer closed the connection)";
      } else if (err != 0) {
        reason += std::string(" (") + std::strerror(err) + ")";
      }
    }
    return {kIppUnavailable, reason};
  }

  // An IPP answer that refuses `operation`.
  Outcome StatusFailure(ipp_t* answer, std::string_view operation) {
    ipp_status_t status = ippGetStatusCode(answer);
    std::string note = "the printer refused ";
    note += operation;
    note += ": ";
    note += ippErrorString(status);
    std::string message = Text(answer, "status-message");
    if (!message.empty()) note += " (\"" + message + "\")";
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
      return {kIppUnavailable, note};
    }
    // The printer's reasons tell why, when it has any.
    PrinterState state;
    if (ipp_t* attributes = Request(PrinterRequest())) {
      state = ReadPrinterState(attributes);
      ippDelete(attributes);
    }
    std::optional<std::string_view> fault = FaultOf(state);
    return {fault.value_or(kIppRefused), note + Report(state)};
  }

  // Reads the job's state and the printer's until the job ends or the job
  // bound passes. The printer's reasons are read while the job runs: some
  // printers turn an error into a report once the job is over.
  Outcome Follow(int job_id) {
    const std::string job = "job " + std::to_string(job_id);
    const long long deadline = NowMs() + bounds_.job_ms;
    PrinterState seen;    // every reason seen while the job was followed
    PrinterState latest;  // the last state read
    bool fault_message = false;
    int job_state = IPP_JSTATE_PENDING;
    for (;;) {
      ipp_t* request = NewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
      ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id",
                    job_id);
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                   "requested-attributes", nullptr, "job-state");
      ipp_t* answer = Request(request);
      if (answer == nullptr) return RequestFailure();
      bool gone = ippGetStatusCode(answer) == IPP_STATUS_ERROR_NOT_FOUND;
      if (ipp_attribute_t* attr =
              ippFindAttribute(answer, "job-state", IPP_TAG_ENUM)) {
        job_state = ippGetInteger(attr, 0);
      }
      ippDelete(answer);

      ipp_t* attributes = Request(PrinterRequest());
      if (attributes == nullptr) return RequestFailure();
      latest = ReadPrinterState(attributes);
      ippDelete(attributes);
      for (const std::string& reason : latest.reasons) {
        if (std::find(seen.reasons.begin(), seen.reasons.end(), reason) ==
            seen.reasons.end()) {
          seen.reasons.push_back(reason);
        }
      }
      // The message quoted is the one of the last fault seen, or else the
      // latest.
      const bool fault_now = FaultOf(latest).has_value();
      if (fault_now || !fault_message) {
        seen.message = latest.message;
        seen.state = latest.state;
        fault_message = fault_now;
      }

      std::optional<std::string_view> fault = FaultOf(seen);
      if (gone) {
        // A printer that keeps no history drops a job once it is done.
        if (!fault) return {kIppCompleted, job + " completed"};
        return {*fault, job + " is gone" + Report(seen)};
      }
      if (job_state == IPP_JSTATE_COMPLETED) {
        return {kIppCompleted, job + " completed"};
      }
      if (job_state == IPP_JSTATE_CANCELED || job_state == IPP_JSTATE_ABORTED) {
        return {fault.value_or(kIppRefused),
                job + " " + JobStateWord(job_state) + Report(seen)};
      }
      long long left = deadline - NowMs();
      if (left <= 0) {
        // A printer holds a job while it has a fault: the fault is the
        // answer.
        return {fault.value_or(kIppTimeout),
                job + " did not end within " + Seconds(bounds_.job_ms) + " (" +
                    JobStateWord(job_state) + ")" + Report(seen)};
      }
      SleepMs(std::min<long long>(left, kPollPauseMs));
    }
  }

  const IppLocation& where_;
  std::string uri_;
  Bounds bounds_;
  http_t* http_ = nullptr;
  bool timed_out_ = false;
};

std::optional<int> ParseMs(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  if (error != std::errc() || end != text.end()) return std::nullopt;
  if (value < 1 || value > 3600 * 1000) return std::nullopt;
  return value;
}

std::optional<std::string> ReadJob() {
  std::string job;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(0, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return job;
    job.append(buffer, static_cast<std::size_t>(got));
    if (job.size() > kJobLimitBytes) return std::nullopt;
  }
}

int Run(int argc, char** argv) {
  std::optional<int> connect_ms, answer_ms, job_ms;
  std::optional<IppLocation> where;
  if (argc == 5) {
    connect_ms = ParseMs(argv[1]);
    answer_ms = ParseMs(argv[2]);
    job_ms = ParseMs(argv[3]);
    where = ParseIppLocation(argv[4]);
  }
  if (!connect_ms || !answer_ms || !job_ms || !where) {
    std::fputs(
        "usage: tev-ipp CONNECT_MS ANSWER_MS JOB_MS ipp://HOST[:PORT]/PATH\n",
        stderr);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  cupsSetPasswordCB2(NoPassword, nullptr);
  Outcome outcome;
  if (std::optional<std::string> job = ReadJob()) {
    Printer printer(*where, argv[4], {*connect_ms, *answer_ms, *job_ms});
    outcome = printer.Print(*job);
  } else {
    outcome = {kIppRefused, "the job is larger than 16 MiB"};
  }
  std::string line(outcome.word);
  line += '\t';
  line += outcome.note;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tev

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  return tev::Run(argc, argv);
}

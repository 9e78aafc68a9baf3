// tev-ipp: the helper that tev runs for ipp:// and ipps:// ports. It sends
// its standard input to the printer as one Print-Job through libcups and
// follows the job until it ends.
//
//   tev-ipp CONNECT_MS ANSWER_MS JOB_MS URI  < the job's bytes
//
// or, in its other forms (ipp_port.h), prints through a queue of the local
// CUPS server, or lists that server's queues.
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
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "libexec/bounded_call.h"
#include "libexec/certificate_pin.h"
#include "libexec/ipp_printer_state.h"
#include "platform/clock.h"
#include "platform/linux/ports/helper_protocol.h"
#include "platform/linux/scoped_alarm.h"
#include "platform/ports/port_location.h"
#include "platform/ports/printer_languages.h"
#include "platform/standard_files.h"

namespace tev {
namespace {

constexpr std::size_t kJobLimitBytes = 16 << 20;
// The most an answer of the printer may be, with what follows it: a
// printer's attributes take a few KiB.
constexpr std::size_t kAnswerLimitBytes = 1 << 20;
// How long the helper, told to end, may take to cancel the job it made.
constexpr int kCancelLimitMs = 2000;
constexpr int kPollPauseMs = 200;
// How long a TLS handshake may take that only tells whether a port that
// dropped a plain request takes TLS.
constexpr int kTlsProbeMs = 2000;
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

std::string Seconds(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// libcups' text for its last failure, when it has one.
std::string LastErrorText() {
  const char* text = cupsLastErrorString();
  return text != nullptr ? CleanPrinterText(text) : std::string();
}

std::string Text(ipp_t* response, const char* name) {
  ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
  if (attr == nullptr) return {};
  const char* value = ippGetString(attr, 0, nullptr);
  return value != nullptr ? CleanPrinterText(value) : std::string();
}

IppPrinterState ReadPrinterState(ipp_t* response) {
  IppPrinterState state;
  if (ipp_attribute_t* attr =
          ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
    state.state = ippGetInteger(attr, 0);
  }
  if (ipp_attribute_t* attr =
          ippFindAttribute(response, "printer-state-reasons", IPP_TAG_ZERO)) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      const char* reason = ippGetString(attr, i, nullptr);
      if (reason != nullptr && std::strcmp(reason, "none") != 0) {
        state.reasons.push_back(CleanPrinterText(reason));
      }
    }
  }
  state.message = Text(response, "printer-state-message");
  return state;
}

// The answer given when the alarm goes off, ready before it is armed.
char alarm_answer[256];
std::size_t alarm_answer_size = 0;

void OnAlarm(int) {
  ssize_t ignored = write(1, alarm_answer, alarm_answer_size);
  (void)ignored;
  _exit(0);
}

// Sets the answer that the alarm gives, before it is armed.
void SetAlarmAnswer(const std::string& answer) {
  alarm_answer_size = std::min(answer.size() + 1, sizeof alarm_answer);
  std::memcpy(alarm_answer, answer.data(), alarm_answer_size - 1);
  alarm_answer[alarm_answer_size - 1] = '\n';
}

// The signal that ends the helper (0 before any), and the connection to
// the printer, which the signal shuts so that no wait for the printer
// outlasts it.
volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t connection_fd = -1;
// Set once a Print-Job may have reached the printer: from then on, the
// signal leaves the helper the time to cancel the job; before, there is
// nothing to cancel and it ends the helper at once (a connection that
// does not answer would hold it till its own bound).
volatile sig_atomic_t job_may_exist = 0;

void OnEndingSignal(int signal) {
  ending_signal = signal;
  if (job_may_exist == 0) {
    std::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  const int fd = connection_fd;
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

// Set when an answer took longer than its bound in all (a printer that
// sends a byte now and then never lets one wait of libcups' pass it): the
// alarm shuts the connection, so that the read in progress ends.
volatile sig_atomic_t answer_expired = 0;

volatile sig_atomic_t answer_fd = -1;

void OnAnswerBound(int) {
  answer_expired = 1;
  const int fd = answer_fd;
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

// SIGTERM (also what tev's end sends), SIGINT and SIGHUP end the helper
// once the job it made is canceled. The mask comes from tev, which blocks
// them outside its own waits.
void TakeEndingSignals() {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction previous = {};
    sigaction(signal, &action, &previous);
    // One that tev was started to ignore (SIGHUP under nohup) stays
    // ignored; SIGTERM, tev's own word, never is.
    if (signal != SIGTERM && previous.sa_handler == SIG_IGN) {
      sigaction(signal, &previous, nullptr);
    }
    sigaddset(&ending, signal);
  }
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

// What a read of the printer's answer has taken so far.
struct AnswerRead {
  http_t* http;
  std::size_t bytes = 0;
  bool too_large = false;
  bool cut = false;  // the answer ended before the message did
};

// Reads for ippReadIO, which wants all it asks for, up to the limit.
ssize_t ReadAnswer(void* context, ipp_uchar_t* buffer, size_t wanted) {
  auto* read = static_cast<AnswerRead*>(context);
  size_t got = 0;
  while (got < wanted) {
    if (read->bytes >= kAnswerLimitBytes) {
      read->too_large = true;
      return -1;
    }
    const size_t ask = std::min(wanted - got, kAnswerLimitBytes - read->bytes);
    const ssize_t part =
        httpRead2(read->http, reinterpret_cast<char*>(buffer) + got, ask);
    if (part <= 0) {
      read->cut = true;
      return got > 0 ? static_cast<ssize_t>(got) : -1;
    }
    got += static_cast<size_t>(part);
    read->bytes += static_cast<size_t>(part);
  }
  return static_cast<ssize_t>(got);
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

  // The printer is a queue of the local CUPS server.
  void ThroughCups() { through_cups_ = true; }

  // Sends `job` and follows it to its end; with no job, only asks the
  // printer for its attributes, so that a printer not there is known.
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
    WarnWithoutPcl(attributes);
    ippDelete(attributes);
    if (job.empty()) return {kIppCompleted, "the printer answers"};

    job_may_exist = 1;
    ipp_t* answer = SendJob(job, format);
    if (answer == nullptr) return RequestFailure();
    if (ippGetStatusCode(answer) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      Outcome refused = StatusFailure(answer, "Print-Job");
      ippDelete(answer);
      return refused;
    }
    if (ipp_attribute_t* attr =
            ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER)) {
      job_id_ = ippGetInteger(attr, 0);
    }
    ippDelete(answer);
    if (job_id_ <= 0) {
      return {kIppRefused, "the printer took the job but gave no job id"};
    }
    Outcome outcome = Follow(job_id_);
    // A run that fails leaves no job behind to print later, when the user
    // may well have run tev again.
    if (outcome.word != kIppCompleted && !job_ended_ && ending_signal == 0) {
      const std::string job_text = "job " + std::to_string(job_id_);
      outcome.note += CancelJob()
                          ? "; " + job_text + " was canceled"
                          : "; " + job_text +
                                " could not be canceled and is still queued "
                                "on the printer, where it may print later: " +
                                CancelAdvice();
    }
    return outcome;
  }

  // How a user cancels the job by hand: a CUPS queue's job with cancel(1),
  // a printer's own from its panel or web page.
  std::string CancelAdvice() const {
    constexpr std::string_view kQueues = "/printers/";
    const std::string_view resource = where_.resource;
    if (resource.starts_with(kQueues) && resource.size() > kQueues.size() &&
        resource.find('/', kQueues.size()) == std::string_view::npos) {
      return "cancel it with cancel " +
             CleanPrinterText(resource.substr(kQueues.size())) + "-" +
             std::to_string(job_id_);
    }
    return "cancel it from the printer's panel or web page";
  }

  // Writes a line for each queue of the CUPS server (a class has no
  // device and is left out), and gives the outcome of the asking.
  Outcome ListQueues() {
    if (std::optional<Outcome> failed = Connect()) return *failed;
    static const char* const kWanted[] = {"printer-name", "device-uri",
                                          "printer-type"};
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME,
                 "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                  "requested-attributes", 3, nullptr, kWanted);
    ipp_t* answer = Request(request);
    if (answer == nullptr) return RequestFailure();
    // A server without queues says so with not-found.
    const ipp_status_t status = ippGetStatusCode(answer);
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE &&
        status != IPP_STATUS_ERROR_NOT_FOUND) {
      Outcome refused = StatusFailure(answer, "CUPS-Get-Printers");
      ippDelete(answer);
      return refused;
    }
    int queues = 0;
    std::string name, device;
    int type = 0;
    auto flush = [&] {
      const bool plain = name.find_first_of("\t\n") == std::string::npos &&
                         device.find_first_of("\t\n") == std::string::npos;
      if (!name.empty() && !device.empty() && plain &&
          (type & CUPS_PRINTER_CLASS) == 0) {
        std::printf("%s\t%s\t%s\n", std::string(kIppQueue).c_str(),
                    name.c_str(), device.c_str());
        ++queues;
      }
      name.clear();
      device.clear();
      type = 0;
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(answer); attr != nullptr;
         attr = ippNextAttribute(answer)) {
      // Each printer's attributes form a group of their own.
      if (ippGetName(attr) == nullptr) {
        flush();
        continue;
      }
      const std::string_view attr_name = ippGetName(attr);
      const char* value = ippGetString(attr, 0, nullptr);
      if (attr_name == "printer-name" && value != nullptr) name = value;
      if (attr_name == "device-uri" && value != nullptr) device = value;
      if (attr_name == "printer-type") type = ippGetInteger(attr, 0);
    }
    flush();
    ippDelete(answer);
    return {kIppCompleted, std::to_string(queues) + " queues"};
  }

  // Cancels the job made, on a connection of its own: the one in use may
  // have been shut (by the signal that ends the helper, or at an answer's
  // bound). True when the printer says it did.
  bool CancelJob() {
    if (job_id_ <= 0 || http_ == nullptr) return false;
    connection_fd = -1;
    canceling_ = true;
    timed_out_ = false;
    if (httpReconnect2(http_, bounds_.connect_ms, nullptr) != 0) return false;
    ipp_t* request = NewRequest(IPP_OP_CANCEL_JOB);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id",
                  job_id_);
    ipp_t* answer = Request(request);
    const bool canceled =
        answer != nullptr &&
        ippGetStatusCode(answer) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    ippDelete(answer);
    return canceled;
  }

 private:
  // libcups asks whether to wait on when a wait passed its bound, and
  // also when the TLS library read only a record of its own (such as a
  // TLS 1.3 session ticket that a printer sends after the handshake)
  // with no data for it: the clock tells the two apart.
  static int OnTimeout(http_t*, void* data) {
    auto* printer = static_cast<Printer*>(data);
    if (MonotonicMs() - printer->wait_started_ < printer->bounds_.answer_ms) {
      return 1;  // wait on
    }
    printer->timed_out_ = true;
    return 0;
  }

  std::optional<Outcome> Connect() {
    std::optional<http_addrlist_t*> resolved = CallWithin<http_addrlist_t*>(
        kResolveLimitMs,
        [host = where_.host, port = where_.port] {
          return httpAddrGetList(host.c_str(), AF_UNSPEC, port.c_str());
        },
        [](http_addrlist_t*& late) { httpAddrFreeList(late); });
    if (!resolved) {
      resolver_stuck_ = true;
      return Outcome{kIppUnavailable,
                     "the name " + CleanPrinterText(where_.host) +
                         " did not resolve within " + Seconds(kResolveLimitMs) +
                         " (the resolver gave no answer)"};
    }
    http_addrlist_t* addresses = *resolved;
    if (addresses == nullptr) {
      return Outcome{kIppUnavailable, "cannot resolve the host"};
    }
    const long long started = MonotonicMs();
    // TLS starts only once the connection is made and the answer bound
    // set, so that a printer silent in the handshake is bounded too.
    http_ = httpConnect2(where_.host.c_str(), std::stoi(where_.port), addresses,
                         AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                         bounds_.connect_ms, nullptr);
    std::optional<Outcome> failed;
    if (http_ == nullptr) {
      failed = MonotonicMs() - started >= bounds_.connect_ms
                   ? Outcome{kIppTimeout,
                             "no answer within " + Seconds(bounds_.connect_ms)}
                   : ConnectFailure(addresses);
    }
    httpAddrFreeList(addresses);
    if (failed) return failed;
    connection_fd = httpGetFd(http_);
    if (ending_signal != 0) return Ended();
    httpSetTimeout(http_, bounds_.answer_ms / 1000.0, OnTimeout, this);
    wait_started_ = MonotonicMs();
    if (where_.secure) {
      // The TLS library waits for the handshake on its own, past the
      // answer bound; the alarm keeps the bound.
      SetAlarmAnswer("timeout\tno answer within " + Seconds(bounds_.answer_ms));
      int failed_tls = 0;
      {
        ScopedAlarm alarm(OnAlarm, bounds_.answer_ms, 0);
        failed_tls = httpEncryption(http_, HTTP_ENCRYPTION_ALWAYS);
      }
      if (failed_tls != 0) {
        return Outcome{kIppUnavailable,
                       "no TLS connection: " + LastErrorText()};
      }
      if (std::optional<std::string> refused =
              CheckPrinterCertificate(http_, where_.host)) {
        return Outcome{kIppUnavailable, *refused};
      }
      return std::nullopt;
    }
    return std::nullopt;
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
      std::string reason = LastErrorText();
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
        "document-format-supported", "printer-device-id", "printer-state",
        "printer-state-reasons", "printer-state-message"};
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                  "requested-attributes", 5, nullptr, kWanted);
    return request;
  }

  // The answer to `request` (which it frees), with `document` after the
  // request, or nothing when none came. libcups' own loop around a
  // request would send it again for ever to a printer that answers with a
  // redirect, and reads an answer of any size: this sends it once (once
  // more over TLS when the printer asks for that) and reads the answer up
  // to its limit.
  ipp_t* Request(ipp_t* request, std::string_view document = {}) {
    ipp_t* answer = nullptr;
    http_status_ = HTTP_STATUS_NONE;
    too_large_ = malformed_ = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (ending_signal != 0 && !canceling_) break;
      if (!canceling_) connection_fd = httpGetFd(http_);
      wait_started_ = MonotonicMs();
      http_status_t status =
          cupsSendRequest(http_, request, where_.resource.c_str(),
                          ippLength(request) + document.size());
      if (status == HTTP_STATUS_CONTINUE && !document.empty()) {
        status = cupsWriteRequestData(http_, document.data(), document.size());
      }
      if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
        wait_started_ = MonotonicMs();
        answer = ReadBoundedResponse();
      }
      http_status_ = httpGetStatus(http_);
      if (answer != nullptr || http_status_ != HTTP_STATUS_UPGRADE_REQUIRED ||
          where_.secure || httpReconnect2(http_, bounds_.connect_ms, nullptr) ||
          httpEncryption(http_, HTTP_ENCRYPTION_REQUIRED)) {
        break;
      }
    }
    ippDelete(request);
    return answer;
  }

  // ReadResponse within the answer bound as a whole. A cancel after the
  // helper was told to end is bounded by the alarm of its own caller.
  ipp_t* ReadBoundedResponse() {
    if (ending_signal != 0) return ReadResponse();
    answer_expired = 0;
    answer_fd = httpGetFd(http_);
    ipp_t* answer = nullptr;
    {
      ScopedAlarm bound(OnAnswerBound, bounds_.answer_ms, 0);
      answer = ReadResponse();
    }
    answer_fd = -1;
    if (answer_expired != 0) {
      timed_out_ = true;
      ippDelete(answer);
      return nullptr;
    }
    return answer;
  }

  // The IPP answer after a request was sent, read up to its limit.
  ipp_t* ReadResponse() {
    http_status_t status;
    do {
      status = httpUpdate(http_);
    } while (status == HTTP_STATUS_CONTINUE);
    if (status != HTTP_STATUS_OK) return nullptr;
    AnswerRead read{http_};
    ipp_t* answer = ippNew();
    ipp_state_t state;
    do {
      state = ippReadIO(&read, ReadAnswer, 1, nullptr, answer);
    } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
    // What follows the message is read too (counted), so that the next
    // request finds the connection at its start.
    char rest[4096];
    while (state == IPP_STATE_DATA &&
           httpGetState(http_) != HTTP_STATE_WAITING && !read.too_large) {
      const ssize_t got = httpRead2(http_, rest, sizeof rest);
      if (got <= 0) break;
      read.bytes += static_cast<std::size_t>(got);
      read.too_large = read.bytes > kAnswerLimitBytes;
    }
    too_large_ = read.too_large;
    // An answer that broke off is told by the connection's own error.
    malformed_ = state == IPP_STATE_ERROR && !read.too_large &&
                 !(read.cut && httpError(http_) != 0) && !timed_out_;
    if (state == IPP_STATE_DATA && !read.too_large) return answer;
    ippDelete(answer);
    return nullptr;
  }

  ipp_t* SendJob(const std::string& job, const char* format) {
    ipp_t* request = NewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 "tev");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE,
                 "document-format", nullptr, format);
    return Request(request, job);
  }

  Outcome Ended() const {
    return {kIppStopped,
            "the helper was ended by signal " + std::to_string(ending_signal)};
  }

  // A printer whose device ID or document formats list its languages
  // without PCL is told about on standard error (tev passes it on as a
  // warning); the job still goes, as the lists are often incomplete. A
  // CUPS queue's formats are what its filters take, not the printer's.
  void WarnWithoutPcl(ipp_t* attributes) const {
    if (through_cups_) return;
    PrinterLanguages languages;
    languages.mime_source = "IPP attributes";
    ipp_attribute_t* attr = ippFindAttribute(
        attributes, "document-format-supported", IPP_TAG_MIMETYPE);
    for (int i = 0; attr != nullptr && i < ippGetCount(attr); ++i) {
      const char* value = ippGetString(attr, i, nullptr);
      if (value != nullptr) languages.mime_types.emplace_back(value);
    }
    if (ipp_attribute_t* id =
            ippFindAttribute(attributes, "printer-device-id", IPP_TAG_TEXT)) {
      if (const char* text = ippGetString(id, 0, nullptr)) {
        languages.device_id = ParseDeviceId(text);
      }
    }
    if (std::optional<std::string> warning = NoPclWarning(languages)) {
      std::fprintf(stderr, "%s\n", warning->c_str());
    }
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
    if (ending_signal != 0) return Ended();
    if (timed_out_) {
      return {kIppTimeout, "no answer within " + Seconds(bounds_.answer_ms)};
    }
    if (too_large_) {
      return {kIppRefused, "the printer's answer is larger than 1 MiB"};
    }
    if (malformed_) return {kIppUnavailable, "malformed IPP answer"};
    if (std::optional<Outcome> refused = HttpFailure()) return *refused;
    // libcups leaves "Success" as its text when the printer closed the
    // connection or answered with something that is not HTTP.
    std::string reason = LastErrorText();
    if (reason.empty() || reason == "Success") {
      const int err = httpError(http_);
      reason = "no IPP answer";
      if (err == EPIPE || err == ECONNRESET) {
        reason += " (the printer closed the connection)";
      } else if (err != 0) {
        reason += std::string(" (") + std::strerror(err) + ")";
      }
    }
    // A port that speaks only TLS drops a plain request without a word.
    if (!where_.secure && TakesOnlyTls()) {
      reason += "; the printer takes only TLS at this port" + UseIpps();
    }
    return {kIppUnavailable, reason};
  }

  // The outcome an HTTP status other than success gives, if any.
  std::optional<Outcome> HttpFailure() const {
    const http_status_t http_status = http_status_;
    // libcups names most statuses, and the others "Unknown".
    const char* name = httpStatus(http_status);
    const bool named = name != nullptr && std::strcmp(name, "Unknown") != 0;
    const std::string code = " (HTTP " + std::to_string(http_status) +
                             (named ? std::string(" ") + name : "") + ")";
    if (http_status >= HTTP_STATUS_MULTIPLE_CHOICES &&
        http_status < HTTP_STATUS_BAD_REQUEST) {
      const std::string to =
          CleanPrinterText(httpGetField(http_, HTTP_FIELD_LOCATION));
      if (to.empty()) {
        return Outcome{
            kIppUnavailable,
            "the printer points elsewhere without saying where" + code};
      }
      return Outcome{kIppUnavailable,
                     "the printer points to " + to + code +
                         "; name that address in the port variable"};
    }
    if (http_status == HTTP_STATUS_FORBIDDEN) {
      return Outcome{kIppRefused,
                     "forbidden: the printer takes no job from here" + code};
    }
    if (http_status == HTTP_STATUS_SERVICE_UNAVAILABLE) {
      return Outcome{kIppTimeout, "busy: the printer takes no job now" + code};
    }
    if (http_status == HTTP_STATUS_UNAUTHORIZED ||
        // What libcups makes of a 401 once the password callback gave none.
        http_status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED ||
        cupsLastError() == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED) {
      return Outcome{kIppRefused,
                     "the printer asks for a user name and password, which tev "
                     "does not send"};
    }
    if (http_status == HTTP_STATUS_UPGRADE_REQUIRED) {
      return Outcome{kIppUnavailable,
                     "the printer asks for TLS" + code + UseIpps()};
    }
    if (http_status >= HTTP_STATUS_BAD_REQUEST) {
      return Outcome{kIppUnavailable, "no IPP printer at this address" + code};
    }
    return std::nullopt;
  }

  // "; use ipps://..." for the address as given.
  std::string UseIpps() const {
    if (where_.secure || !uri_.starts_with("ipp://")) return {};
    return ": use ipps://" + CleanPrinterText(uri_.substr(6));
  }

  // Whether a TLS handshake with the printer succeeds, on a connection of
  // its own, within the connect bound and a short one for the handshake
  // (a server that is not TLS may wait in silence for more).
  bool TakesOnlyTls() const {
    http_t* probe = httpConnect2(
        where_.host.c_str(), std::stoi(where_.port), nullptr, AF_UNSPEC,
        HTTP_ENCRYPTION_IF_REQUESTED, 1, bounds_.connect_ms, nullptr);
    if (probe == nullptr) return false;
    answer_expired = 0;
    answer_fd = httpGetFd(probe);
    int failed = 0;
    {
      ScopedAlarm bound(OnAnswerBound, std::min(bounds_.answer_ms, kTlsProbeMs),
                        0);
      failed = httpEncryption(probe, HTTP_ENCRYPTION_ALWAYS);
    }
    answer_fd = -1;
    httpClose(probe);
    return failed == 0 && answer_expired == 0;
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
    IppPrinterState state;
    if (ipp_t* attributes = Request(PrinterRequest())) {
      state = ReadPrinterState(attributes);
      ippDelete(attributes);
    }
    std::optional<std::string_view> fault = FaultOf(state);
    return {fault.value_or(kIppRefused), note + Report(state)};
  }

  // Reads the job's state and the printer's until the job ends, the
  // printer is stopped with the job still waiting, or the job bound
  // passes. A printer that will not tell the job's state has still taken
  // the job: the follow-up ends at once, and a warning says so.
  Outcome Follow(int job_id) {
    const std::string job = "job " + std::to_string(job_id);
    const long long deadline = MonotonicMs() + bounds_.job_ms;
    IppPrinterStateHistory history;
    for (;;) {
      std::variant<JobReport, Outcome> asked = AskJobState(job_id, job);
      if (const Outcome* done = std::get_if<Outcome>(&asked)) return *done;
      const JobReport& report = std::get<JobReport>(asked);
      ipp_t* attributes = Request(PrinterRequest());
      if (attributes == nullptr) return RequestFailure();
      const IppPrinterState latest = ReadPrinterState(attributes);
      history.Add(latest);
      ippDelete(attributes);
      const IppPrinterState& seen = history.seen();
      if (std::optional<Outcome> end = JobEnd(job, report, latest, seen)) {
        return *end;
      }
      long long left = deadline - MonotonicMs();
      if (left <= 0) {
        // A printer holds a job while it has a fault: the fault is the
        // answer.
        return {FaultOf(seen).value_or(kIppTimeout),
                job + " did not end within " + Seconds(bounds_.job_ms) + " (" +
                    std::string(JobStateWord(*report.state)) + ")" +
                    Report(seen)};
      }
      SleepMs(std::min<long long>(left, kPollPauseMs));
    }
  }

  // What one Get-Job-Attributes answer says of the job.
  struct JobReport {
    bool gone = false;  // the printer no longer knows the job
    std::optional<int> state;
    int impressions = -1;
  };

  // Asks for the job's state; the outcome instead when the answer ends the
  // follow-up (no answer, a refusal, no job-state).
  std::variant<JobReport, Outcome> AskJobState(int job_id,
                                               const std::string& job) {
    ipp_t* answer = Request(JobStateRequest(job_id));
    if (answer == nullptr) return RequestFailure();
    const ipp_status_t status = ippGetStatusCode(answer);
    JobReport report;
    report.gone = status == IPP_STATUS_ERROR_NOT_FOUND;
    if (!report.gone && status > IPP_STATUS_OK_EVENTS_COMPLETE) {
      std::string why = std::string(
                            "the printer refused "
                            "Get-Job-Attributes: ") +
                        ippErrorString(status);
      ippDelete(answer);
      return Unfollowed(job, why);
    }
    // The value counts whatever its tag (some printers send job-state
    // as a plain integer).
    if (ipp_attribute_t* attr =
            ippFindAttribute(answer, "job-state", IPP_TAG_ZERO)) {
      const ipp_tag_t tag = ippGetValueTag(attr);
      if (tag == IPP_TAG_ENUM || tag == IPP_TAG_INTEGER) {
        report.state = ippGetInteger(attr, 0);
      }
    }
    if (ipp_attribute_t* attr = ippFindAttribute(
            answer, "job-impressions-completed", IPP_TAG_INTEGER)) {
      report.impressions = ippGetInteger(attr, 0);
    }
    ippDelete(answer);
    if (!report.gone && !report.state) {
      return Unfollowed(job, "the printer gives no job-state");
    }
    return report;
  }

  ipp_t* JobStateRequest(int job_id) const {
    static const char* const kJobWanted[] = {"job-state",
                                             "job-impressions-completed"};
    ipp_t* request = NewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id",
                  job_id);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                  "requested-attributes", 2, nullptr, kJobWanted);
    return request;
  }

  // The outcome when the job has ended (or is gone), or waits on a stopped
  // printer; nothing while it is still under way.
  std::optional<Outcome> JobEnd(const std::string& job, const JobReport& report,
                                const IppPrinterState& latest,
                                const IppPrinterState& seen) {
    std::optional<std::string_view> fault = FaultOf(seen);
    if (report.gone) {
      job_ended_ = true;
      // A printer that keeps no history drops a job once it is done.
      if (!fault) return Completed(job, report.impressions);
      return Outcome{*fault, job + " is gone" + Report(seen)};
    }
    const int job_state = *report.state;
    if (job_state == IPP_JSTATE_COMPLETED) {
      job_ended_ = true;
      return Completed(job, report.impressions);
    }
    if (job_state == IPP_JSTATE_CANCELED || job_state == IPP_JSTATE_ABORTED) {
      job_ended_ = true;
      return Outcome{
          fault.value_or(kIppRefused),
          job + " " + std::string(JobStateWord(job_state)) + Report(seen)};
    }
    // A stopped printer (a paused queue) does not start a waiting job
    // until someone resumes it: waiting out the bound gains nothing.
    if (latest.state == kPrinterStopped &&
        (job_state == IPP_JSTATE_PENDING || job_state == IPP_JSTATE_HELD)) {
      return Outcome{fault.value_or(kIppStopped),
                     job + " " + std::string(JobStateWord(job_state)) +
                         " while the printer is stopped" + Report(seen)};
    }
    return std::nullopt;
  }

  // The job was taken, but its state cannot be followed: success, with a
  // warning that says so.
  Outcome Unfollowed(const std::string& job, const std::string& why) {
    job_ended_ = true;
    std::fprintf(stderr,
                 "%s was taken, but its state cannot be read (%s), so "
                 "whether it printed is not known\n",
                 job.c_str(), why.c_str());
    return {kIppCompleted, job + " taken"};
  }

  // A completed job; the pages the printer says it printed, when it says.
  static Outcome Completed(const std::string& job, int impressions) {
    if (impressions > 0) {
      std::fprintf(stderr, "%s completed: the printer printed %d %s\n",
                   job.c_str(), impressions,
                   impressions == 1 ? "page" : "pages");
    }
    return {kIppCompleted, job + " completed"};
  }

  const IppLocation& where_;
  std::string uri_;
  Bounds bounds_;
  http_t* http_ = nullptr;
  long long wait_started_ = 0;  // when the current wait for the printer began
  bool timed_out_ = false;
  http_status_t http_status_ = HTTP_STATUS_NONE;  // of the last request
  bool too_large_ = false;
  bool malformed_ = false;
  bool canceling_ = false;
  int job_id_ = 0;          // of the job made, once the printer took it
  bool job_ended_ = false;  // the printer ended it, or will not say

 public:
  // The resolver's thread has not returned: the helper must not wait for
  // it at its end.
  bool resolver_stuck() const { return resolver_stuck_; }

 private:
  bool resolver_stuck_ = false;
  bool through_cups_ = false;
};

std::optional<int> ParseMs(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  if (error != std::errc() || end != text.end()) return std::nullopt;
  if (value < 1 || value > 3600 * 1000) return std::nullopt;
  return value;
}

int Usage() {
  std::fputs(
      "usage: tev-ipp CONNECT_MS ANSWER_MS JOB_MS ipp://HOST[:PORT]/PATH\n"
      "       tev-ipp --cups CONNECT_MS ANSWER_MS JOB_MS QUEUE\n"
      "       tev-ipp --queues CONNECT_MS ANSWER_MS\n",
      stderr);
  return 2;
}

// The job from standard input, or the note on why it cannot be had.
std::variant<std::string, Outcome> ReadJob() {
  std::string job;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(0, buffer, sizeof buffer);
    if (ending_signal != 0) {
      return Outcome{kIppStopped, "the helper was ended by signal " +
                                      std::to_string(ending_signal)};
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      return Outcome{kIppRefused, std::string("cannot read the job: ") +
                                      std::strerror(errno)};
    }
    if (got == 0) return job;
    job.append(buffer, static_cast<std::size_t>(got));
    if (job.size() > kJobLimitBytes) {
      return Outcome{kIppRefused, "the job is larger than 16 MiB"};
    }
  }
}

// `where` with the local CUPS server as libcups finds it in place of its
// host and port: a socket's path, or a host and its port.
void AtLocalServer(IppLocation& where) {
  where.secure = false;
  where.host = cupsServer();
  where.port = std::to_string(ippPort());
}

void WriteOutcome(const Outcome& outcome) {
  std::string line(outcome.word);
  line += '\t';
  line += outcome.note;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// --queues: lists the local CUPS server's queues.
int ListLocalQueues(char** argv) {
  const std::optional<int> connect_ms = ParseMs(argv[2]);
  const std::optional<int> answer_ms = ParseMs(argv[3]);
  const std::string uri = "ipp://localhost/";
  std::optional<IppLocation> where = ParseIppLocation(uri);
  if (where) AtLocalServer(*where);
  if (!connect_ms || !answer_ms || !where) return Usage();
  signal(SIGPIPE, SIG_IGN);
  cupsSetPasswordCB2(NoPassword, nullptr);
  Printer server(*where, uri, {*connect_ms, *answer_ms, 1});
  WriteOutcome(server.ListQueues());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Prints `bytes`; cancels the job when a signal ended the helper. A resolver
// that never returned ends the helper here.
Outcome PrintJob(const IppLocation& where, const std::string& uri,
                 const Bounds& bounds, bool through_cups,
                 const std::string& bytes) {
  Printer printer(where, uri, bounds);
  if (through_cups) printer.ThroughCups();
  Outcome outcome = printer.Print(bytes);
  if (printer.resolver_stuck()) {
    WriteOutcome(outcome);
    std::fflush(stdout);
    _exit(0);
  }
  if (ending_signal != 0) {
    SetAlarmAnswer(std::string(outcome.word) + "\t" + outcome.note);
    ScopedAlarm alarm(OnAlarm, kCancelLimitMs, 0);
    printer.CancelJob();
  }
  return outcome;
}

int Run(int argc, char** argv) {
  TakeEndingSignals();
  std::optional<int> connect_ms, answer_ms, job_ms;
  std::optional<IppLocation> where;
  std::string uri;
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == kIppQueuesMode && argc == 4) return ListLocalQueues(argv);
  if (mode == kIppCupsMode && argc == 6) {
    ++argv;
    uri = CupsQueueUri(argv[4]);
    where = ParseIppLocation(uri);
    if (where) AtLocalServer(*where);
  } else if (argc == 5) {
    uri = argv[4];
    where = ParseIppLocation(uri);
  }
  if (where) {
    connect_ms = ParseMs(argv[1]);
    answer_ms = ParseMs(argv[2]);
    job_ms = ParseMs(argv[3]);
  }
  if (!connect_ms || !answer_ms || !job_ms || !where) return Usage();
  signal(SIGPIPE, SIG_IGN);
  cupsSetPasswordCB2(NoPassword, nullptr);
  std::variant<std::string, Outcome> job = ReadJob();
  const Outcome outcome =
      std::holds_alternative<std::string>(job)
          ? PrintJob(*where, uri, {*connect_ms, *answer_ms, *job_ms},
                     mode == kIppCupsMode, std::get<std::string>(job))
          : std::get<Outcome>(job);
  WriteOutcome(outcome);
  const bool written = std::fflush(stdout) == 0;
  if (const int signal = ending_signal) {
    std::signal(signal, SIG_DFL);
    raise(signal);
  }
  return written ? 0 : 1;
}

}  // namespace
}  // namespace tev

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  return tev::Run(argc, argv);
}

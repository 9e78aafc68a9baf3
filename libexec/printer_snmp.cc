// The printer's state through net-snmp's single-session API. Requests go
// out asynchronously and are sent again by the library until their
// deadline, so that an answer to any of the sendings counts, however late
// within the bound it comes.
#include "libexec/printer_snmp.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <sys/select.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace tev {
namespace {

using Oid = std::vector<oid>;

// hrPrinterStatus, hrPrinterDetectedErrorState (hrPrinterTable), and
// hrDeviceDescr, hrDeviceStatus (hrDeviceTable): columns, the device index
// follows. prtMarkerLifeCount (Printer MIB): the device index and the
// marker's index follow.
const Oid kPrinterStatus = {1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 1};
const Oid kPrinterErrors = {1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 2};
const Oid kDeviceDescr = {1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 3};
const Oid kDeviceStatus = {1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 5};
const Oid kMarkerLifeCount = {1, 3, 6, 1, 2, 1, 43, 10, 2, 1, 4};

// How often a request is sent again while no answer has come; the first
// answer to any sending is taken.
constexpr int kResendMs = 250;
// How long v2c goes unanswered before v1 is asked as well (v2c stays
// outstanding).
constexpr int kV1AfterMs = 250;
// The printer's reasons take two octets; the rest of a longer value
// carries nothing tev judges, and a description is shown cut short.
constexpr std::size_t kErrorOctets = 8;
constexpr std::size_t kDescriptionBytes = 256;

struct Value {
  Oid name;
  u_char type = 0;
  long integer = 0;
  std::string octets;
};

Oid WithIndex(const Oid& column, long index) {
  Oid name = column;
  name.push_back(static_cast<oid>(index));
  return name;
}

// The index of `name` in `column`'s table, when it is a row of it.
std::optional<long> RowOf(const Oid& column, const Oid& name) {
  if (name.size() != column.size() + 1 ||
      !std::equal(column.begin(), column.end(), name.begin())) {
    return std::nullopt;
  }
  return static_cast<long>(name.back());
}

// One request under way: what it asks, and the answer once one came.
struct Pending {
  void* session = nullptr;
  int type = 0;
  std::vector<Oid> names;
  int reqid = 0;  // 0 until sent
  bool answered = false;
  std::optional<std::vector<Value>> values;  // on an answer without error
};

// The requests whose wait is under way, by request id (unique in the
// process). A request stays with the library after its wait ended
// (answered, or another one was) until its own deadline, and the library
// may still call back for it once its Pending is gone: such a call finds
// its id no longer listed and touches nothing.
std::mutex& WaitingLock() {
  static std::mutex lock;
  return lock;
}

std::map<int, const Pending*>& Waiting() {
  static std::map<int, const Pending*> waiting;
  return waiting;
}

void StartWaiting(const Pending& pending) {
  std::lock_guard<std::mutex> hold(WaitingLock());
  Waiting()[pending.reqid] = &pending;
}

// Takes the sent ones of `requests` off the list when the wait ends.
class WaitingFor {
 public:
  explicit WaitingFor(const std::vector<Pending>& requests)
      : requests_(requests) {}
  ~WaitingFor() {
    std::lock_guard<std::mutex> hold(WaitingLock());
    for (const Pending& pending : requests_) {
      if (pending.reqid != 0) Waiting().erase(pending.reqid);
    }
  }
  WaitingFor(const WaitingFor&) = delete;
  WaitingFor& operator=(const WaitingFor&) = delete;

 private:
  const std::vector<Pending>& requests_;
};

int OnAnswer(int operation, netsnmp_session*, int reqid, netsnmp_pdu* pdu,
             void* magic) {
  auto* pending = static_cast<Pending*>(magic);
  {
    std::lock_guard<std::mutex> hold(WaitingLock());
    auto it = Waiting().find(reqid);
    if (it == Waiting().end() || it->second != pending) return 1;
  }
  // Listed, the request is waited for by this thread: a session's calls
  // back run in the thread that waits on it.
  if (reqid != pending->reqid || pending->answered) return 1;
  if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || pdu == nullptr) {
    return 1;
  }
  pending->answered = true;
  if (pdu->errstat != SNMP_ERR_NOERROR) return 1;
  std::vector<Value> values;
  for (netsnmp_variable_list* var = pdu->variables; var != nullptr;
       var = var->next_variable) {
    Value value;
    value.name.assign(var->name, var->name + var->name_length);
    value.type = var->type;
    if ((var->type == ASN_INTEGER || var->type == ASN_COUNTER ||
         var->type == ASN_GAUGE) &&
        var->val.integer != nullptr) {
      value.integer = *var->val.integer;
    } else if (var->type == ASN_OCTET_STR && var->val.string != nullptr) {
      value.octets.assign(reinterpret_cast<const char*>(var->val.string),
                          var->val_len);
    }
    values.push_back(std::move(value));
  }
  if (values.size() == pending->names.size()) {
    pending->values = std::move(values);
  }
  return 1;
}

bool Send(Pending& pending, long long deadline_ms) {
  if (pending.session == nullptr) return false;
  netsnmp_session* settings = snmp_sess_session(pending.session);
  settings->timeout = static_cast<long>(kResendMs) * 1000;
  // Sent again until the deadline, which ends the wait in any case.
  settings->retries = static_cast<int>(
      std::max<long long>(0, (deadline_ms - MonotonicMs()) / kResendMs));
  netsnmp_pdu* request = snmp_pdu_create(pending.type);
  for (const Oid& name : pending.names) {
    snmp_add_null_var(request, name.data(), name.size());
  }
  pending.reqid =
      snmp_sess_async_send(pending.session, request, OnAnswer, &pending);
  if (pending.reqid == 0) {
    snmp_free_pdu(request);
    return false;
  }
  StartWaiting(pending);
  return true;
}

// Sends the requests, the second one `later_ms` after the first when no
// answer has come by then, and waits until one of them has an answer or
// the deadline passes: the index of the answered one, if any.
std::optional<std::size_t> AskFirst(std::vector<Pending>& requests,
                                    int later_ms, long long deadline_ms) {
  const WaitingFor waiting(requests);
  const long long start = MonotonicMs();
  std::size_t sent = 0;
  for (;;) {
    const long long now = MonotonicMs();
    while (
        sent < requests.size() &&
        (sent == 0 || now >= start + later_ms * static_cast<long long>(sent))) {
      Send(requests[sent], deadline_ms);
      ++sent;
    }
    for (std::size_t i = 0; i < sent; ++i) {
      if (requests[i].answered) return i;
    }
    if (now >= deadline_ms) return std::nullopt;
    long long wake = deadline_ms;
    if (sent < requests.size()) {
      wake = std::min(wake, start + later_ms * static_cast<long long>(sent));
    }
    fd_set readable;
    FD_ZERO(&readable);
    int fds = 0;
    for (std::size_t i = 0; i < sent; ++i) {
      if (requests[i].reqid == 0) continue;
      int block = 0;
      timeval ignored = {0, 0};
      snmp_sess_select_info(requests[i].session, &fds, &readable, &ignored,
                            &block);
    }
    // The library's own resend times are checked at least this often.
    const long long wait_ms = std::clamp(wake - now, 0LL, 50LL);
    timeval wait = {static_cast<time_t>(wait_ms / 1000),
                    static_cast<suseconds_t>((wait_ms % 1000) * 1000)};
    const int ready = select(fds, &readable, nullptr, nullptr, &wait);
    for (std::size_t i = 0; i < sent; ++i) {
      if (requests[i].reqid == 0) continue;
      if (ready > 0) snmp_sess_read(requests[i].session, &readable);
      snmp_sess_timeout(requests[i].session);
    }
  }
}

// One request on `session`, answered by `deadline_ms`.
std::optional<std::vector<Value>> Ask(void* session, int type,
                                      std::vector<Oid> names,
                                      long long deadline_ms) {
  std::vector<Pending> requests(1);
  requests[0].session = session;
  requests[0].type = type;
  requests[0].names = std::move(names);
  if (!AskFirst(requests, 0, deadline_ms)) return std::nullopt;
  return requests[0].values;
}

}  // namespace

void InitPrinterSnmp() {
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID,
                         NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID,
                         NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID,
                         NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID,
                         NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  // No MIB is needed: every name is numeric.
  setenv("MIBS", "", 1);
  setenv("MIBDIRS", "", 1);
  snmp_disable_log();
  init_snmp("tev-net");
}

PrinterSnmp::PrinterSnmp(const NetAddress& address, std::string community)
    : community_(std::move(community)) {
  peer_ = (address.storage.ss_family == AF_INET6 ? "udp6:" : "udp:") +
          AddressText(address) + ":161";
}

PrinterSnmp::~PrinterSnmp() {
  if (v2c_ != nullptr) snmp_sess_close(v2c_);
  if (v1_ != nullptr) snmp_sess_close(v1_);
}

void* PrinterSnmp::Session(int version) {
  void*& session = version == SNMP_VERSION_1 ? v1_ : v2c_;
  if (session != nullptr) return session;
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = version;
  settings.peername = peer_.data();
  settings.community = reinterpret_cast<u_char*>(community_.data());
  settings.community_len = community_.size();
  session = snmp_sess_open(&settings);
  return session;
}

std::optional<SnmpPrinterState> PrinterSnmp::First(long long deadline_ms) {
  // The printer's row: the first one of hrPrinterTable, whatever its
  // index. v2c first; v1 as well once v2c has gone unanswered a while,
  // and whichever answers first is the agent's version.
  std::vector<Pending> row(2);
  const int versions[] = {SNMP_VERSION_2c, SNMP_VERSION_1};
  for (std::size_t i = 0; i < row.size(); ++i) {
    row[i].session = Session(versions[i]);
    row[i].type = SNMP_MSG_GETNEXT;
    row[i].names = {kPrinterStatus, kPrinterErrors};
  }
  std::optional<std::size_t> answered = AskFirst(row, kV1AfterMs, deadline_ms);
  if (!answered || !row[*answered].values) return std::nullopt;
  const std::vector<Value>& values = *row[*answered].values;
  version_ = versions[*answered];
  std::optional<long> index = RowOf(kPrinterStatus, values[0].name);
  if (!index || RowOf(kPrinterErrors, values[1].name) != index ||
      values[0].type != ASN_INTEGER || values[1].type != ASN_OCTET_STR) {
    version_ = -1;
    return std::nullopt;
  }
  index_ = *index;
  SnmpPrinterState state;
  state.printer_status = static_cast<int>(values[0].integer);
  state.error_bits = values[1].octets.substr(0, kErrorOctets);
  // The device's own row, when the agent answers in time; the state above
  // stands without it.
  if (std::optional<std::vector<Value>> device = Ask(
          Session(version_), SNMP_MSG_GET,
          {WithIndex(kDeviceStatus, index_), WithIndex(kDeviceDescr, index_)},
          deadline_ms)) {
    if ((*device)[0].type == ASN_INTEGER) {
      state.device_status = static_cast<int>((*device)[0].integer);
    }
    if ((*device)[1].type == ASN_OCTET_STR) {
      description_ = (*device)[1].octets.substr(0, kDescriptionBytes);
    }
  }
  state.description = description_;
  // The page counter, asked on its own: a v1 agent without it refuses
  // every name of a request that holds it.
  state.page_count = PageCount(deadline_ms);
  has_page_count_ = state.page_count >= 0;
  return state;
}

long PrinterSnmp::PageCount(long long deadline_ms) {
  Oid name = WithIndex(kMarkerLifeCount, index_);
  name.push_back(1);
  std::optional<std::vector<Value>> count =
      Ask(Session(version_), SNMP_MSG_GET, {name}, deadline_ms);
  if (!count) return -1;
  const Value& value = (*count)[0];
  if (value.type != ASN_COUNTER && value.type != ASN_GAUGE &&
      value.type != ASN_INTEGER) {
    return -1;
  }
  return value.integer < 0 ? -1 : value.integer;
}

std::optional<SnmpPrinterState> PrinterSnmp::Again(int timeout_ms) {
  if (version_ < 0) return std::nullopt;
  const long long deadline_ms = MonotonicMs() + timeout_ms;
  std::optional<std::vector<Value>> values =
      Ask(Session(version_), SNMP_MSG_GET,
          {WithIndex(kPrinterStatus, index_), WithIndex(kPrinterErrors, index_),
           WithIndex(kDeviceStatus, index_)},
          deadline_ms);
  if (!values || (*values)[0].type != ASN_INTEGER ||
      (*values)[1].type != ASN_OCTET_STR) {
    return std::nullopt;
  }
  SnmpPrinterState state;
  state.printer_status = static_cast<int>((*values)[0].integer);
  state.error_bits = (*values)[1].octets.substr(0, kErrorOctets);
  if ((*values)[2].type == ASN_INTEGER) {
    state.device_status = static_cast<int>((*values)[2].integer);
  }
  state.description = description_;
  if (has_page_count_) state.page_count = PageCount(deadline_ms);
  return state;
}

}  // namespace tev

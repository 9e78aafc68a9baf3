// The printer's state through net-snmp's single-session API, each request
// bounded by a time-out of its own.
#include "libexec/printer_snmp.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "platform/clock.h"

namespace tev {
namespace {

using Oid = std::vector<oid>;

// hrPrinterStatus, hrPrinterDetectedErrorState (hrPrinterTable), and
// hrDeviceDescr, hrDeviceStatus (hrDeviceTable): columns, the device index
// follows.
const Oid kPrinterStatus = {1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 1};
const Oid kPrinterErrors = {1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 2};
const Oid kDeviceDescr = {1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 3};
const Oid kDeviceStatus = {1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 5};

// One attempt's wait while the first answer is awaited; two attempts per
// version, v2c then v1, fit in the helper's second.
constexpr int kFirstAttemptMs[] = {250, 250, 200, 200};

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

// One request on `session`; nothing on a time-out, an error status or a
// failure to send.
std::optional<std::vector<Value>> Ask(void* session, int type,
                                      const std::vector<Oid>& names,
                                      int timeout_ms) {
  if (session == nullptr || timeout_ms <= 0) return std::nullopt;
  netsnmp_session* settings = snmp_sess_session(session);
  settings->timeout = static_cast<long>(timeout_ms) * 1000;
  settings->retries = 0;
  netsnmp_pdu* request = snmp_pdu_create(type);
  for (const Oid& name : names) {
    snmp_add_null_var(request, name.data(), name.size());
  }
  netsnmp_pdu* response = nullptr;
  int status = snmp_sess_synch_response(session, request, &response);
  std::optional<std::vector<Value>> values;
  if (status == STAT_SUCCESS && response != nullptr &&
      response->errstat == SNMP_ERR_NOERROR) {
    values.emplace();
    for (netsnmp_variable_list* var = response->variables; var != nullptr;
         var = var->next_variable) {
      Value value;
      value.name.assign(var->name, var->name + var->name_length);
      value.type = var->type;
      if (var->type == ASN_INTEGER && var->val.integer != nullptr) {
        value.integer = *var->val.integer;
      } else if (var->type == ASN_OCTET_STR && var->val.string != nullptr) {
        value.octets.assign(reinterpret_cast<const char*>(var->val.string),
                            var->val_len);
      }
      values->push_back(std::move(value));
    }
    if (values->size() != names.size()) values.reset();
  }
  if (response != nullptr) snmp_free_pdu(response);
  return values;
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
  // index.
  std::optional<std::vector<Value>> row;
  int attempt = 0;
  for (int version : {SNMP_VERSION_2c, SNMP_VERSION_1}) {
    for (int tries = 0; tries < 2 && !row; ++tries, ++attempt) {
      const long long left = deadline_ms - MonotonicMs();
      row = Ask(Session(version), SNMP_MSG_GETNEXT,
                {kPrinterStatus, kPrinterErrors},
                static_cast<int>(
                    std::min<long long>(kFirstAttemptMs[attempt], left)));
    }
    if (row) {
      version_ = version;
      break;
    }
  }
  if (!row) return std::nullopt;
  std::optional<long> index = RowOf(kPrinterStatus, (*row)[0].name);
  if (!index || RowOf(kPrinterErrors, (*row)[1].name) != index ||
      (*row)[0].type != ASN_INTEGER || (*row)[1].type != ASN_OCTET_STR) {
    return std::nullopt;
  }
  index_ = *index;
  SnmpPrinterState state;
  state.printer_status = static_cast<int>((*row)[0].integer);
  state.error_bits = (*row)[1].octets;
  // The device's own row, when the agent answers in time; the state above
  // stands without it.
  const long long left = deadline_ms - MonotonicMs();
  if (std::optional<std::vector<Value>> device = Ask(
          Session(version_), SNMP_MSG_GET,
          {WithIndex(kDeviceStatus, index_), WithIndex(kDeviceDescr, index_)},
          static_cast<int>(left))) {
    if ((*device)[0].type == ASN_INTEGER) {
      state.device_status = static_cast<int>((*device)[0].integer);
    }
    if ((*device)[1].type == ASN_OCTET_STR) description_ = (*device)[1].octets;
  }
  state.description = description_;
  return state;
}

std::optional<SnmpPrinterState> PrinterSnmp::Again(int timeout_ms) {
  if (version_ < 0) return std::nullopt;
  std::optional<std::vector<Value>> values =
      Ask(Session(version_), SNMP_MSG_GET,
          {WithIndex(kPrinterStatus, index_), WithIndex(kPrinterErrors, index_),
           WithIndex(kDeviceStatus, index_)},
          timeout_ms);
  if (!values || (*values)[0].type != ASN_INTEGER ||
      (*values)[1].type != ASN_OCTET_STR) {
    return std::nullopt;
  }
  SnmpPrinterState state;
  state.printer_status = static_cast<int>((*values)[0].integer);
  state.error_bits = (*values)[1].octets;
  if ((*values)[2].type == ASN_INTEGER) {
    state.device_status = static_cast<int>((*values)[2].integer);
  }
  state.description = description_;
  return state;
}

}  // namespace tev

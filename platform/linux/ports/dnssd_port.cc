// DNS-SD service names resolved through the network helper.
#include "platform/linux/ports/dnssd_port.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/child_process.h"
#include "platform/linux/ports/helper_path.h"
#include "platform/linux/ports/helper_protocol.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/ipp_port.h"
#include "platform/linux/ports/lpd_port.h"
#include "platform/linux/ports/socket_port.h"
#include "platform/ports/printer_languages.h"

namespace tev {
namespace {

constexpr std::string_view kSnmpPackage = "libsnmp40";
constexpr std::string_view kNetHelperKind = "network helper";
// What the helper may say is kept, up to this much.
constexpr std::size_t kAnswerBytes = 16384;

// The helper's answer: the service, or why there is none.
std::optional<ResolvedPrinter> ReadAnswer(std::string_view out,
                                          std::string& why, bool& timed_out) {
  // Stays empty until a found line is read, so TXT lines before it are dropped. A second found
  // line replaces the first, TXT entries included.
  std::optional<ResolvedPrinter> printer;
  while (!out.empty()) {
    std::string_view line = out.substr(0, out.find('\n'));
    // The min covers a last line without its newline: for "ab" the line is 2 long, line.size() + 1
    // is 3, and only 2 bytes are there to remove.
    out.remove_prefix(std::min(out.size(), line.size() + 1));
    std::string_view word = line.substr(0, line.find('\t'));
    std::string_view rest =
        word.size() < line.size() ? line.substr(word.size() + 1) : "";
    if (word == kResolvedFound) {
      // The rest is the address, a tab and the port; a found line without that tab is skipped as
      // if it had not come.
      const std::size_t tab = rest.find('\t');
      if (tab == std::string_view::npos) continue;
      printer = ResolvedPrinter{std::string(rest.substr(0, tab)),
                                std::string(rest.substr(tab + 1)),
                                {}};
    } else if (word == kResolvedTxt && printer) {
      // Kept whole, further tabs included, since only the line's first tab splits it.
      printer->txt.emplace_back(rest);
    } else if (word == kNetTimeout) {
      timed_out = true;
    } else if (word == kNetUnavailable) {
      // A reason does not end the loop, and the caller looks at it only when no printer was found.
      why = std::string(rest);
    }
  }
  return printer;
}

// Runs the helper's resolve mode within the bound. Only the address of
// the system bus passes in its environment: it says which avahi-daemon is
// asked.
ResolvedPrinter Resolve(const std::string& where,
                        const DnssdLocation& location) {
  const std::string helper =
      FindHelper(where, "tev-net", kNetHelperKind, kSnmpPackage);
  const int bound_ms = PortTimeouts().dnssd_ms;
  ChildSpec setup;
  setup.argv = {helper,
                std::string(kResolveArgument),
                std::to_string(bound_ms),
                location.name,
                location.type,
                location.domain};
  if (const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
    setup.env.push_back(std::string("DBUS_SYSTEM_BUS_ADDRESS=") + bus);
  }
  setup.null_input = true;
  // This bounds standard error only; standard output is cut to the same size below, before it is
  // parsed.
  setup.err_limit = kAnswerBytes;
  ChildProcess child;
  if (int failed = child.Spawn(std::move(setup))) {
    RaiseMissingHelper(where, kNetHelperKind, helper, failed, kSnmpPackage);
  }
  // The helper has bound_ms as its own limit; the 2000 ms on top leave it time to start and to
  // report a timeout itself. With a bound of 5000 the pump gives up after 7000.
  const long long deadline = MonotonicMs() + bound_ms + 2000;
  const bool ended = child.Pump(deadline) == ChildProcess::Pumped::kEnded;
  std::string why;
  // A helper that outlasts the deadline counts as timed out even if it printed no timeout line.
  bool timed_out = !ended;
  std::optional<ResolvedPrinter> printer =
      ReadAnswer(child.out().substr(0, kAnswerBytes), why, timed_out);
  // A printer found wins over a timeout, so an answer printed by a helper that then hangs is still
  // used. On return the child's destructor kills and reaps a helper still running.
  if (printer) return *printer;
  if (timed_out) {
    // Replaces a reason the helper may have given as well.
    why = "no such service answered within " + DurationText(bound_ms);
  } else if (why.empty()) {
    why = "the network helper ended without an answer";
  }
  RaiseHostFailure(kErrorDeviceUnavailable, HostFailureNote(where, why));
}

// Gives the query part for the URIs that take SNMP options. Switching SNMP off is tested first, so
// a community set beside it is left out; the default community adds nothing.
std::string AgentOptions(const DnssdLocation& location) {
  if (!location.snmp) return "?snmp=off";
  if (location.community != kDefaultCommunity) {
    return "?community=" + location.community;
  }
  return {};
}

// Warns when the advert's pdl key lists languages and PCL is not among
// them; the lists are often incomplete, so the bytes still go.
void CheckPdl(const std::string& where, const ResolvedPrinter& printer) {
  std::optional<std::string> pdl = TxtValue(printer, "pdl");
  if (!pdl) return;
  std::optional<std::string> warning = PdlWarning(*pdl);
  if (!warning) return;
  const std::string note = HostFailureNote(where, *warning) + "\n";
  std::fwrite(note.data(), 1, note.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

// Names are compared in upper case, and the first matching entry wins. A key without "=" gives an
// empty string, as "key=" does, while an absent key gives nothing.
std::optional<std::string> TxtValue(const ResolvedPrinter& printer,
                                    std::string_view key) {
  const std::string wanted = UpperAscii(key);
  for (const std::string& entry : printer.txt) {
    const std::size_t equals = entry.find('=');
    const std::string_view name = std::string_view(entry).substr(
        0, equals == std::string::npos ? entry.size() : equals);
    if (UpperAscii(name) != wanted) continue;
    if (equals == std::string::npos) return std::string();
    // Only the first "=" splits the entry: "rp=a=b" gives "a=b".
    return entry.substr(equals + 1);
  }
  return std::nullopt;
}

// Sets `why` only for an lpd advert without a queue; on the other paths it is left as it was.
std::optional<std::string> ResolvedUri(const DnssdLocation& location,
                                       const ResolvedPrinter& printer,
                                       std::string& why) {
  const std::string host = printer.address + ":" + printer.port;
  std::string rp = TxtValue(printer, "rp").value_or("");
  // The URIs below put their own slash before the path, so "/ipp/print" becomes "ipp/print" here.
  // Just one slash is taken off.
  if (rp.starts_with('/')) rp.erase(0, 1);
  // The path's own slashes stay; every other byte that a URI path may not
  // hold as it is is escaped.
  std::string path;
  // The test is <= so that a closing slash survives: for "ab/" the second round starts at 3, the
  // length, and adds "/" and an empty part. An empty rp runs one round and leaves the path empty.
  for (std::size_t start = 0; start <= rp.size();) {
    // Without a further slash find gives npos, which the min turns into the end of rp.
    const std::size_t slash = std::min(rp.find('/', start), rp.size());
    if (start > 0) path += '/';
    path += PercentEncode(std::string_view(rp).substr(start, slash - start));
    start = slash + 1;
  }
  switch (location.service) {
    case DnssdService::kPdlDatastream:
      return "socket://" + host + AgentOptions(location);
    case DnssdService::kPrinter:
      // Only the line printer kind needs rp; an IPP advert without it gives a URI that ends in
      // "/".
      if (rp.empty()) {
        why = "the advert names no queue (its TXT key rp)";
        return std::nullopt;
      }
      return "lpd://" + host + "/" + path + AgentOptions(location);
    case DnssdService::kIpp:
      return "ipp://" + host + "/" + path;
    case DnssdService::kIpps:
      return "ipps://" + host + "/" + path;
  }
  return std::nullopt;
}

std::unique_ptr<PortDevice> OpenDnssdPort(PortId port,
                                          const PortTarget& target) {
  const std::string& where = target.location;
  // Empty both for a location that is no URI and for one that does not parse as a DNS-SD name, so
  // both get the same advice.
  std::optional<DnssdLocation> location =
      target.parsed.uri ? ParseDnssdLocation(*target.parsed.uri) : std::nullopt;
  if (!location) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(where, "not a DNS-SD printer name",
                        "write it as dnssd://NAME._pdl-datastream._tcp.local/ "
                        "(or ._printer._tcp, ._ipp._tcp, ._ipps._tcp), with "
                        "%XX escapes in NAME"));
  }
  // Raises when no service answered, so the code below has an address to work with.
  const ResolvedPrinter printer = Resolve(where, *location);
  std::string why;
  std::optional<std::string> uri = ResolvedUri(*location, printer, why);
  if (!uri) {
    RaiseHostFailure(kErrorDeviceUnavailable, HostFailureNote(where, why));
  }
  // An IPP printer is asked for its languages itself, with the job.
  if (location->service != DnssdService::kIpp &&
      location->service != DnssdService::kIpps) {
    CheckPdl(where, printer);
  }
  // The notes name the service as the user wrote it; the kind's opener
  // reaches the address it resolved to.
  PortTarget resolved = target;
  resolved.parsed = ParsePortLocation(*uri);
  switch (resolved.parsed.kind) {
    case PortKind::kSocket:
      return OpenSocketPort(port, resolved);
    case PortKind::kLpd:
      return OpenLpdPort(port, resolved);
    case PortKind::kIpp:
      return OpenIppPort(port, resolved);
    // Reached when the URI built from the advert parses as some other kind of port.
    default:
      RaiseHostFailure(
          kErrorDeviceUnavailable,
          HostFailureNote(where, "the service resolved to " + *uri +
                                     ", which is no printer address"));
  }
}

}  // namespace tev

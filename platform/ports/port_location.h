// Port values parsed into their kinds: a host path, or a network printer's
// URI (socket://, ipp://, ipps://, lpd://), or a DNS-SD service name
// (dnssd://). One parser splits every URI; each
// scheme's own form is read from its parts here too, so that tev and its
// helpers read an address alike.
#ifndef TEV_PLATFORM_PORTS_PORT_LOCATION_H_
#define TEV_PLATFORM_PORTS_PORT_LOCATION_H_

#include <optional>
#include <string>
#include <string_view>

namespace tev {

// What stands behind a port value.
enum class PortKind {
  kPath,    // a device, a FIFO or a file on the host
  kSocket,  // raw bytes over TCP (AppSocket)
  kIpp,     // one Print-Job to an IPP printer, plain or over TLS
  kLpd,     // one job to a line printer daemon's queue
  kDnssd,   // a DNS-SD service, resolved on every run to one of the above
};

// A URI split into its parts. The scheme is in lower case, as it is
// compared (SOCKET:// is socket://); the rest is as written.
struct PortUri {
  std::string scheme;
  std::string authority;             // between "//" and the first '/' or '?'
  std::string resource;              // from that '/' up to '?'; may be empty
  std::optional<std::string> query;  // after the first '?'
};

// Splits SCHEME://AUTHORITY[RESOURCE][?QUERY]; nothing when `text` does not
// start with a scheme and "://".
std::optional<PortUri> SplitPortUri(std::string_view text);

// The URI again, its scheme in lower case.
std::string PortUriText(const PortUri& uri);

// `text` with every byte but letters, digits and "-._~" written as %XX.
std::string PercentEncode(std::string_view text);

// A port value and its kind, with the URI's parts for a network kind.
struct PortLocation {
  PortKind kind = PortKind::kPath;
  std::optional<PortUri> uri;
};

// The kind of a port value: a URI whose scheme names a network kind, else
// a host path (an unknown scheme is a path as well).
PortLocation ParsePortLocation(std::string_view value);

// How a network kind's address is written, for a note that refuses one
// ("socket://HOST or socket://HOST:PORT"); empty for a path.
std::string_view PortKindForm(PortKind kind);

// A value that starts with a network kind's scheme and a colon but not
// "://" (ipp:/printer): the kind it was likely meant to be.
std::optional<PortKind> MistypedScheme(std::string_view value);

inline constexpr std::string_view kDefaultPrinterPort = "9100";
inline constexpr std::string_view kDefaultIppPort = "631";
inline constexpr std::string_view kDefaultLpdPort = "515";
inline constexpr std::string_view kDefaultCommunity = "public";

struct HostAndPort {
  std::string host;  // a name, an IPv4 address, or an IPv6 address
  std::string port;  // decimal, 1 to 65535
};

// Splits HOST[:PORT] (an IPv6 address in brackets), `default_port` when
// none is given; nothing when the text is not of that form.
std::optional<HostAndPort> ParseHostAndPort(std::string_view text,
                                            std::string_view default_port);

struct SocketLocation {
  std::string host;  // a name, an IPv4 address, or an IPv6 address
  std::string port;  // decimal, 1 to 65535
  std::string community = std::string(kDefaultCommunity);
  bool snmp = true;  // false: no SNMP request at all
  // confirm=required: a job that the printer does not confirm as printed
  // (its page counter) is a failure, not a delivery.
  bool confirm = false;
};

// The options socket:// takes, for a note that refuses another.
inline constexpr std::string_view kSocketOptions =
    "community=NAME, snmp=off and confirm=required";

// Reads socket://HOST[:PORT][/][?OPTION[&OPTION]] (an IPv6 address in
// brackets), the options community=NAME, snmp=off and confirm=required;
// nothing when the text is not of that form.
std::optional<SocketLocation> ParseSocketLocation(const PortUri& uri);
std::optional<SocketLocation> ParseSocketLocation(std::string_view location);

// The first option of a socket:// query that is not one of kSocketOptions,
// as written (empty for an empty one, as after a trailing '&'); nothing
// when every option is good.
std::optional<std::string> BadSocketOption(std::string_view query);

struct IppLocation {
  bool secure = false;   // ipps://: TLS from the start
  std::string host;      // a name, an IPv4 address, or an IPv6 address
  std::string port;      // decimal, 1 to 65535
  std::string resource;  // the path on the printer, from its first '/'
};

// Reads ipp://HOST[:PORT]/PATH or ipps://... (an IPv6 address in
// brackets). PATH takes only the characters a URI path may hold unescaped,
// and %XX escapes; no query or fragment. Nothing when the text is not of
// that form.
std::optional<IppLocation> ParseIppLocation(const PortUri& uri);
std::optional<IppLocation> ParseIppLocation(std::string_view location);

// ipp://localhost/printers/QUEUE: the address of a queue of the local CUPS
// server, the name escaped where a URI path needs it.
std::string CupsQueueUri(std::string_view queue);

struct LpdLocation {
  std::string host;   // a name, an IPv4 address, or an IPv6 address
  std::string port;   // decimal, 1 to 65535
  std::string queue;  // the queue's name, its %XX escapes decoded
  // reserve=rfc1179: connect from a source port of 721 to 731, as some
  // servers demand (it needs root).
  bool reserve = false;
  std::string community = std::string(kDefaultCommunity);
  bool snmp = true;  // false: no SNMP request at all
};

// Reads lpd://HOST[:PORT]/QUEUE[?OPTION[&OPTION]] (an IPv6 address in
// brackets), the options reserve=rfc1179, reserve=none, community=NAME and
// snmp=off. QUEUE is printable ASCII without blanks or '/', %XX escapes
// decoded. Nothing when the text is not of that form.
std::optional<LpdLocation> ParseLpdLocation(const PortUri& uri);
std::optional<LpdLocation> ParseLpdLocation(std::string_view location);

// True when an lpd:// URI names no queue (lpd://HOST or lpd://HOST/).
bool LacksLpdQueue(const PortUri& uri);

// What a DNS-SD service type stands for.
enum class DnssdService {
  kPdlDatastream,  // _pdl-datastream._tcp: raw bytes, as socket://
  kPrinter,        // _printer._tcp: a line printer daemon, as lpd://
  kIpp,            // _ipp._tcp
  kIpps,           // _ipps._tcp
};

struct DnssdLocation {
  std::string name;    // the service instance's name, unescaped
  std::string type;    // "_pdl-datastream._tcp"
  std::string domain;  // "local"
  DnssdService service = DnssdService::kPdlDatastream;
  // For the network kinds it resolves to.
  std::string community = std::string(kDefaultCommunity);
  bool snmp = true;
};

// Reads dnssd://NAME.TYPE.DOMAIN[/][?OPTION[&OPTION]] (and, for a raw
// printer, socket://NAME._pdl-datastream._tcp.DOMAIN[.], as CUPS writes
// it), TYPE one of
// _pdl-datastream._tcp, _printer._tcp, _ipp._tcp and _ipps._tcp, NAME's
// %XX escapes decoded (avahi takes names as they are shown: "Desk (2nd
// floor)"). The options: community=NAME, snmp=off, and uuid=..., which
// CUPS writes and which is ignored. Nothing when the text is not of that
// form.
std::optional<DnssdLocation> ParseDnssdLocation(const PortUri& uri);
std::optional<DnssdLocation> ParseDnssdLocation(std::string_view location);

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_PORT_LOCATION_H_

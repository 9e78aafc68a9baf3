// The one URI parser of the port values and each scheme's form.
#include "platform/ports/port_location.h"

#include <algorithm>
#include <array>

namespace tev {
namespace {

// The network kinds by scheme, and how each is written.
struct SchemeRow {
  // In lower case, because KindOfScheme compares exactly and LeadingScheme lowers what it returns.
  std::string_view scheme;
  PortKind kind;
};

constexpr std::array<SchemeRow, 5> kSchemes = {{
    {"socket", PortKind::kSocket},
    {"ipp", PortKind::kIpp},
    {"ipps", PortKind::kIpp},
    {"lpd", PortKind::kLpd},
    {"dnssd", PortKind::kDnssd},
}};

struct FormRow {
  PortKind kind;
  std::string_view form;
};

// One row serves a kind, not a scheme, so ipps shares the form of ipp. PortKindForm gives an empty
// text for a kind without a row.
constexpr std::array<FormRow, 4> kForms = {{
    {PortKind::kSocket, "socket://HOST or socket://HOST:PORT"},
    {PortKind::kIpp, "ipp://HOST[:PORT]/PATH"},
    {PortKind::kLpd, "lpd://HOST[:PORT]/QUEUE"},
    {PortKind::kDnssd, "dnssd://NAME._pdl-datastream._tcp.local/"},
}};

struct DnssdTypeRow {
  // Written without outer dots, as ParseDnssdLocation cuts the type out of the name; the
  // comparison minds case.
  std::string_view type;
  DnssdService service;
};

constexpr std::array<DnssdTypeRow, 4> kDnssdTypes = {{
    {"_pdl-datastream._tcp", DnssdService::kPdlDatastream},
    {"_printer._tcp", DnssdService::kPrinter},
    {"_ipp._tcp", DnssdService::kIpp},
    {"_ipps._tcp", DnssdService::kIpps},
}};

std::optional<PortKind> KindOfScheme(std::string_view scheme) {
  for (const SchemeRow& row : kSchemes) {
    if (row.scheme == scheme) return row.kind;
  }
  return std::nullopt;
}

bool IsSchemeCharacter(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme before the first ':' in lower case, or empty when the text
// does not start with one.
std::string LeadingScheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    // One wrong character before the colon means there is no scheme at all: "my_host:9100" gives
    // nothing, because '_' is not allowed.
    if (!IsSchemeCharacter(text[i], i == 0)) return {};
  }
  std::string scheme(text.substr(0, colon));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

bool IsPathCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  // '%' passes here so that escapes are let through; IsValidResource checks the digits after it.
  // '?', '#' and blanks are not in the set.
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
    // An escape needs two more characters, so "/a%2" is refused by the size test before the digits
    // are read past the end.
    if (path[i] == '%' && (i + 2 >= path.size() || !IsHexDigit(path[i + 1]) ||
                           !IsHexDigit(path[i + 2]))) {
      return false;
    }
  }
  return true;
}

// One option of the text after '?', stored in `result`; false for an
// option that is not one of kSocketOptions.
bool ParseSocketOption(std::string_view option, SocketLocation& result) {
  if (option.starts_with("community=")) {
    // Skips the 10 characters of "community=". The name is taken as written, with no %XX decoding.
    std::string_view name = option.substr(10);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return c > 0x20 && c < 0x7f && c != '#';
        })) {
      return false;
    }
    result.community = std::string(name);
  } else if (option == "snmp=off") {
    result.snmp = false;
  } else if (option == "confirm=required") {
    result.confirm = true;
  } else {
    return false;
  }
  return true;
}

// The option text after '?', options joined by '&': the first one that
// is refused, if any.
std::optional<std::string_view> ParseSocketOptions(std::string_view options,
                                                   SocketLocation& result) {
  while (true) {
    std::string_view option = options.substr(0, options.find('&'));
    // Options before the refused one are already stored in `result`, so a caller must drop it on
    // failure. The view returned points into the caller's text.
    if (!ParseSocketOption(option, result)) return option;
    // The option reaches the end of the text, so it was the last. With "snmp=off&" the sizes
    // differ and the next round gets an empty option, which is refused.
    if (option.size() == options.size()) return std::nullopt;
    options.remove_prefix(option.size() + 1);
  }
}

// `c` must have passed IsHexDigit; any other character gives a meaningless number.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// One option of an lpd:// query, stored in `result`: the socket
// options that name the agent, and reserve=rfc1179 or reserve=none.
bool ParseLpdOption(std::string_view option, LpdLocation& result) {
  if (option == "reserve=rfc1179") {
    result.reserve = true;
    return true;
  }
  if (option == "reserve=none") {
    result.reserve = false;
    return true;
  }
  // ParseSocketOption would accept this one, so it has to be turned away first.
  if (option == "confirm=required") return false;
  // A scratch value takes the option, and only the field that this option names is copied. Copying
  // both each time would let the defaults undo an earlier option.
  SocketLocation agent;
  if (!ParseSocketOption(option, agent)) return false;
  if (option.starts_with("community=")) result.community = agent.community;
  if (option == "snmp=off") result.snmp = false;
  return true;
}

// `text` with its %XX escapes decoded; nothing for a broken escape or a
// control byte.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) ||
          !IsHexDigit(text[i + 2])) {
        return std::nullopt;
      }
      // "%2F" gives 2 * 16 + 15 = 47, which is '/'.
      c = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    }
    // Tested after decoding, so "%0A" is refused like a raw line feed. The cast keeps bytes from
    // 0x80 up, as in UTF-8 names, from counting as negative and being refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    decoded += c;
  }
  return decoded;
}

// A queue's name from the URI's path: its %XX escapes decoded; nothing
// when a byte is a blank, a control, '/', or not ASCII.
std::optional<std::string> DecodeQueue(std::string_view text) {
  std::optional<std::string> queue = PercentDecode(text);
  if (!queue || queue->empty()) return std::nullopt;
  for (const char c : *queue) {
    // Runs on the decoded name, so "a%2Fb" is refused just as "a/b" is. A byte from 0x80 up fails
    // one of the first two tests whether char is signed or not.
    if (c <= 0x20 || c >= 0x7f || c == '/') return std::nullopt;
  }
  return queue;
}

}  // namespace

std::optional<PortUri> SplitPortUri(std::string_view text) {
  PortUri uri;
  uri.scheme = LeadingScheme(text);
  if (uri.scheme.empty()) return std::nullopt;
  text.remove_prefix(uri.scheme.size() + 1);
  if (!text.starts_with("//")) return std::nullopt;
  text.remove_prefix(2);
  // The query is cut off before the first '/' is looked for, so a slash inside an option does not
  // start the resource.
  const std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    // A bare '?' leaves an empty query, which is not the same as none: the socket, lpd and dnssd
    // parsers refuse it.
    uri.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  const std::size_t slash = text.find('/');
  uri.authority = std::string(text.substr(0, slash));
  if (slash != std::string_view::npos) uri.resource = text.substr(slash);
  return uri;
}

std::string PortUriText(const PortUri& uri) {
  std::string text = uri.scheme + "://" + uri.authority + uri.resource;
  if (uri.query) {
    text += '?';
    text += *uri.query;
  }
  return text;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9') ||
        std::string_view("-._~").find(c) != std::string_view::npos;
    if (plain) {
      encoded += c;
    } else {
      // Unsigned, because a negative char would index outside kHex. A blank, 0x20, becomes "%20"
      // and the byte 0xE9 becomes "%E9".
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

PortLocation ParsePortLocation(std::string_view value) {
  std::optional<PortUri> uri = SplitPortUri(value);
  if (!uri) return {};
  std::optional<PortKind> kind = KindOfScheme(uri->scheme);
  if (!kind) return {};
  // socket://NAME._pdl-datastream._tcp.local., as CUPS writes a raw
  // printer found by DNS-SD, is that service's name, not a host.
  if (*kind == PortKind::kSocket && ParseDnssdLocation(*uri)) {
    // Only the kind changes; the URI keeps the scheme "socket", which ParseDnssdLocation therefore
    // has to accept as well.
    kind = PortKind::kDnssd;
  }
  return {*kind, std::move(uri)};
}

std::string_view PortKindForm(PortKind kind) {
  for (const FormRow& row : kForms) {
    if (row.kind == kind) return row.form;
  }
  return {};
}

std::optional<PortKind> MistypedScheme(std::string_view value) {
  const std::string scheme = LeadingScheme(value);
  if (scheme.empty()) return std::nullopt;
  // "ipp:host/path" names a known scheme but lacks the slashes, so its kind is returned. "LPT1:"
  // also reads as a scheme, but KindOfScheme does not know it.
  if (value.substr(scheme.size() + 1).starts_with("//")) return std::nullopt;
  return KindOfScheme(scheme);
}

std::optional<HostAndPort> ParseHostAndPort(std::string_view rest,
                                            std::string_view default_port) {
  HostAndPort result;
  std::string_view port;
  // Brackets keep the colons of an IPv6 address apart from the port's: "[fe80::1]:9100" gives the
  // host "fe80::1" and the port 9100.
  if (rest.starts_with('[')) {
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    result.host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else {
    // The first colon ends the host, so an IPv6 address without brackets fails: "fe80::1" leaves
    // ":1" as the port, which is not all digits.
    std::size_t colon = rest.find(':');
    result.host = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      // "host:" is an error and does not fall back to the default port; this must be tested before
      // an empty `port` comes to mean that none was given.
      if (port.empty()) return std::nullopt;
    }
  }
  if (result.host.empty()) return std::nullopt;
  if (result.host.find_first_of("/?#@[] ") != std::string::npos) {
    return std::nullopt;
  }
  if (port.empty()) port = default_port;
  // At most five digits keep std::stoi within int. The default port goes through the same checks
  // and must not be empty, since stoi would throw.
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  int number = std::stoi(std::string(port));
  if (number < 1 || number > 65535) return std::nullopt;
  // Written anew from the number, so "00515" becomes "515".
  result.port = std::to_string(number);
  return result;
}

std::optional<SocketLocation> ParseSocketLocation(const PortUri& uri) {
  if (uri.scheme != "socket") return std::nullopt;
  if (!uri.resource.empty() && uri.resource != "/") return std::nullopt;
  if (uri.query && uri.query->empty()) return std::nullopt;
  std::optional<HostAndPort> where =
      ParseHostAndPort(uri.authority, kDefaultPrinterPort);
  if (!where) return std::nullopt;
  SocketLocation result;
  result.host = std::move(where->host);
  result.port = std::move(where->port);
  // A value here is the option that was refused, so a true result means failure.
  if (uri.query && ParseSocketOptions(*uri.query, result)) {
    return std::nullopt;
  }
  return result;
}

std::optional<std::string> BadSocketOption(std::string_view query) {
  SocketLocation ignored;
  // Uses the same loop as ParseSocketLocation, so both agree on what is refused. The answer is
  // copied because the view depends on the caller's text.
  std::optional<std::string_view> bad = ParseSocketOptions(query, ignored);
  if (!bad) return std::nullopt;
  return std::string(*bad);
}

std::optional<SocketLocation> ParseSocketLocation(std::string_view location) {
  std::optional<PortUri> uri = SplitPortUri(location);
  if (!uri) return std::nullopt;
  return ParseSocketLocation(*uri);
}

std::optional<IppLocation> ParseIppLocation(const PortUri& uri) {
  IppLocation result;
  if (uri.scheme == "ipps") {
    result.secure = true;
  } else if (uri.scheme != "ipp") {
    return std::nullopt;
  }
  if (uri.query || !IsValidResource(uri.resource)) return std::nullopt;
  std::optional<HostAndPort> where =
      ParseHostAndPort(uri.authority, kDefaultIppPort);
  if (!where) return std::nullopt;
  result.host = std::move(where->host);
  result.port = std::move(where->port);
  result.resource = uri.resource;
  return result;
}

std::optional<IppLocation> ParseIppLocation(std::string_view location) {
  std::optional<PortUri> uri = SplitPortUri(location);
  if (!uri) return std::nullopt;
  return ParseIppLocation(*uri);
}

std::string CupsQueueUri(std::string_view queue) {
  std::string uri = "ipp://localhost/printers/";
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : queue) {
    // '%' and the characters that end a path segment are escaped, as is
    // anything a URI may not hold.
    if (IsPathCharacter(c) && c != '%' && c != '/') {
      uri += c;
    } else {
      // A queue named "a/b" ends in "a%2Fb" and "50%" in "50%25", so neither changes the path's
      // structure when it is read back.
      const auto byte = static_cast<unsigned char>(c);
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

std::optional<LpdLocation> ParseLpdLocation(const PortUri& uri) {
  if (uri.scheme != "lpd" || !uri.resource.starts_with('/')) {
    return std::nullopt;
  }
  if (uri.query && uri.query->empty()) return std::nullopt;
  // The whole path after its first '/' is the queue, so an empty one or one with a further slash
  // is refused.
  std::optional<std::string> queue = DecodeQueue(uri.resource.substr(1));
  if (!queue) return std::nullopt;
  std::optional<HostAndPort> where =
      ParseHostAndPort(uri.authority, kDefaultLpdPort);
  if (!where) return std::nullopt;
  LpdLocation result;
  result.host = std::move(where->host);
  result.port = std::move(where->port);
  result.queue = std::move(*queue);
  if (uri.query) {
    std::string_view options = *uri.query;
    while (true) {
      std::string_view option = options.substr(0, options.find('&'));
      // When reserve= is given twice the later one wins, as each option writes over the field.
      if (!ParseLpdOption(option, result)) return std::nullopt;
      if (option.size() == options.size()) break;
      options.remove_prefix(option.size() + 1);
    }
  }
  return result;
}

std::optional<LpdLocation> ParseLpdLocation(std::string_view location) {
  std::optional<PortUri> uri = SplitPortUri(location);
  if (!uri) return std::nullopt;
  return ParseLpdLocation(*uri);
}

bool LacksLpdQueue(const PortUri& uri) {
  // Both forms make ParseLpdLocation fail on the empty queue; this tells that case from its other
  // failures.
  return uri.scheme == "lpd" && (uri.resource.empty() || uri.resource == "/");
}

std::optional<DnssdLocation> ParseDnssdLocation(const PortUri& uri) {
  const bool raw = uri.scheme == "socket";
  if (uri.scheme != "dnssd" && !raw) return std::nullopt;
  if (!uri.resource.empty() && uri.resource != "/") return std::nullopt;
  std::optional<std::string> full = PercentDecode(uri.authority);
  if (!full) return std::nullopt;
  // NAME.TYPE.DOMAIN: the name may hold dots of its own, so the type is
  // found from the right, at its protocol label.
  std::string_view text = *full;
  // One final dot, as in a fully written domain name, is dropped so that "local." and "local" give
  // the same domain.
  if (text.ends_with('.')) text.remove_suffix(1);
  const std::size_t tcp = text.rfind("._tcp");
  // The label must end here or at a dot, so "._tcpx" is not taken for the protocol.
  if (tcp == std::string_view::npos ||
      (tcp + 5 < text.size() && text[tcp + 5] != '.')) {
    return std::nullopt;
  }
  // The search starts before the "._" of "._tcp", so it finds the dot before the service label. If
  // tcp is 0, tcp - 1 wraps to npos, which rfind allows, and the next test refuses the text.
  const std::size_t type_start = text.rfind("._", tcp - 1);
  if (tcp == 0 || type_start == std::string_view::npos || type_start == 0) {
    return std::nullopt;
  }
  DnssdLocation result;
  result.name = std::string(text.substr(0, type_start));
  // For "HP._pdl-datastream._tcp.local" type_start is 2 and tcp is 18, so 20 characters from
  // position 3 are the type and the domain starts at 24.
  result.type = std::string(text.substr(type_start + 1, tcp + 4 - type_start));
  result.domain =
      tcp + 5 < text.size() ? std::string(text.substr(tcp + 6)) : "local";
  if (result.domain.empty()) result.domain = "local";
  const DnssdTypeRow* row = nullptr;
  for (const DnssdTypeRow& known : kDnssdTypes) {
    if (known.type == result.type) row = &known;
  }
  // A port written after the domain, as in "local:9100", ends up in the domain and is refused
  // here.
  if (row == nullptr ||
      result.domain.find_first_of(":[]") != std::string::npos) {
    return std::nullopt;
  }
  result.service = row->service;
  // A socket URI stands for a raw printer, so one that names an ipp or lpd service is refused and
  // ParsePortLocation leaves its kind as kSocket.
  if (raw && result.service != DnssdService::kPdlDatastream) {
    return std::nullopt;
  }
  if (uri.query) {
    std::string_view options = *uri.query;
    while (true) {
      std::string_view option = options.substr(0, options.find('&'));
      // Made anew for each option, so a value from an earlier one cannot be copied again.
      SocketLocation agent;
      if (option.starts_with("uuid=")) {
        // CUPS's name of the printer; the service name is what counts.
      } else if (option != "confirm=required" &&
                 ParseSocketOption(option, agent)) {
        if (option.starts_with("community="))
          result.community = agent.community;
        if (option == "snmp=off") result.snmp = false;
      } else {
        return std::nullopt;
      }
      if (option.size() == options.size()) break;
      options.remove_prefix(option.size() + 1);
    }
  }
  return result;
}

std::optional<DnssdLocation> ParseDnssdLocation(std::string_view location) {
  std::optional<PortUri> uri = SplitPortUri(location);
  if (!uri) return std::nullopt;
  return ParseDnssdLocation(*uri);
}

}  // namespace tev

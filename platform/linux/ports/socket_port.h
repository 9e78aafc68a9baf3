// Network printers: socket://HOST[:PORT] entries of the port table, raw
// bytes over TCP (AppSocket), with the printer's own state read over SNMP
// before the first byte and after the printer has taken the job.
#ifndef TEV_PLATFORM_LINUX_PORTS_SOCKET_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_SOCKET_PORT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/host_layer.h"
#include "platform/ports/ports.h"

namespace tev {

inline constexpr std::string_view kDefaultPrinterPort = "9100";

inline constexpr std::string_view kDefaultCommunity = "public";

struct SocketLocation {
  std::string host;  // a name, an IPv4 address, or an IPv6 address
  std::string port;  // decimal, 1 to 65535
  std::string community = std::string(kDefaultCommunity);
  bool snmp = true;  // false: no SNMP request at all
};

// Splits HOST[:PORT] (an IPv6 address in brackets), `default_port` when
// none is given; nothing when the text is not of that form.
std::optional<SocketLocation> ParseHostAndPort(std::string_view text,
                                               std::string_view default_port);

// Splits socket://HOST[:PORT][/][?OPTION[&OPTION]] (an IPv6 address in
// brackets), the options community=NAME and snmp=off; nothing when the
// text is not of that form.
std::optional<SocketLocation> ParseSocketLocation(std::string_view location);

// Connects to the printer at `location` through the network helper, which
// reads the printer's state at the same time. A printer that reports no
// paper raises 27, a fault 25, off line 24, before a byte is sent.
// Refused, unresolvable or unreachable raise 68; no answer within the
// connect timeout raises 24.
std::unique_ptr<PortDevice> OpenSocketPort(PortId port,
                                           const std::string& location);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_SOCKET_PORT_H_

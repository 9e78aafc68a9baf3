// Printers found by their DNS-SD service name: dnssd:// entries of the port
// table, resolved through avahi-daemon (by the network helper) on every
// run, so that a printer whose address moves is still found. The service
// type decides how the bytes go: raw for _pdl-datastream, as a line
// printer daemon's job for _printer (the queue from the TXT key rp), as an
// IPP job for _ipp and _ipps (the path from rp); raw bytes never go to an
// IPP printer's port.
#ifndef TEV_PLATFORM_LINUX_PORTS_DNSSD_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_DNSSD_PORT_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/port_table.h"
#include "platform/ports/port_location.h"
#include "platform/ports/ports.h"

namespace tev {

// A resolved service: its address (IPv6 in brackets), port and TXT
// entries.
struct ResolvedPrinter {
  std::string address;
  std::string port;
  std::vector<std::string> txt;
};

// The value of TXT key `key` (case-insensitive), nothing when absent.
std::optional<std::string> TxtValue(const ResolvedPrinter& printer,
                                    std::string_view key);

// The URI that a resolved service stands for: socket://ADDRESS:PORT,
// lpd://ADDRESS:PORT/RP or ipp(s)://ADDRESS:PORT/RP, with the location's
// SNMP options; nothing, with the reason in `why`, when the advert lacks
// what its kind needs (an LPD queue).
std::optional<std::string> ResolvedUri(const DnssdLocation& location,
                                       const ResolvedPrinter& printer,
                                       std::string& why);

// Resolves the name within the bound (an unknown name raises 68), warns
// when the advert's pdl key lists languages without PCL, and opens the
// port of the kind that the service type names.
std::unique_ptr<PortDevice> OpenDnssdPort(PortId port,
                                          const PortTarget& target);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_DNSSD_PORT_H_

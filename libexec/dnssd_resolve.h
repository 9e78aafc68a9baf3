// Resolving a DNS-SD service instance (NAME, TYPE, DOMAIN) to an address,
// a port and its TXT record through avahi-daemon, within a bound.
#ifndef TEV_LIBEXEC_DNSSD_RESOLVE_H_
#define TEV_LIBEXEC_DNSSD_RESOLVE_H_

#include <string>
#include <vector>

namespace tev {

struct ResolvedService {
  bool found = false;
  bool timed_out = false;  // nothing answered within the bound
  std::string address;     // numeric; IPv6 in brackets, with its zone
  int port = 0;
  std::vector<std::string> txt;  // KEY=VALUE entries, as advertised
  std::string failure;           // why there is none, unless timed out
};

// Asks avahi-daemon (over the D-Bus system bus) for the service; gives up
// after `timeout_ms`.
ResolvedService ResolveService(const std::string& name, const std::string& type,
                               const std::string& domain, int timeout_ms);

}  // namespace tev

#endif  // TEV_LIBEXEC_DNSSD_RESOLVE_H_

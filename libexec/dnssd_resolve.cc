// DNS-SD resolution with libavahi-client, or a refusal without it.
#include "libexec/dnssd_resolve.h"

#ifdef TEV_HAVE_AVAHI
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <net/if.h>
#endif

#include "platform/clock.h"

namespace tev {

#ifdef TEV_HAVE_AVAHI
namespace {

// Shared by ResolveService, which holds it on its stack, and OnResolved, which reaches it through
// `data`: the callback fills `result` and sets `done`, and the poll loop ends once it sees `done`.
// It has to outlive the resolver, which keeps the pointer.
struct Lookup {
  ResolvedService result;
  bool done = false;
};

// IPv4 comes back bare, IPv6 in brackets so that a port can follow: fe80::1 seen on interface 2
// becomes [fe80::1%2].
std::string AddressText(const AvahiAddress& address, AvahiIfIndex interface) {
  char text[AVAHI_ADDRESS_STR_MAX] = {};
  avahi_address_snprint(text, sizeof text, &address);
  if (address.proto != AVAHI_PROTO_INET6) return text;
  std::string bracketed(1, '[');
  bracketed.append(text);
  // A link-local address means nothing without its interface.
  const bool link_local = address.data.ipv6.address[0] == 0xfe &&
                          (address.data.ipv6.address[1] & 0xc0) == 0x80;
  // Link-local is fe80::/10, so the second octet may run from 0x80 to 0xbf. An unspecified
  // interface is negative and gives no zone.
  if (link_local && interface > 0) {
    bracketed += '%';
    bracketed += std::to_string(interface);
  }
  bracketed += ']';
  return bracketed;
}

// Runs inside avahi_simple_poll_iterate, on the thread that called ResolveService, so `lookup`
// needs no lock.
void OnResolved(AvahiServiceResolver* resolver, AvahiIfIndex interface,
                AvahiProtocol, AvahiResolverEvent event, const char*,
                const char*, const char*, const char*,
                const AvahiAddress* address, uint16_t port,
                AvahiStringList* txt, AvahiLookupResultFlags, void* data) {
  auto* lookup = static_cast<Lookup*>(data);
  // The resolver stays active and may report again, for another interface or protocol say. The
  // first event decides, be it an answer or a failure; a second would append its TXT entries to
  // the first's.
  if (lookup->done) return;
  lookup->done = true;
  if (event != AVAHI_RESOLVER_FOUND || address == nullptr) {
    AvahiClient* client = avahi_service_resolver_get_client(resolver);
    lookup->result.failure = std::string("cannot resolve the service: ") +
                             avahi_strerror(avahi_client_errno(client));
    return;
  }
  lookup->result.found = true;
  lookup->result.address = AddressText(*address, interface);
  lookup->result.port = port;
  for (AvahiStringList* entry = txt; entry != nullptr;
       entry = avahi_string_list_get_next(entry)) {
    // Copied by size, since a TXT entry may hold NUL bytes.
    lookup->result.txt.emplace_back(
        reinterpret_cast<const char*>(avahi_string_list_get_text(entry)),
        avahi_string_list_get_size(entry));
  }
}

}  // namespace

ResolvedService ResolveService(const std::string& name, const std::string& type,
                               const std::string& domain, int timeout_ms) {
  Lookup lookup;
  AvahiSimplePoll* poll = avahi_simple_poll_new();
  if (poll == nullptr) {
    lookup.result.failure = "cannot resolve the service: out of memory";
    return lookup.result;
  }
  int error = 0;
  // With AVAHI_CLIENT_NO_FAIL a client can be had while the daemon is not running, so its absence
  // may show only when the resolver is made.
  AvahiClient* client =
      avahi_client_new(avahi_simple_poll_get(poll), AVAHI_CLIENT_NO_FAIL,
                       nullptr, nullptr, &error);
  AvahiServiceResolver* resolver = nullptr;
  if (client == nullptr) {
    lookup.result.failure =
        std::string("cannot reach avahi-daemon: ") + avahi_strerror(error);
  } else {
    resolver = avahi_service_resolver_new(
        client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.c_str(), type.c_str(),
        domain.c_str(), AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
        OnResolved, &lookup);
    if (resolver == nullptr) {
      lookup.result.failure = std::string("cannot reach avahi-daemon: ") +
                              avahi_strerror(avahi_client_errno(client));
    }
  }
  const long long deadline = MonotonicMs() + timeout_ms;
  while (resolver != nullptr && !lookup.done) {
    // Worked out anew on each pass, as an iteration ends after any event: of 5000 ms, one at 1200
    // leaves 3800.
    const long long left = deadline - MonotonicMs();
    if (left <= 0) {
      lookup.result.timed_out = true;
      break;
    }
    if (avahi_simple_poll_iterate(poll, static_cast<int>(left)) != 0) break;
  }
  // The order matters: freeing the client also frees the resolvers it still has, and both use the
  // poll object.
  if (resolver != nullptr) avahi_service_resolver_free(resolver);
  if (client != nullptr) avahi_client_free(client);
  avahi_simple_poll_free(poll);
  return lookup.result;
}

#else

// Same signature as the avahi variant, so callers need no #ifdef: they get `found` false and a
// reason.
ResolvedService ResolveService(const std::string&, const std::string&,
                               const std::string&, int) {
  ResolvedService result;
  result.failure = "this tev was built without DNS-SD (libavahi-client)";
  return result;
}

#endif

}  // namespace tev

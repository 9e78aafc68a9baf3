// DNS-SD names: their form, and the address each kind of advert resolves
// to.
#include "platform/linux/ports/dnssd_port.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/ports/port_location.h"
#include "tests/support/port_testing.h"

namespace tev {
namespace {

TEST(DnssdLocation, ParsesNameTypeAndDomain) {
  const struct {
    std::string_view text;
    bool valid;
    std::string name = {};
    std::string type = {};
    std::string domain = {};
  } cases[] = {
      {"dnssd://Desk._pdl-datastream._tcp.local/", true, "Desk",
       "_pdl-datastream._tcp", "local"},
      {"dnssd://Desk%20(2nd%20floor)._ipp._tcp.local.", true,
       "Desk (2nd floor)", "_ipp._tcp", "local"},
      {"DNSSD://HP%20LaserJet%204.2._printer._tcp.local/?snmp=off", true,
       "HP LaserJet 4.2", "_printer._tcp", "local"},
      {"dnssd://Office._ipps._tcp.example.com/?uuid=1234", true, "Office",
       "_ipps._tcp", "example.com"},
      {"dnssd://Office._ipp._tcp/", true, "Office", "_ipp._tcp", "local"},
      {"dnssd://Office._http._tcp.local/", false},
      {"dnssd://_ipp._tcp.local/", false},
      {"dnssd://Office.local/", false},
      {"dnssd://Office._ipp._tcp.local/queue", false},
      {"dnssd://Office._ipp._tcp.local/?reserve=rfc1179", false},
      {"dnssd://Bad%0aName._ipp._tcp.local/", false},
      {"socket://Lab%20printer._pdl-datastream._tcp.local.", true,
       "Lab printer", "_pdl-datastream._tcp", "local"},
      {"socket://Lab._ipp._tcp.local.", false},
      {"dnssd://Lab._ipp._tcp.local:631/", false},
  };
  for (const auto& c : cases) {
    std::optional<DnssdLocation> parsed = ParseDnssdLocation(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    // Past the assertion, no value means the row expects a refusal, so there are no parts to
    // compare.
    if (!parsed) continue;
    EXPECT_EQ(parsed->name, c.name) << c.text;
    EXPECT_EQ(parsed->type, c.type) << c.text;
    EXPECT_EQ(parsed->domain, c.domain) << c.text;
  }
}

// Raw bytes go only where the advert is of a raw printer: an IPP advert
// becomes an IPP address.
TEST(DnssdPort, EachKindOfAdvertResolvesToItsOwnKindOfAddress) {
  // Each printer is a host, a port and the advert's text entries; a row without `uri` expects no
  // address. An lpd advert needs its queue from RP, escaped again for the address ("raw q" becomes
  // raw%20q), while an ipps advert without rp gets the path "/". Options on the name, such as
  // snmp=off, carry over.
  const struct {
    std::string_view name;
    ResolvedPrinter printer;
    std::optional<std::string> uri;
  } cases[] = {
      {"dnssd://A._pdl-datastream._tcp.local/?snmp=off",
       {"192.0.2.7", "9100", {"pdl=application/vnd.hp-PCL"}},
       "socket://192.0.2.7:9100?snmp=off"},
      {"dnssd://A._printer._tcp.local/",
       {"192.0.2.7", "515", {"RP=raw q"}},
       "lpd://192.0.2.7:515/raw%20q"},
      {"dnssd://A._printer._tcp.local/", {"192.0.2.7", "515", {}}, {}},
      {"dnssd://A._ipp._tcp.local/",
       {"[fe80::1%2]", "631", {"rp=ipp/print"}},
       "ipp://[fe80::1%2]:631/ipp/print"},
      {"dnssd://A._ipps._tcp.local/",
       {"192.0.2.7", "443", {}},
       "ipps://192.0.2.7:443/"},
  };
  for (const auto& c : cases) {
    std::string why;
    // The dereference needs a name that parses, so a new row must be a valid DNS-SD name.
    EXPECT_EQ(ResolvedUri(*ParseDnssdLocation(c.name), c.printer, why), c.uri)
        << c.name;
    const std::optional<PortUri> uri =
        c.uri ? SplitPortUri(*c.uri) : std::nullopt;
    // The prefix covers both ipp and ipps; either must be read back as an IPP port.
    if (uri && uri->scheme.starts_with("ipp")) {
      EXPECT_EQ(ParsePortLocation(*c.uri).kind, PortKind::kIpp);
    }
  }
}

// A socket:// address is a host unless it names a raw printer's DNS-SD
// service.
TEST(DnssdLocation, SocketUriOfARawPrintersServiceIsADnssdName) {
  EXPECT_EQ(ParsePortLocation("socket://Lab._pdl-datastream._tcp.local.").kind,
            PortKind::kDnssd);
  EXPECT_EQ(ParsePortLocation("socket://lab.local:9100").kind,
            PortKind::kSocket);
  // A _tcp label alone does not make a service name: without _pdl-datastream before it, this is a
  // plain host with a port.
  EXPECT_EQ(ParsePortLocation("socket://tcp._tcp.example:9100").kind,
            PortKind::kSocket);
}

TEST(DnssdPort, MalformedNameIs68AtTheOpening) {
  // The printer device takes its location from TEV_LPT1, so the variable has to be set before the
  // opening.
  testing::ScopedEnv env("TEV_LPT1", "dnssd://Office._http._tcp.local/");
  EXPECT_EQ(testing::HostOpenCode(PortId::kPrinterDevice),
            kErrorDeviceUnavailable);
  // The note repeats the location as it was given, then shows the accepted forms.
  EXPECT_EQ(HostNote(),
            "tev: dnssd://Office._http._tcp.local/: not a DNS-SD printer "
            "name; write it as dnssd://NAME._pdl-datastream._tcp.local/ (or "
            "._printer._tcp, ._ipp._tcp, ._ipps._tcp), with %XX escapes in "
            "NAME");
}

}  // namespace
}  // namespace tev

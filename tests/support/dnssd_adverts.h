// DNS-SD adverts for tests: avahi-daemon with a private D-Bus system bus in
// the test's own network, advertising static services written into the
// test's own /etc/avahi/services (OverlayEtc). Both daemons are stopped
// by their ids when the object goes.
#ifndef TEV_TESTS_SUPPORT_DNSSD_ADVERTS_H_
#define TEV_TESTS_SUPPORT_DNSSD_ADVERTS_H_

#include <string>
#include <vector>

#include "tests/support/daemon_process.h"
#include "tests/support/run_process.h"

namespace tev::testing {

struct Advert {
  std::string name;  // the service instance's name, as avahi shows it
  std::string type;  // "_pdl-datastream._tcp"
  int port = 0;
  std::vector<std::string> txt;  // KEY=VALUE
};

class DnssdAdverts {
 public:
  // Starts the bus and avahi-daemon and waits until every advert can be
  // resolved; throws when they do not come up.
  explicit DnssdAdverts(const std::vector<Advert>& adverts);
  ~DnssdAdverts();
  DnssdAdverts(const DnssdAdverts&) = delete;
  DnssdAdverts& operator=(const DnssdAdverts&) = delete;

  std::string Logs() const;

 private:
  TempDir dir_;
  DaemonProcess bus_;
  DaemonProcess avahi_;
  std::vector<std::string> files_;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_DNSSD_ADVERTS_H_

// avahi-daemon with static services for one test.
#include "tests/support/dnssd_adverts.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/ipp_printer.h"
#include "tests/support/private_etc.h"

namespace tev::testing {
namespace {

// Writes one avahi service file per advert, then starts a private D-Bus daemon and an avahi-daemon
// that reads those files. The order matters: /etc is overlaid before anything is written there,
// and the bus is up before avahi-daemon, which connects to it. The constructor returns once
// avahi's log shows the services established, and the destructor stops the daemons in reverse
// order and removes the files.
constexpr int kStartLimitMs = 15000;
constexpr std::string_view kServices = "/etc/avahi/services";

// Escapes text for use between XML tags, so "R&D" becomes "R&amp;D". Each input character is
// looked at once, so the ampersand of an added entity is not escaped again. Quotes pass unchanged,
// which is enough for element text but not for attribute values.
std::string XmlText(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

DnssdAdverts::DnssdAdverts(const std::vector<Advert>& adverts) {
  OverlayEtc();
  mkdir("/etc/avahi", 0755);
  mkdir(std::string(kServices).c_str(), 0755);
  for (std::size_t i = 0; i < adverts.size(); ++i) {
    const Advert& advert = adverts[i];
    std::string xml =
        "<?xml version=\"1.0\" standalone='no'?>\n"
        "<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
        "<service-group>\n  <name>" +
        XmlText(advert.name) + "</name>\n  <service>\n    <type>" +
        advert.type + "</type>\n    <port>" + std::to_string(advert.port) +
        "</port>\n";
    for (const std::string& entry : advert.txt) {
      xml += "    <txt-record>" + XmlText(entry) + "</txt-record>\n";
    }
    xml += "  </service>\n</service-group>\n";
    // The process id and the index keep the file names apart, even for two adverts with the same
    // name.
    const std::string file = std::string(kServices) + "/tev-test-" +
                             std::to_string(getpid()) + "-" +
                             std::to_string(i) + ".service";
    WriteFileBytes(file, xml);
    files_.push_back(file);
  }
  const std::string bus_socket = dir_.File("bus");
  WriteFileBytes(dir_.File("bus.conf"),
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                 "Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/"
                 "busconfig.dtd\">\n"
                 "<busconfig>\n  <type>system</type>\n  <listen>unix:path=" +
                     bus_socket +
                     "</listen>\n  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
                     "    <allow send_destination=\"*\"/>\n"
                     "    <allow receive_sender=\"*\"/>\n"
                     "  </policy>\n</busconfig>\n");
  WriteFileBytes(dir_.File("avahi.conf"),
                 "[server]\nhost-name=tev-test-host\nuse-ipv4=yes\n"
                 "use-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
                 "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
  // Set before either daemon is forked, because avahi-daemon finds the private bus through the
  // environment it inherits. The variable stays set in the test process too.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + bus_socket).c_str(), 1);
  bus_ = DaemonProcess({"dbus-daemon", "--config-file=" + dir_.File("bus.conf"),
                        "--nofork", "--nopidfile"},
                       dir_.File("bus.log"));
  if (!WaitFor([&] { return access(bus_socket.c_str(), F_OK) == 0; },
               kStartLimitMs)) {
    throw std::runtime_error("dbus-daemon did not come up\n" + Logs());
  }
  avahi_ = DaemonProcess({"avahi-daemon", "-f", dir_.File("avahi.conf"),
                          "--no-drop-root", "--no-chroot", "--no-rlimits"},
                         dir_.File("avahi.log"));
  // Registered once the daemon has settled on its host name; each static
  // service says so in the log.
  const bool up = WaitFor(
      [&] {
        const std::string log = ReadFileBytes(dir_.File("avahi.log"));
        std::size_t established = 0;
        // Counts the lines by searching on from one past the last match: two adverts need at least
        // two matches.
        for (std::size_t at = log.find("successfully established");
             at != std::string::npos;
             at = log.find("successfully established", at + 1)) {
          ++established;
        }
        // With no adverts the count holds at once, so the startup line is what still makes the
        // wait meaningful.
        return established >= adverts.size() &&
               log.find("Server startup complete") != std::string::npos;
      },
      kStartLimitMs);
  if (!up) throw std::runtime_error("avahi-daemon did not come up\n" + Logs());
}

DnssdAdverts::~DnssdAdverts() {
  // avahi-daemon is a client of the bus, so it goes first and can still leave the bus in order.
  avahi_.Stop();
  bus_.Stop();
  for (const std::string& file : files_) unlink(file.c_str());
}

std::string DnssdAdverts::Logs() const {
  return "== bus.log\n" + ReadFileBytes(dir_.File("bus.log")) +
         "== avahi.log\n" + ReadFileBytes(dir_.File("avahi.log"));
}

}  // namespace tev::testing

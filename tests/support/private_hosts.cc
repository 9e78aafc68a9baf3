// A private /etc/hosts by a bind mount.
#include "tests/support/private_hosts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/ipp_printer.h"

namespace tev::testing {

PrivateHosts::PrivateHosts(const std::string& lines) {
  // The private mount namespace has to come first: a mount made before it would cover /etc/hosts
  // for the whole machine.
  EnterPrivateNetwork();
  chmod(dir_.path().c_str(), 0755);
  // The file is written before the mount because a bind mount needs an existing source, and only a
  // file can cover a file.
  WriteFileBytes(dir_.File("hosts"), lines);
  if (mount(dir_.File("hosts").c_str(), "/etc/hosts", nullptr, MS_BIND,
            nullptr) != 0) {
    throw std::runtime_error(std::string("bind mount over /etc/hosts: ") +
                             std::strerror(errno));
  }
}

// MNT_DETACH takes the mount off the path even while some process still has the file open. The
// body runs before dir_ is destroyed, so the file is uncovered before its folder is deleted.
PrivateHosts::~PrivateHosts() { umount2("/etc/hosts", MNT_DETACH); }

namespace {

void BindOver(const std::string& file, const char* target) {
  if (mount(file.c_str(), target, nullptr, MS_BIND, nullptr) != 0) {
    throw std::runtime_error(std::string("bind mount over ") + target + ": " +
                             std::strerror(errno));
  }
}

}  // namespace

PrivateResolver::PrivateResolver(Dns dns) {
  EnterPrivateNetwork();
  chmod(dir_.path().c_str(), 0755);
  // With kNone a name missing from /etc/hosts fails at once; with kSilent the lookup goes on to
  // the name server and hangs there.
  WriteFileBytes(dir_.File("nsswitch.conf"),
                 dns == Dns::kNone ? "hosts: files\n" : "hosts: files dns\n");
  // One try that waits longer than any bound of tev's.
  WriteFileBytes(dir_.File("resolv.conf"),
                 "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
  // The socket is bound before anything is mounted, so a failed bind leaves both files in /etc
  // uncovered.
  if (dns == Dns::kSilent) {
    // Bound, so that queries are taken (no port-unreachable answer), and
    // never read.
    server_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(53);
    if (server_ < 0 || bind(server_, reinterpret_cast<sockaddr*>(&address),
                            sizeof address) != 0) {
      throw std::runtime_error(std::string("bind 127.0.0.1:53: ") +
                               std::strerror(errno));
    }
  }
  BindOver(dir_.File("nsswitch.conf"), "/etc/nsswitch.conf");
  BindOver(dir_.File("resolv.conf"), "/etc/resolv.conf");
}

PrivateResolver::~PrivateResolver() {
  // The mounts go in reverse order, and the socket closes last, so the silent server stays bound
  // while resolv.conf still names it.
  umount2("/etc/resolv.conf", MNT_DETACH);
  umount2("/etc/nsswitch.conf", MNT_DETACH);
  if (server_ >= 0) close(server_);
}

}  // namespace tev::testing

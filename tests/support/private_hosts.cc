// A private /etc/hosts by a bind mount.
#include "tests/support/private_hosts.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/ipp_printer.h"

namespace tev::testing {

PrivateHosts::PrivateHosts(const std::string& lines) {
  EnterPrivateNetwork();
  chmod(dir_.path().c_str(), 0755);
  WriteFileBytes(dir_.File("hosts"), lines);
  if (mount(dir_.File("hosts").c_str(), "/etc/hosts", nullptr, MS_BIND,
            nullptr) != 0) {
    throw std::runtime_error(std::string("bind mount over /etc/hosts: ") +
                             std::strerror(errno));
  }
}

PrivateHosts::~PrivateHosts() { umount2("/etc/hosts", MNT_DETACH); }

}  // namespace tev::testing

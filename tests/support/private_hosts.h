// An /etc/hosts of the test's own: a file bind-mounted over the system's
// inside the private mount namespace of EnterPrivateNetwork, so that a
// name resolves only for the test and its children.
#ifndef TEV_TESTS_SUPPORT_PRIVATE_HOSTS_H_
#define TEV_TESTS_SUPPORT_PRIVATE_HOSTS_H_

#include <string>

#include "tests/support/run_process.h"

namespace tev::testing {

class PrivateHosts {
 public:
  // `lines` in the format of hosts(5); throws when the mount fails.
  explicit PrivateHosts(const std::string& lines);
  ~PrivateHosts();
  PrivateHosts(const PrivateHosts&) = delete;
  PrivateHosts& operator=(const PrivateHosts&) = delete;

 private:
  TempDir dir_;
};

// A resolver of the test's own, inside the private mount namespace of
// EnterPrivateNetwork: names come from /etc/hosts alone, or also from a
// name server on 127.0.0.1 that takes every query and never answers.
class PrivateResolver {
 public:
  enum class Dns { kNone, kSilent };
  // Throws when the mounts or the server's socket fail.
  explicit PrivateResolver(Dns dns);
  ~PrivateResolver();
  PrivateResolver(const PrivateResolver&) = delete;
  PrivateResolver& operator=(const PrivateResolver&) = delete;

 private:
  TempDir dir_;
  int server_ = -1;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_PRIVATE_HOSTS_H_

// Small helpers for tests of the host port layer: a scoped environment
// variable, shortened port timeouts, the code a call or an open raised.
#ifndef TEV_TESTS_SUPPORT_PORT_TESTING_H_
#define TEV_TESTS_SUPPORT_PORT_TESTING_H_

#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_ports.h"

namespace tev::testing {

// Sets (or, with nullopt, removes) one environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str())) previous_ = old;
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ~ScopedEnv() {
    if (previous_) {
      setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Puts the port timeouts back when the scope ends; the test changes them
// through PortTimeouts().
class ScopedPortTimeouts {
 public:
  ScopedPortTimeouts() : saved_(PortTimeouts()) {}
  ~ScopedPortTimeouts() { PortTimeouts() = saved_; }
  ScopedPortTimeouts(const ScopedPortTimeouts&) = delete;
  ScopedPortTimeouts& operator=(const ScopedPortTimeouts&) = delete;

 private:
  HostPortTimeouts saved_;
};

// The code `call` raised, or 0 when it returned.
template <typename Call>
int RaisedCode(Call&& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.code();
  }
  return 0;
}

// Clears the host note, then opens `port` through the host's port table and
// gives the code the open raised, or 0 when it opened; HostNote() then holds
// the open's note.
inline int HostOpenCode(PortId port) {
  TakeHostNote();
  return RaisedCode([port] { HostPortOpener().Open(port); });
}

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_PORT_TESTING_H_

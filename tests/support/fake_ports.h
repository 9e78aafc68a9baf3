// A fake port table: records what each opened port received and fails on
// command (at the opening, at the Nth write, or at the closing).
#ifndef TEV_TESTS_SUPPORT_FAKE_PORTS_H_
#define TEV_TESTS_SUPPORT_FAKE_PORTS_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ports/ports.h"

namespace tev::testing {

class FakePorts : public PortOpener {
 public:
  FakePorts() : installed_(*this) {}

  struct Opened {
    PortId port;
    std::string bytes;                // everything written, in order
    std::vector<std::string> writes;  // one entry per device write
    bool closed = false;
  };

  std::optional<int> fail_open_code;
  // Raise this code at write number fail_write_at (1 = the first write).
  int fail_write_at = 0;
  int fail_write_code = 0;
  std::optional<int> fail_close_code;

  std::unique_ptr<PortDevice> Open(PortId port) override;

  const std::vector<Opened>& opened() const { return opened_; }

 private:
  std::vector<Opened> opened_;
  ScopedPortOpener installed_;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_FAKE_PORTS_H_

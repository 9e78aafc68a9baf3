// The network helper tev-net as tev runs it for a socket:// printer: it
// resolves the name, connects, and reads the printer's state over SNMP,
// so that tev itself links neither the resolver's modules nor net-snmp.
#ifndef TEV_PLATFORM_LINUX_PORTS_NET_HELPER_H_
#define TEV_PLATFORM_LINUX_PORTS_NET_HELPER_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/ports/child_process.h"
#include "platform/linux/ports/host_device.h"
#include "platform/ports/snmp_printer_state.h"

namespace tev {

// The running helper: killed and reaped when the object goes, so that no
// error leaves it running.
class NetHelper {
 public:
  // Starts the helper for HOST and PORT; an empty `community` reads no
  // state, and `reserve` makes every connection come from a reserved
  // source port. Gives the errno of a failed start in `err`.
  static std::optional<NetHelper> Start(const std::string& helper,
                                        int connect_ms, int snmp_ms,
                                        const std::string& community,
                                        const std::string& host,
                                        const std::string& port, bool reserve,
                                        int& err);
  NetHelper(NetHelper&&) noexcept = default;
  NetHelper& operator=(NetHelper&&) = delete;
  ~NetHelper();

  int channel() const { return channel_.get(); }
  // The helper's end, whatever its reason: what it said on standard error
  // (its first line) and how it ended, for a note.
  std::string EndText();

 private:
  NetHelper(std::unique_ptr<ChildProcess> child, UniqueFd channel);

  std::unique_ptr<ChildProcess> child_;
  UniqueFd channel_;
};

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_NET_HELPER_H_

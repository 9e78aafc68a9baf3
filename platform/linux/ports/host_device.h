// What every host port device shares: the notes for standard error and the
// bounded write loop over an owned descriptor.
#ifndef TEV_PLATFORM_LINUX_PORTS_HOST_DEVICE_H_
#define TEV_PLATFORM_LINUX_PORTS_HOST_DEVICE_H_

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/linux/host_failure.h"
#include "platform/linux/host_layer.h"
#include "platform/linux/ports/wait_notice.h"
#include "platform/linux/unique_fd.h"
#include "platform/ports/ports.h"

namespace tev {

// "30 s" for whole seconds, else "200 ms".
std::string DurationText(int ms);

// A port device over a descriptor in non-blocking mode. Writes wait for the
// device with poll, and a device that takes no byte for the stall timeout
// raises 24. After a failed write the device only releases the descriptor
// when it is closed: what it reported stands.
class FdPortDevice : public PortDevice {
 public:
  FdPortDevice(UniqueFd fd, PortId port, std::string where);
  void Write(std::string_view bytes) override;
  void Close() override;

 protected:
  // Hands over every byte, waiting at most the stall timeout between two
  // bytes taken.
  void WriteBytes(std::string_view bytes);
  // One attempt to hand bytes over; a write(2) unless a device sends
  // otherwise.
  virtual ssize_t Put(const char* data, std::size_t size);
  // Called while a write waits, `stalled_ms` after the device last took a
  // byte; a device that can tell why it takes nothing raises from here.
  virtual void Stalled(long long stalled_ms);
  // Called when the device took bytes again.
  virtual void Took();
  // Raises for a write that failed with `err`: 68 when the device is gone,
  // else the port's code for a refused write, with the system's reason.
  [[noreturn]] virtual void FailWrite(int err);
  // Raises `code` with a note naming the device and `what`.
  [[noreturn]] void Fail(int code, std::string_view what,
                         std::string_view fix = {});
  [[noreturn]] void FailTimeout(std::string_view what,
                                std::string_view fix = {});

  int fd() const { return fd_.get(); }
  PortId port() const { return port_; }
  const std::string& where() const { return where_; }
  bool failed() const { return failed_; }
  UniqueFd& descriptor() { return fd_; }
  // The one line of the run that says a device takes nothing for a while.
  WaitNotice& stall_notice() { return stall_notice_; }

 private:
  UniqueFd fd_;
  PortId port_;
  std::string where_;
  bool failed_ = false;
  WaitNotice stall_notice_;
};

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_HOST_DEVICE_H_

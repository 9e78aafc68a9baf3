// A port device that keeps the run's bytes until the closing and then
// hands them over as one job: for printers that take a job whole (an IPP
// Print-Job, an LPD data file whose length goes first).
#ifndef TEV_PLATFORM_PORTS_SPOOL_DEVICE_H_
#define TEV_PLATFORM_PORTS_SPOOL_DEVICE_H_

#include <string>
#include <string_view>

#include "platform/ports/ports.h"

namespace tev {

class SpoolDevice : public PortDevice {
 public:
  void Write(std::string_view bytes) final { job_.append(bytes); }

  // Sends the job once; a second closing does nothing.
  void Close() final {
    if (closed_) return;
    closed_ = true;
    Send(job_);
  }

 protected:
  // Hands `job` (empty when the run wrote nothing) to the printer, or
  // raises.
  virtual void Send(const std::string& job) = 0;

 private:
  std::string job_;
  bool closed_ = false;
};

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_SPOOL_DEVICE_H_

// A scripted stand-in for the device controls: modem lines that come up
// late, never, or drop in the middle of a run, an output queue that empties
// or sticks, printer status lines that change while a write waits.
#ifndef TEV_TESTS_SUPPORT_FAKE_DEVICE_CONTROLS_H_
#define TEV_TESTS_SUPPORT_FAKE_DEVICE_CONTROLS_H_

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/ports/device_controls.h"

namespace tev::testing {

// What one control gives at each reading; `reading` counts from 0.
using ControlScript = std::function<ControlReading(int reading)>;

// One value held for `readings` readings.
struct ControlStep {
  int value;
  int readings = 1;
};

// Plays the steps in turn; the last one holds for every later reading.
ControlScript Steps(std::initializer_list<ControlStep> steps);

// Every reading fails with `err`.
ControlScript Fails(int err);

// Installed for its lifetime. A control without a script is missing on the
// device (ENOTTY), except the output queue, which is empty.
class FakeDeviceControls : public DeviceControls {
 public:
  FakeDeviceControls() : installed_(*this) {}

  ControlScript modem_lines;
  ControlScript queued_output;
  ControlScript printer_status;
  int drain_err = 0;
  // The device ID the driver gives, if any.
  std::optional<std::string> device_id;

  // What the device was asked, in counts.
  int modem_line_readings = 0;
  int queue_readings = 0;
  int status_readings = 0;
  int drains = 0;
  std::vector<int> raised_lines;

  ControlReading ModemLines(int fd) override;
  int RaiseModemLines(int fd, int lines) override;
  ControlReading QueuedOutputBytes(int fd) override;
  int DrainOutput(int fd) override;
  ControlReading PrinterStatus(int fd) override;
  std::optional<std::string> DeviceId(int) override { return device_id; }

 private:
  ScopedDeviceControls installed_;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_FAKE_DEVICE_CONTROLS_H_

// The scripted device controls.
#include "tests/support/fake_device_controls.h"

#include <errno.h>

namespace tev::testing {

// Plays scripted readings to the code that asks for device controls and counts what was asked.
// Steps() finds the current step by taking each step's length off the reading number: {{5, 2},
// {7}} gives 5, 5, then 7 from reading 2 on. The list needs at least one step, since the last one
// answers all later readings.
ControlScript Steps(std::initializer_list<ControlStep> steps) {
  std::vector<ControlStep> held(steps);
  return [held](int reading) {
    for (const ControlStep& step : held) {
      if (reading < step.readings) return ControlReading{step.value, 0};
      reading -= step.readings;
    }
    return ControlReading{held.back().value, 0};
  };
}

ControlScript Fails(int err) {
  return [err](int) { return ControlReading{0, err}; };
}

ControlReading FakeDeviceControls::ModemLines(int) {
  // The count rises even without a script; the script gets the number before the rise, so its
  // first reading is 0.
  int reading = modem_line_readings++;
  return modem_lines ? modem_lines(reading) : ControlReading{0, ENOTTY};
}

int FakeDeviceControls::RaiseModemLines(int, int lines) {
  raised_lines.push_back(lines);
  return 0;
}

ControlReading FakeDeviceControls::QueuedOutputBytes(int) {
  int reading = queue_readings++;
  return queued_output ? queued_output(reading) : ControlReading{0, 0};
}

int FakeDeviceControls::DrainOutput(int) {
  ++drains;
  return drain_err;
}

ControlReading FakeDeviceControls::PrinterStatus(int) {
  int reading = status_readings++;
  return printer_status ? printer_status(reading) : ControlReading{0, ENOTTY};
}

}  // namespace tev::testing

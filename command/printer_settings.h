// What the switches of one run ask of the printer, before anything is sent.
#ifndef TEV_COMMAND_PRINTER_SETTINGS_H_
#define TEV_COMMAND_PRINTER_SETTINGS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ports/ports.h"

namespace tev {

// The DOS printer device: no colon, a channel of its own beside LPT1:.
inline constexpr std::string_view kDefaultPortName = "LPT1";

// A command is sent for a number above 0 and for a pitch that is not empty.
struct PrinterSettings {
  std::int16_t QualityMode = 0;  // 1 draft, 2 letter quality
  std::int16_t Orientation = 0;  // 1 portrait, 2 landscape
  std::int16_t FormFeedFlag = 0;
  std::int16_t ResetFlag = 0;
  std::int16_t TestFlag = 0;
  std::int16_t PaperSource = 0;  // 1 tray, 3 envelope
  std::string_view PitchText;    // "10", "16" or "20", as sent
  std::string PortName{kDefaultPortName};
  // PortName as the channel opens it, parsed once when it is judged.
  PortId Port = PortId::kPrinterDevice;
};

}  // namespace tev

#endif  // TEV_COMMAND_PRINTER_SETTINGS_H_

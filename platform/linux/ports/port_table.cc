// The port table: variables, default devices and the refused-write code.
#include "platform/linux/ports/port_table.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

#include "platform/error.h"

namespace tev {
namespace {

constexpr std::array<std::string_view, 8> kVariables = {
    "TEV_LPT1", "TEV_LPT1", "TEV_LPT2", "TEV_LPT3",
    "TEV_COM1", "TEV_COM2", "TEV_COM3", "TEV_COM4"};

constexpr std::array<std::string_view, 8> kDefaultPaths = {
    "/dev/lp0",   "/dev/lp0",   "/dev/lp1",   "/dev/lp2",
    "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};

constexpr std::string_view kUsbPrinter = "/dev/usb/lp0";

}  // namespace

std::string_view PortVariable(PortId port) {
  return kVariables[static_cast<std::size_t>(port)];
}

std::string DefaultPortPath(PortId port) {
  std::string path(kDefaultPaths[static_cast<std::size_t>(port)]);
  // A USB printer is the usual first printer today; it takes LPT1 when no
  // parallel one is there. The parallel path stays the one reported.
  if (path == "/dev/lp0" && access(path.c_str(), F_OK) != 0 &&
      access(kUsbPrinter.data(), F_OK) == 0) {
    return std::string(kUsbPrinter);
  }
  return path;
}

PortTarget FindPortTarget(PortId port) {
  const char* value = std::getenv(std::string(PortVariable(port)).c_str());
  if (value != nullptr && *value != '\0') {
    return {value, true, ParsePortLocation(value)};
  }
  return {DefaultPortPath(port), false, {}};
}

}  // namespace tev

// IEEE 1284 device IDs, as printers give them to the USB printer driver
// and in IPP's printer-device-id: the maker, the model and the command
// set (the languages the printer says it speaks).
#ifndef TEV_PLATFORM_PORTS_DEVICE_ID_H_
#define TEV_PLATFORM_PORTS_DEVICE_ID_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

struct DeviceId {
  std::string manufacturer;  // MFG or MANUFACTURER
  std::string model;         // MDL or MODEL
  // The values of CMD or COMMAND SET; nothing when the ID has no such
  // field.
  std::optional<std::vector<std::string>> languages;
};

// The text of a device ID as a driver hands it over: two length bytes,
// then KEY:VALUE; fields. The length counts its own two bytes and is
// read in the order that fits the data, big-endian first (some printers
// give it little-endian); one that fits neither order is ignored, and
// one that stops up to two bytes short inside a field (a count without
// the length bytes) runs on to that field's end. A NUL inside the text
// is dropped rather than taken for its end.
std::string DeviceIdText(std::string_view raw);

// The fields of a device ID's text. Keys are compared without regard to
// case or to blanks around them, values lose their blanks around them, a
// last field may lack its semicolon, and the first of a repeated field
// counts.
DeviceId ParseDeviceId(std::string_view text);

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_DEVICE_ID_H_

// Reading IEEE 1284 device IDs.
#include "platform/ports/device_id.h"

#include <algorithm>

#include "platform/ascii.h"

namespace tev {
namespace {

// The most a count that leaves out its own two bytes falls short by.
constexpr std::size_t kShortCountBytes = 2;

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool Printable(char c) { return c >= 0x20 && c <= 0x7e; }

// The length of the text after the length bytes, as `raw` states it.
std::size_t StatedLength(std::string_view raw) {
  const auto high = static_cast<unsigned char>(raw[0]);
  const auto low = static_cast<unsigned char>(raw[1]);
  const std::size_t big = high * 256u + low;
  const std::size_t little = low * 256u + high;
  if (big >= 2 && big <= raw.size()) return big - 2;
  if (little >= 2 && little <= raw.size()) return little - 2;
  return raw.size() - 2;
}

}  // namespace

std::string DeviceIdText(std::string_view raw) {
  if (raw.size() < 2) return {};
  std::size_t length = StatedLength(raw);
  const std::string_view data = raw.substr(2);
  // A count that ends inside a field, with that field going on in the
  // bytes just after it, was short by the length bytes.
  if (length > 0 && length < data.size() && data[length - 1] != ';') {
    std::size_t end = length;
    while (end < data.size() && end - length < kShortCountBytes &&
           Printable(data[end]) && data[end - 1] != ';') {
      ++end;
    }
    length = end;
  }
  std::string text;
  for (char c : data.substr(0, length)) {
    if (c != '\0') text += c;
  }
  return text;
}

DeviceId ParseDeviceId(std::string_view text) {
  DeviceId id;
  bool have_manufacturer = false;
  bool have_model = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = UpperAscii(Trim(field.substr(0, colon)));
    const std::string_view value = Trim(field.substr(colon + 1));
    if ((key == "MFG" || key == "MANUFACTURER") && !have_manufacturer) {
      id.manufacturer = value;
      have_manufacturer = true;
    } else if ((key == "MDL" || key == "MODEL") && !have_model) {
      id.model = value;
      have_model = true;
    } else if ((key == "CMD" || key == "COMMAND SET") && !id.languages) {
      std::vector<std::string>& languages = id.languages.emplace();
      std::string_view list = value;
      while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string_view language = Trim(list.substr(0, comma));
        if (!language.empty()) languages.emplace_back(language);
        list.remove_prefix(std::min(comma + 1, list.size()));
      }
    }
  }
  return id;
}

}  // namespace tev

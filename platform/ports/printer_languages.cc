// Reading the languages a printer names.
#include "platform/ports/printer_languages.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/terminal_text.h"

namespace tev {
namespace {

constexpr std::size_t kShownBytes = 200;

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The items of a list separated by `separator`, each trimmed, empty ones
// left out.
std::vector<std::string> Items(std::string_view list, char separator) {
  std::vector<std::string> items;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(separator), list.size());
    std::string_view item = Trim(list.substr(0, end));
    if (!item.empty()) items.emplace_back(item);
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return items;
}

}  // namespace

std::string DeviceIdText(std::string_view raw) {
  if (raw.size() < 2) return {};
  const auto high = static_cast<unsigned char>(raw[0]);
  const auto low = static_cast<unsigned char>(raw[1]);
  const std::size_t big = high * 256u + low;
  const std::size_t little = low * 256u + high;
  // The length counts its own two bytes; the order that fits the data is
  // the one meant, the standard's (big-endian) first.
  std::size_t length = raw.size();
  if (big >= 2 && big <= raw.size()) {
    length = big;
  } else if (little >= 2 && little <= raw.size()) {
    length = little;
  }
  std::string text;
  for (char c : raw.substr(2, length - 2)) {
    if (c != '\0') text += c;
  }
  return text;
}

std::optional<std::vector<std::string>> DeviceIdLanguages(
    std::string_view text) {
  for (const std::string& field : Items(text, ';')) {
    const std::size_t colon = field.find(':');
    if (colon == std::string::npos) continue;
    const std::string key =
        UpperAscii(Trim(std::string_view(field).substr(0, colon)));
    if (key == "CMD" || key == "COMMAND SET") {
      return Items(std::string_view(field).substr(colon + 1), ',');
    }
  }
  return std::nullopt;
}

std::vector<std::string> MimeTypeList(std::string_view list) {
  return Items(list, ',');
}

bool DeviceIdSpeaksPcl(const std::vector<std::string>& languages) {
  return std::any_of(
      languages.begin(), languages.end(), [](const std::string& language) {
        const std::string upper = UpperAscii(language);
        return upper.starts_with("PCL") || upper.starts_with("HP-PCL") ||
               upper.starts_with("HPPCL");
      });
}

bool MimeTypesSpeakPcl(const std::vector<std::string>& types) {
  return std::any_of(types.begin(), types.end(), [](const std::string& type) {
    return UpperAscii(type).starts_with("APPLICATION/VND.HP-PCL");
  });
}

std::string NoPclWarning(std::string_view source,
                         const std::vector<std::string>& languages) {
  std::string listed;
  for (const std::string& language : languages) {
    if (!listed.empty()) listed += ", ";
    listed += language;
  }
  return "the printer's " + std::string(source) + " names " +
         TerminalText(listed, kShownBytes) +
         " but not PCL; the bytes are sent all the same";
}

}  // namespace tev

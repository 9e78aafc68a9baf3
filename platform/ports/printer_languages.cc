// Judging the languages a printer names.
#include "platform/ports/printer_languages.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/terminal_text.h"

namespace tev {
namespace {

// The most of the printer's own words a warning shows.
constexpr std::size_t kShownBytes = 200;
constexpr std::size_t kShownModelBytes = 80;

// Written in upper case because NamedTypes compares it with the type after UpperAscii; a
// lower-case letter here would never match.
constexpr std::string_view kOctetStream = "APPLICATION/OCTET-STREAM";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A printer that lists only application/octet-stream ends up with an empty list here, so
// NoPclWarning stays silent about it. The comparison is on the whole string, so blanks around a
// type must already be gone, as MimeTypeList leaves them.
std::vector<std::string> NamedTypes(const std::vector<std::string>& types) {
  std::vector<std::string> named;
  for (const std::string& type : types) {
    if (UpperAscii(type) != kOctetStream) named.push_back(type);
  }
  return named;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) {
    if (!joined.empty()) joined += ", ";
    joined += item;
  }
  return joined;
}

// "Acme Laser 5" from MFG:Acme;MDL:Laser 5, the model alone when it
// names its maker already.
std::string PrinterName(const DeviceId& id) {
  std::string name = id.model;
  // The prefix test ignores letter case: maker ACME with model "Acme Laser 5" gives the model
  // alone. An empty model leaves just the maker, and when both are empty the name is empty and
  // NoPclWarning drops the parentheses.
  if (!id.manufacturer.empty() &&
      !UpperAscii(id.model).starts_with(UpperAscii(id.manufacturer))) {
    name = id.model.empty() ? id.manufacturer : id.manufacturer + " " + name;
  }
  return name;
}

}  // namespace

bool IsPclLanguage(std::string_view language) {
  std::string name;
  for (char c : language) {
    if (c != ' ' && c != '-' && c != '_') name += UpperAscii(c);
  }
  // This has to follow the removal of separators: "HP-PCL 5e" first becomes HPPCL5E, then PCL5E,
  // which leaves 5E as the level.
  if (name.starts_with("HP")) name.erase(0, 2);
  if (!name.starts_with("PCL")) return false;
  const std::string_view level = std::string_view(name).substr(3);
  // PCL alone, or a level of 3 to 5 with what follows it (5E, 3GUI).
  if (level.empty()) return true;
  // The character after the level must not be a digit, so 5E and 3GUI pass but 35 does not. PCL6
  // and PCLXL already fail on the first character.
  return IsDigit(level[0]) && level[0] >= '3' && level[0] <= '5' &&
         (level.size() == 1 || !IsDigit(level[1]));
}

bool IsPclMimeType(std::string_view type) {
  return UpperAscii(Trim(type)) == "APPLICATION/VND.HP-PCL";
}

std::vector<std::string> MimeTypeList(std::string_view list) {
  std::vector<std::string> types;
  while (!list.empty()) {
    // Without a further comma, find gives npos, which min turns into the list's length, so the
    // last item is taken whole.
    const std::size_t end = std::min(list.find(','), list.size());
    const std::string_view type = Trim(list.substr(0, end));
    if (!type.empty()) types.emplace_back(type);
    // Steps over the comma too, bounded because the last item has none. An empty item, as in
    // "a,,b", is skipped and the loop goes on.
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return types;
}

bool DeviceIdSpeaksPcl(const std::vector<std::string>& languages) {
  return std::any_of(languages.begin(), languages.end(),
                     [](const std::string& l) { return IsPclLanguage(l); });
}

bool MimeTypesSpeakPcl(const std::vector<std::string>& types) {
  return std::any_of(types.begin(), types.end(),
                     [](const std::string& t) { return IsPclMimeType(t); });
}

std::optional<std::string> NoPclWarning(const PrinterLanguages& printer) {
  const std::vector<std::string> types = NamedTypes(printer.mime_types);
  std::vector<std::string> languages;
  if (printer.device_id && printer.device_id->languages) {
    languages = *printer.device_id->languages;
  }
  // Both lists are checked before one is chosen for the wording, so PCL among the MIME types
  // silences the warning even when the command set lacks it.
  if (DeviceIdSpeaksPcl(languages) || MimeTypesSpeakPcl(types)) {
    return std::nullopt;
  }
  std::string warning = "the printer";
  if (printer.device_id) {
    const std::string name = PrinterName(*printer.device_id);
    if (!name.empty()) {
      warning += " (" + TerminalText(name, kShownModelBytes) + ")";
    }
  }
  if (!languages.empty()) {
    warning += " names " + TerminalText(Joined(languages), kShownBytes) +
               " in its device ID";
  } else if (!types.empty()) {
    warning += " names " + TerminalText(Joined(types), kShownBytes) +
               " in its " + printer.mime_source;
  } else {
    return std::nullopt;
  }
  return warning + std::string(kNoPclWarningEnd);
}

// With no device ID given, the text has no printer name and the MIME branch words it: "the printer
// names image/urf in its DNS-SD advert but not PCL...".
std::optional<std::string> PdlWarning(std::string_view pdl) {
  return NoPclWarning({std::nullopt, MimeTypeList(pdl), "DNS-SD advert"});
}

}  // namespace tev

// The start-up check.
#include "command/startup.h"

#include <cstdio>

#include "platform/error.h"
#include "utility/blanks.h"
#include "utility/dos_version.h"
#include "utility/error_detail.h"

namespace tev {

std::string FormatDosVersion(float version) {
  // %g drops trailing zeros and a bare point; seven digits is what a
  // single-precision value holds, so 3.3 stays 3.3 and not 3.2999999.
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(version));
  return text;
}

std::vector<std::string_view> SwitchTextList() {
  std::vector<std::string_view> list;
  std::string_view texts = kSwitchTexts;
  while (!texts.empty()) {
    const std::size_t comma = texts.find(',');
    list.push_back(StripBlanks(texts.substr(0, comma)));
    texts = comma == std::string_view::npos ? std::string_view()
                                            : texts.substr(comma + 1);
  }
  return list;
}

void CheckStartup(const std::int16_t& count, BoundedList<std::string>& table) {
  ErrorDetail().clear();
  const float version = GetDosVersion();
  if (version < kLowestDosVersion) {
    ErrorDetail() = FormatDosVersion(version) + " not sufficient.";
    Raise(kErrorDosTooOld);
  }
  const std::vector<std::string_view> texts = SwitchTextList();
  for (int position = 1; position <= count; ++position) {
    const auto index = static_cast<std::size_t>(position - 1);
    table.At(position) = index < texts.size() ? texts[index] : "";
  }
}

}  // namespace tev

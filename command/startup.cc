// The start-up check.
#include "command/startup.h"

#include <cstdio>
#include <span>

#include "command/switch_table.h"
#include "platform/error.h"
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

void CheckStartup(const std::int16_t& count, BoundedList<std::string>& table) {
  ErrorDetail().clear();
  const float version = GetDosVersion();
  if (version < kLowestDosVersion) {
    ErrorDetail() = FormatDosVersion(version) + " not sufficient.";
    Raise(kErrorDosTooOld);
  }
  const std::span<const SwitchRow> switches = SwitchTable();
  for (int position = 1; position <= count; ++position) {
    const auto index = static_cast<std::size_t>(position - 1);
    table.At(position) = index < switches.size() ? switches[index].text : "";
  }
}

}  // namespace tev

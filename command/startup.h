// The start-up check: a DOS recent enough, and the table of accepted
// switches.
#ifndef TEV_COMMAND_STARTUP_H_
#define TEV_COMMAND_STARTUP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utility/bounded_list.h"

namespace tev {

inline constexpr int kErrorDosTooOld = 100;
inline constexpr float kLowestDosVersion = 4.0f;

// The accepted switches, in table order, as one comma-separated text.
inline constexpr std::string_view kSwitchTexts =
    " /?,/DRAFT,/LQ,/PORTRAIT,/LANDSCAPE,/FF,/PORT,/RESET,/CPI,/TEST,/FEED";
inline constexpr std::int16_t kSwitchTextCount = 11;

// kSwitchTexts cut at its commas, each entry without its blanks: "/?",
// "/DRAFT", ... "/FEED".
std::vector<std::string_view> SwitchTextList();

// The version as a decimal number of at most seven significant digits,
// without trailing zeros or a bare decimal point: 3.3, 3, 2.11, 10.
std::string FormatDosVersion(float version);

// Clears ErrorDetail, refuses a DOS older than 4.0 with error 100, then
// stores the first `count` switch texts at positions 1 to `count` of
// `table`.
void CheckStartup(const std::int16_t& count, BoundedList<std::string>& table);

}  // namespace tev

#endif  // TEV_COMMAND_STARTUP_H_

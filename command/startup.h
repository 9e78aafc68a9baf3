// The start-up check: a DOS recent enough, and the table of accepted
// switches.
#ifndef TEV_COMMAND_STARTUP_H_
#define TEV_COMMAND_STARTUP_H_

#include <cstdint>
#include <string>

#include "command/error_codes.h"
#include "utility/bounded_list.h"

namespace tev {

inline constexpr float kLowestDosVersion = 4.0f;

// The version as a decimal number of at most seven significant digits,
// without trailing zeros or a bare decimal point: 3.3, 3, 2.11, 10.
std::string FormatDosVersion(float version);

// Clears ErrorDetail, refuses a DOS older than 4.0 with error 100, then
// stores the texts of the first `count` switches of the switch table ("/?",
// "/DRAFT", ...) at positions 1 to `count` of `table`.
void CheckStartup(const std::int16_t& count, BoundedList<std::string>& table);

}  // namespace tev

#endif  // TEV_COMMAND_STARTUP_H_

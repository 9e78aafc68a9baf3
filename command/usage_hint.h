// The hint that follows the report of a usage mistake on standard error:
// what a user who knows other command-line tools most likely meant.
#ifndef TEV_COMMAND_USAGE_HINT_H_
#define TEV_COMMAND_USAGE_HINT_H_

#include <string>
#include <string_view>

namespace tev {

// The hint for error `code` with `detail` (ErrorDetail as the report shows
// it), as one line "tev: ..." without its line end; empty when the report
// says all there is.
std::string UsageHint(int code, std::string_view detail);

// Writes the hint for `code` and ErrorDetail on standard error, if there is
// one. Runs only after an error report.
void WriteUsageHint(int code);

}  // namespace tev

#endif  // TEV_COMMAND_USAGE_HINT_H_

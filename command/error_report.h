// The error report: the message table and the four-line report that ends
// a run after an error.
#ifndef TEV_COMMAND_ERROR_REPORT_H_
#define TEV_COMMAND_ERROR_REPORT_H_

#include <string>

#include "command/error_codes.h"

namespace tev {

// The message that the report puts before ErrorDetail for `code`.
std::string ErrorMessage(int code);

// Closes all files, clears the screen, prints the report for `code` with
// ErrorDetail, and ends the run with `code` as its exit status. A host
// failure's note, or the hint for a usage mistake, follows the report on
// standard error. Errors raised in here propagate: the trap that called it
// is no longer taking them.
[[noreturn]] void ShowError(int code);

}  // namespace tev

#endif  // TEV_COMMAND_ERROR_REPORT_H_

// The report of an error that the program's trap does not take.
#ifndef TEV_PLATFORM_CONSOLE_UNTRAPPED_ERROR_H_
#define TEV_PLATFORM_CONSOLE_UNTRAPPED_ERROR_H_

#include <string>

namespace tev {

// Prints the report for `code` on the console, waits for a key when a person
// is at a terminal, and ends the program with `code` as the exit status.
[[noreturn]] void ReportUntrappedError(int code);

}  // namespace tev

#endif  // TEV_PLATFORM_CONSOLE_UNTRAPPED_ERROR_H_

// The printer-options command's own error codes.
#ifndef TEV_COMMAND_ERROR_CODES_H_
#define TEV_COMMAND_ERROR_CODES_H_

namespace tev {

inline constexpr int kErrorDosTooOld = 100;
inline constexpr int kErrorNoSwitches = 102;  // has a message; never raised
inline constexpr int kErrorIllegalPort = 103;
inline constexpr int kErrorIllegalCpi = 104;
inline constexpr int kErrorIllegalPaperSource = 105;

}  // namespace tev

#endif  // TEV_COMMAND_ERROR_CODES_H_

// The messages of the error codes the library's file routines raise, for
// the tools' reports on standard error.
#ifndef TEV_EXAMPLES_SUPPORT_ERROR_TEXT_H_
#define TEV_EXAMPLES_SUPPORT_ERROR_TEXT_H_

#include <string_view>

namespace tev {

// "File not found" for 53 and so on; "Unknown error" for a code without a
// message.
std::string_view ErrorText(int code);

}  // namespace tev

#endif  // TEV_EXAMPLES_SUPPORT_ERROR_TEXT_H_

// The untrapped-error report. (First cut: no key wait yet.)
#include "platform/untrapped_error.h"

#include "platform/console.h"
#include "platform/program_end.h"

namespace tev {

std::string UntrappedErrorMessage(int code) {
  switch (code) {
    case 24:
      return "Device timeout";
    case 25:
      return "Device fault";
    case 27:
      return "Out of paper";
    case 57:
      return "Device I/O error";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    default:
      return "Error " + std::to_string(code);
  }
}

void ReportUntrappedError(int code) {
  try {
    Console().Write("\r\n" + UntrappedErrorMessage(code) +
                    " in module TEV      at address 0000:0000\r\n");
  } catch (...) {
  }
  throw ProgramEnd{code};
}

}  // namespace tev

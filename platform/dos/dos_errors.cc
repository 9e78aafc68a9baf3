// The last DOS error.
#include "platform/dos/dos_errors.h"

namespace tev::dos {

std::uint16_t& LastDosError() {
  static std::uint16_t code = 0;
  return code;
}

}  // namespace tev::dos

// The program-wide error detail text.
#include "utility/error_detail.h"

namespace tev {

std::string& ErrorDetail() {
  static std::string detail;
  return detail;
}

}  // namespace tev

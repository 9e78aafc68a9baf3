// The one program-wide text that carries the offending item (a token, a
// value, a port name, the DOS version) into the error report.
#ifndef TEV_UTILITY_ERROR_DETAIL_H_
#define TEV_UTILITY_ERROR_DETAIL_H_

#include <string>

namespace tev {

// Written just before an error is raised (and with each accepted port
// name); read only by the error report.
std::string& ErrorDetail();

}  // namespace tev

#endif  // TEV_UTILITY_ERROR_DETAIL_H_

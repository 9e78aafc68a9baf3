// The one error type of the program: a numeric code raised to the trap.
#ifndef TEV_PLATFORM_ERROR_H_
#define TEV_PLATFORM_ERROR_H_

#include <exception>

#include "platform/error_codes.h"

namespace tev {

class Error : public std::exception {
 public:
  explicit Error(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "tev::Error"; }

 private:
  int code_;
};

// Raises `code` to the error trap; control never comes back.
[[noreturn]] void Raise(int code);

}  // namespace tev

#endif  // TEV_PLATFORM_ERROR_H_

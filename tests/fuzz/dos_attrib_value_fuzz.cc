// Parses any bytes as a user.DOSATTRIB value; every value that parses must,
// rewritten with other attribute bits, parse again in the same form with
// those bits, and a binary value with an empty hex string rewritten with
// the bits it had must give its bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos/dos_attrib_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 4) return 0;
  // The first four bytes choose the new bits; the rest is the value.
  const std::uint32_t bits = data[0] | data[1] << 8 | data[2] << 16 |
                             static_cast<std::uint32_t>(data[3]) << 24;
  const std::string raw(reinterpret_cast<const char*>(data) + 4, size - 4);
  const auto value = tev::dos::DosAttribValue::Parse(raw);
  if (!value) return 0;
  const auto again = tev::dos::DosAttribValue::Parse(value->With(bits));
  if (!again || again->version() != value->version() ||
      again->attributes() != bits) {
    std::abort();
  }
  // A binary value with an empty string changes in its field alone.
  if (value->version() != 0 && raw[0] == '\0' &&
      value->With(value->attributes()) != raw) {
    std::abort();
  }
  return 0;
}

// ReadInputLine over INT 21h function 0Ah; WaitForKey over the keyboard.
#include "utility/keyboard_input.h"

#include "platform/ascii.h"
#include "platform/console/keyboard.h"
#include "platform/dos/dos_structures.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"
#include "platform/error.h"

namespace tev {
namespace {

constexpr std::int16_t kMaxInputWidth = 254;

}  // namespace

std::string ReadInputLine(const std::int16_t& width) {
  if (width < 0 || width > kMaxInputWidth) Raise(kErrorIllegalFunctionCall);
  const auto size = static_cast<std::size_t>(width);
  // The header, the characters and the CR that DOS ends them with.
  std::string layout(dos::input_buffer::kTextOffset + size + 1, ' ');
  layout[dos::input_buffer::kMaxOffset] = static_cast<char>(size + 1);
  dos::ScratchBlock buffer(layout);
  dos::RegistersLong r;
  r.ax = 0x0A00;
  r.ds = buffer.pointer().segment;
  r.dx = buffer.pointer().offset;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);

  const std::string bytes = buffer.Load();
  std::size_t count =
      static_cast<unsigned char>(bytes[dos::input_buffer::kCountOffset]);
  if (count > size) count = size;
  return bytes.substr(dos::input_buffer::kTextOffset, count) +
         std::string(size - count, ' ');
}

void WaitForKey(std::string& key, std::int16_t& extended_code) {
  // The wait sleeps in the kernel until a key comes; it never spins.
  const std::string text = WaitKeyboard();
  extended_code = 0;
  if (text[0] == '\0') {
    extended_code = static_cast<unsigned char>(text.back());
  }
  key = std::string(1, UpperAscii(text[0]));
}

}  // namespace tev

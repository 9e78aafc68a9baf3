// ReadInputLine against the scripted fake DOS; WaitForKey on a pipe.
#include "utility/keyboard_input.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/dos/memory.h"
#include "platform/error.h"
#include "tests/support/fake_dos.h"
#include "tests/support/pty_keyboard.h"

namespace tev {
namespace {

using dos::RegistersLong;
using testing::FakeDos;

// A 0Ah answer that checks DOS's buffer layout for `width` and stores
// `typed` as DOS would.
FakeDos::Answer TypedLine(int width, std::string typed) {
  return [=](RegistersLong& r) {
    EXPECT_EQ(r.ax, 0x0A00);
    EXPECT_EQ(r.ds, dos::kLibraryDataSegment);
    const dos::FarPointer buffer{r.ds, r.dx};
    EXPECT_EQ(dos::Memory().Byte(buffer), width + 1);
    EXPECT_EQ(dos::Memory().Load({r.ds, std::uint16_t(r.dx + 1)},
                                 std::size_t(width) + 1),
              std::string(std::size_t(width) + 1, ' '));
    dos::Memory().SetByte({r.ds, std::uint16_t(r.dx + 1)},
                          std::uint8_t(typed.size()));
    dos::Memory().Store({r.ds, std::uint16_t(r.dx + 2)}, typed + '\r');
  };
}

TEST(ReadInputLine, PadsTheTypedTextToWidth) {
  const struct {
    int width;
    std::string typed, expected;
  } cases[] = {
      {5, "AB", "AB   "},
      {0, "", ""},
      {5, "HELLO", "HELLO"},
      {254, "X", "X" + std::string(253, ' ')},
  };
  for (const auto& c : cases) {
    FakeDos fake;
    fake.Expect(0x0A, TypedLine(c.width, c.typed));
    EXPECT_EQ(ReadInputLine(static_cast<std::int16_t>(c.width)), c.expected);
    EXPECT_TRUE(fake.calls()[0].long_form);
  }
}

TEST(ReadInputLine, BufferHasRoomForTheCarriageReturn) {
  // DOS ends the text with a CR, so a line of the full width takes the two
  // header bytes, width characters and the CR; a block taken during the
  // call lies just above the library's buffer.
  for (int width : {0, 5, 254}) {
    FakeDos fake;
    fake.Expect(0x0A, [width](RegistersLong& r) {
      const dos::ScratchBlock above("");
      EXPECT_GE(above.pointer().offset, r.dx + 2 + width + 1) << width;
      TypedLine(width, std::string(std::size_t(width), 'W'))(r);
    });
    EXPECT_EQ(ReadInputLine(static_cast<std::int16_t>(width)),
              std::string(std::size_t(width), 'W'));
  }
}

TEST(ReadInputLine, WidthOutsideZeroTo254RaisesFive) {
  for (std::int16_t width : {-1, 255, 1000, -32768}) {
    FakeDos fake;  // no DOS call may come
    try {
      ReadInputLine(width);
      ADD_FAILURE() << width;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kErrorIllegalFunctionCall);
    }
  }
}

struct KeyCase {
  std::string input;
  std::string key;
  std::int16_t code;
};

TEST(WaitForKey, OrdinaryAndExtendedKeysFromAPipe) {
  const KeyCase cases[] = {
      {"a", "A", 0},
      {"z", "Z", 0},
      {"A", "A", 0},
      {"1", "1", 0},
      {"\xe4", "\xe4", 0},  // only a to z are upper-cased
      {"\r", "\r", 0},
      {"\x1bOP", std::string(1, '\0'), 59},
      {"\x1b[A", std::string(1, '\0'), 0x48},
  };
  for (const KeyCase& c : cases) {
    testing::PipeKeyboard keyboard(c.input);
    std::string key;
    std::int16_t code = -1;
    WaitForKey(key, code);
    EXPECT_EQ(key, c.key) << c.input;
    EXPECT_EQ(code, c.code) << c.input;
  }
}

TEST(WaitForKey, EndOfInputRaises62) {
  testing::PipeKeyboard keyboard("");
  std::string key;
  std::int16_t code = 0;
  try {
    WaitForKey(key, code);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kErrorInputPastEnd);
  }
}

TEST(WaitForKey, WaitsForAKeyThatComesLater) {
  testing::PipeKeyboard keyboard("", /*keep_open=*/true);
  keyboard.WriteLater("q", 150);
  const long long start = MonotonicMs();
  const std::clock_t cpu_start = std::clock();
  std::string key;
  std::int16_t code = -1;
  WaitForKey(key, code);
  const long long waited_ms = MonotonicMs() - start;
  EXPECT_EQ(key, "Q");
  EXPECT_EQ(code, 0);
  EXPECT_GE(waited_ms, 100);
  // The wait slept: far less processor time than time went by.
  const double cpu_ms =
      1000.0 * double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  EXPECT_LT(cpu_ms, 50.0);
}

}  // namespace
}  // namespace tev

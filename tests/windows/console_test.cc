// The Windows host's text and keyboard: names between UTF-16 and the OEM
// code page, and keys from a pipe on standard input (the poll that never
// waits, the wait that ends with error 62 at the end of input).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/console/keyboard.h"
#include "platform/error.h"
#include "platform/windows/win_text.h"

namespace tev {
namespace {

// Checks text conversion with a table of cases, then keyboard reading with a pipe put in the place
// of the process's standard input. The fixture owns both pipe ends: Type writes bytes to one, and
// the keyboard functions, which take no handle, are expected to find the other through the
// standard input handle. That handle is state of the whole process, so each test's SetUp must be
// paired with the TearDown that puts it back.
TEST(WindowsText, NamesGoBetweenUtf16AndTheOemCodePage) {
  struct Case {
    std::wstring wide;
    UINT code_page;
    std::string narrow;
    bool lossless;
  };
  const Case cases[] = {
      {L"CAF\u00c9.TXT", 437, "CAF\x90.TXT", true},
      {L"\u00e4\u00f6\u00fc", 437, "\x84\x94\x81", true},
      {L"\u00e9T\u00c9", 850, "\x82T\x90", true},
      {L"\u4e2d.TXT", 437, "?.TXT", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a Narrow that never sets the flag fails
    // the check.
    bool lossless = !c.lossless;
    EXPECT_EQ(win::Narrow(c.wide, c.code_page, &lossless), c.narrow);
    EXPECT_EQ(lossless, c.lossless);
    // A lossy name has no way back: the '?' in "?.TXT" no longer tells that it was U+4E2D.
    if (c.lossless) {
      EXPECT_EQ(win::Widen(c.narrow, c.code_page), c.wide);
    }
  }
}

class PipeKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    reader_ = win::UniqueHandle(read_end);
    writer_ = win::UniqueHandle(write_end);
    SetStdHandle(STD_INPUT_HANDLE, reader_.get());
    DiscardKeyboardInput();
  }
  void TearDown() override {
    // The fixture's members are destroyed after TearDown, so the saved handle goes back while
    // reader_ still holds the pipe.
    SetStdHandle(STD_INPUT_HANDLE, saved_);
    DiscardKeyboardInput();
  }
  void Type(std::string_view bytes) {
    DWORD written = 0;
    WriteFile(writer_.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
  }

  HANDLE saved_ = nullptr;
  win::UniqueHandle reader_;
  win::UniqueHandle writer_;
};

TEST_F(PipeKeyboardTest, PollGivesNothingUntilAKeyIsThere) {
  EXPECT_FALSE(KeyboardIsTerminal());
  EXPECT_EQ(PollKeyboard(), "");
  Type("ab");
  EXPECT_EQ(PollKeyboard(), "a");
  EXPECT_EQ(WaitKeyboard(), "b");
}

TEST_F(PipeKeyboardTest, WaitAtTheEndOfInputRaisesInputPastEnd) {
  Type("x");
  // Giving up the only write end is what makes the end of input; the byte already in the pipe is
  // still delivered first, and only the second wait meets the end.
  writer_.Reset();
  EXPECT_EQ(WaitKeyboard(), "x");
  try {
    WaitKeyboard();
    ADD_FAILURE() << "no error at the end of input";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), kErrorInputPastEnd);
  }
}

TEST_F(PipeKeyboardTest, BytesAreReadAsTheyComeAndPeekLeavesThem) {
  Type("\r\n");
  EXPECT_EQ(PeekInputByte(), '\r');
  EXPECT_EQ(NextInputByte(), '\r');
  EXPECT_EQ(NextInputByte(), '\n');
}

}  // namespace
}  // namespace tev

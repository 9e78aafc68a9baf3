// Text from a printer as it reaches the terminal.
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tev {
namespace {

TEST(TerminalText, ControlCharactersAreShownAsQuestionMarks) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "Ready to print.", "Ready to print."},
      {"C0 and DEL", "a\x1b[2Jb\r\nc\x7f", "a?[2Jb??c?"},
      {"C1 as UTF-8",
       "a\xc2\x9b"
       "31mb\xc2\x85",
       "a?31mb?"},
      {"lone C1 bytes",
       "a\x9b"
       "31mb\x8d\x80\x9f",
       "a?31mb???"},
      {"UTF-8 kept", "Caf\xc3\xa9 \xc4\x80 \xe2\x82\xac \xf0\x9f\x96\xa8",
       "Caf\xc3\xa9 \xc4\x80 \xe2\x82\xac \xf0\x9f\x96\xa8"},
      // Continuation bytes 80 to 9F inside a valid sequence are no C1.
      {"continuation bytes",
       "\xe2\x80\x9c"
       "a\xe2\x80\x9d",
       "\xe2\x80\x9c"
       "a\xe2\x80\x9d"},
      // Latin-1 text: no valid UTF-8, but no control either.
      {"8-bit text", "Caf\xe9 \xa0\xff", "Caf\xe9 \xa0\xff"},
      // A lead byte whose sequence breaks off: its C1 follower is lone.
      {"broken sequence",
       "\xe2\x80\x9b"
       "x\xe2\x9b",
       "\xe2\x80\x9b"
       "x\xe2?"},
      {"surrogate", "\xed\xa0\x80", "\xed\xa0?"},
      // The bounds: U+009F is the last C1 control, U+00A0 a character;
      // U+10FFFF is the last code point, and what would be U+110000 is no
      // UTF-8, so its continuation bytes stand alone.
      {"last C1 as UTF-8",
       "a\xc2\x9f"
       "b\xc2\xa0",
       "a?b\xc2\xa0"},
      {"last code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"past the last code point", "\xf4\x90\x80\x80", "\xf4???"},
      {"overlong form of a C1", "\xc1\x9b", "\xc1?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalText(c.text, 200), c.shown) << c.name;
  }
}

TEST(TerminalText, LongTextIsCutBetweenCharacters) {
  const struct {
    std::string text;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"ab\xc3\xa9"
       "cd",
       3, "ab"},
      {"ab\xc3\xa9"
       "cd",
       4, "ab\xc3\xa9"},
      {"a\xe2\x82\xac", 3, "a"},
      {"a\x1b"
       "bc",
       2, "a?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalText(c.text, c.limit), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace tev

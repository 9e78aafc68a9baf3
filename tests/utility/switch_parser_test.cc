// ParseCommandLine over command tails set for the test.
#include "utility/switch_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/console/command_tail.h"
#include "platform/error.h"
#include "utility/error_detail.h"

namespace tev {
namespace {

using Switches = std::vector<std::pair<std::string, std::string>>;

// Entries carry their slash, and /PORT is also the start of /PORTRAIT, so only a whole-name match
// tells them apart. The number of entries must agree with the 11 in ProgramValidList and
// ParseAsProgram.
constexpr const char* kProgramSwitches[] = {
    "/?",    "/DRAFT", "/LQ",  "/PORTRAIT", "/LANDSCAPE", "/FF",
    "/PORT", "/RESET", "/CPI", "/TEST",     "/FEED"};

// Positions in the list start at 1, hence i + 1. Passing more texts than `capacity` raises the
// subscript error from At.
BoundedList<std::string> ListOf(std::int16_t capacity,
                                const std::vector<std::string>& texts) {
  BoundedList<std::string> list(capacity);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    list.At(static_cast<int>(i + 1)) = texts[i];
  }
  return list;
}

BoundedList<std::string> ProgramValidList() {
  return ListOf(11, {std::begin(kProgramSwitches), std::end(kProgramSwitches)});
}

// What one parse left behind. The switches are copied with their padding trimmed, so tests can
// compare them with plain strings.
struct Outcome {
  int code = 0;  // 0 when nothing was raised
  std::string detail;
  Switches switches;
  std::int16_t param_count = 0;
  std::int16_t keyword_count = 0;
};

// Parses `tail` with the arguments the printer-options command passes.
Outcome ParseAsProgram(const std::string& tail) {
  SetCommandTail(tail);
  // The marker shows whether the parser wrote a detail: it must survive a successful parse and a
  // subscript error.
  ErrorDetail() = "(before)";
  const std::int16_t ValidCount = 11;
  BoundedList<std::string> ValidSwitches = ProgramValidList();
  // A count of 0 going in accepts that kind of token, and -1 refuses it. Here switches are
  // accepted, while parameters and keywords are not, so any bare word is an error.
  std::int16_t SwitchCount = 0;
  BoundedList<SwitchEntry> SwitchList(11);
  std::int16_t ParamCount = -1;
  BoundedList<std::string> ParamList(1);
  std::int16_t KeywordCount = -1;
  BoundedList<std::string> KeywordList(1);
  Outcome outcome;
  try {
    ParseCommandLine(ValidCount, ValidSwitches, SwitchCount, SwitchList,
                     ParamCount, ParamList, KeywordCount, KeywordList, "");
  } catch (const Error& e) {
    outcome.code = e.code();
  }
  outcome.detail = ErrorDetail();
  // The parse may have raised, so the count is also held to the list's capacity; At would
  // otherwise raise here, outside the try block.
  for (int i = 1; i <= SwitchCount && i <= 11; ++i) {
    const SwitchEntry& entry = SwitchList.At(i);
    // Both fields have a fixed length whatever was typed, so the padding must be trimmed before
    // comparing.
    EXPECT_EQ(entry.SwitchName.text().size(), kSwitchFieldChars);
    EXPECT_EQ(entry.SwitchValue.text().size(), kSwitchFieldChars);
    outcome.switches.emplace_back(entry.SwitchName.Trimmed(),
                                  entry.SwitchValue.Trimmed());
  }
  outcome.param_count = ParamCount;
  outcome.keyword_count = KeywordCount;
  return outcome;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A name is stored without its slash, and only the first colon splits it from the value:
// /PORT:LPT2:X gives PORT and LPT2:X. A switch with nothing after the colon is accepted with an
// empty value.
TEST(SwitchParser, AcceptsTheProgramsSwitches) {
  struct Case {
    std::string tail;
    Switches expected;
  } cases[] = {
      {"\r", {}},
      {"", {}},
      {"    \r", {}},
      {"/reset /cpi:17\r", {{"RESET", ""}, {"CPI", "17"}}},
      {"/RESET  /TEST\r", {{"RESET", ""}, {"TEST", ""}}},
      // Every run of blanks separates, however many tokens follow it.
      {"/RESET  /TEST /FF\r", {{"RESET", ""}, {"TEST", ""}, {"FF", ""}}},
      {"/RESET  /CPI:17 /FF\r", {{"RESET", ""}, {"CPI", "17"}, {"FF", ""}}},
      {"   /RESET     /TEST   \r", {{"RESET", ""}, {"TEST", ""}}},
      {"/CPI:\r", {{"CPI", ""}}},
      {"/PORT:LPT2:X\r", {{"PORT", "LPT2:X"}}},
      {"/PORT:::\r", {{"PORT", "::"}}},
      {"/FF:NOW\r", {{"FF", "NOW"}}},
      {"/?:HELP\r", {{"?", "HELP"}}},
      // The tail ends at the first CR or NUL.
      {"/RESET\r/BOGUS\r", {{"RESET", ""}}},
      {std::string("/RESET\0/BOGUS\r", 14), {{"RESET", ""}}},
      {"/RESET", {{"RESET", ""}}},
      // Only a to z are upper-cased.
      {"/feed:`{~\xe9z@[\r", {{"FEED", "`{~\xe9Z@["}}},
      {Repeat("/TEST ", 11) + "\r", Switches(11, {"TEST", ""})},
  };
  for (const Case& c : cases) {
    Outcome outcome = ParseAsProgram(c.tail);
    EXPECT_EQ(outcome.code, 0) << c.tail;
    EXPECT_EQ(outcome.switches, c.expected) << c.tail;
    // Both counts went in as -1 and must come back as 0, the number stored.
    EXPECT_EQ(outcome.param_count, 0);
    EXPECT_EQ(outcome.keyword_count, 0);
    EXPECT_EQ(outcome.detail, "(before)");
  }
}

// The detail shows a colon only when a value follows, so "/BOGUS:" is reported as "/BOGUS". Only
// blanks separate tokens: a tab stays inside "/RESET\t/TEST" and by itself counts as a bare word.
TEST(SwitchParser, RefusesWithTheOffendingText) {
  struct Case {
    std::string tail;
    std::string detail;
  } cases[] = {
      {"/\r", "/"},
      {"/BOGUS:\r", "/BOGUS"},
      {"/BOGUS:A:B\r", "/BOGUS:A:B"},
      {"/:X\r", "/:X"},
      {"/PORTR\r", "/PORTR"},
      {"/RES\r", "/RES"},
      {"/RESET/TEST\r", "/RESET/TEST"},
      {"//RESET\r", "//RESET"},
      {"/RESET\t/TEST\r", "/RESET\t/TEST"},
      {"hello\r", "HELLO"},
      // Bare words are refused in the first pass, names in the second.
      {"/BOGUS HELLO\r", "HELLO"},
      {"/RESET /BOGUS /WORSE\r", "/BOGUS"},
      {"/reset /Bogus:Value:more\r", "/BOGUS:VALUE:MORE"},
      {"/RESET  /TEST  junk\r", "JUNK"},
      {"/ff  \t\r", "\t"},
  };
  for (const Case& c : cases) {
    Outcome outcome = ParseAsProgram(c.tail);
    EXPECT_EQ(outcome.code, kErrorUnknownSwitch) << c.tail;
    EXPECT_EQ(outcome.detail, c.detail) << c.tail;
  }
}

// Switches are stored before their names are checked, so the twelfth overruns the 11 places first.
// That is why twelve /BOGUS give the subscript error and not the unknown-switch one, and the
// detail stays untouched.
TEST(SwitchParser, TwelfthSwitchRaisesSubscriptErrorBeforeValidation) {
  for (const char* each : {"/TEST ", "/BOGUS ", "/? "}) {
    Outcome outcome = ParseAsProgram(Repeat(each, 12) + "\r");
    EXPECT_EQ(outcome.code, kErrorSubscriptOutOfRange) << each;
    EXPECT_EQ(outcome.detail, "(before)");
  }
  Outcome outcome = ParseAsProgram(Repeat("/CPI:1:2:3 ", 40) + "\r");
  EXPECT_EQ(outcome.code, kErrorSubscriptOutOfRange);
}

TEST(SwitchParser, FieldsKeepTheirFirst127Characters) {
  const std::string long_name(300, 'A');
  Outcome outcome = ParseAsProgram("/" + long_name + ":X\r");
  EXPECT_EQ(outcome.code, kErrorUnknownSwitch);
  // The name and the value are cut separately: 300 letters shrink to 127, yet ":X" still follows.
  EXPECT_EQ(outcome.detail, "/" + std::string(127, 'A') + ":X");

  for (std::size_t length : {126u, 127u, 128u, 5000u}) {
    outcome = ParseAsProgram("/CPI:" + std::string(length, '7') + "\r");
    // Stops the test here on failure, because the next line needs a first switch to exist.
    ASSERT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.switches[0].second,
              std::string(std::min<std::size_t>(length, 127), '7'));
  }
  // No prefix match: a valid name with more after it is refused.
  outcome = ParseAsProgram("/RESET" + std::string(200, 'X') + "\r");
  EXPECT_EQ(outcome.code, kErrorUnknownSwitch);
}

// Tries all 256 byte values, first as a value and then as a name, so that any special treatment of
// a character shows up.
TEST(SwitchParser, EveryByteValueInTheTail) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const char upper = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : c;
    // As a value character.
    Outcome outcome = ParseAsProgram(std::string("/FF:") + c + "\r");
    ASSERT_EQ(outcome.code, 0) << b;
    // CR and NUL end the tail and a blank ends the token, so in all three cases the value is
    // empty. A colon is not among them, since the second colon in "/FF::" belongs to the value.
    const bool ends = b == '\r' || b == '\0' || b == ' ';
    EXPECT_EQ(outcome.switches,
              Switches({{"FF", ends ? "" : std::string(1, upper)}}))
        << b;
    // As a name character.
    outcome = ParseAsProgram(std::string("/") + c + "\r");
    // "/?" is the only valid switch with a one-character name.
    if (upper == '?') {
      EXPECT_EQ(outcome.code, 0) << b;
    } else {
      EXPECT_EQ(outcome.code, kErrorUnknownSwitch) << b;
      // A colon leaves both name and value empty, so it reports a lone slash, just as the three
      // ending characters do.
      EXPECT_EQ(outcome.detail,
                ends || c == ':' ? std::string("/") : std::string("/") + upper)
          << b;
    }
  }
}

TEST(SwitchParser, LongLinesOfBlanksAndTokens) {
  // 64 * 1024 is 65536, one more than a 16-bit count can hold, so a position kept in 16 bits would
  // wrap on these lines.
  Outcome outcome = ParseAsProgram(std::string(64 * 1024, ' ') + "/FF" +
                                   std::string(64 * 1024, ' ') + "\r");
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.switches, Switches({{"FF", ""}}));
  outcome = ParseAsProgram("/PORT:" + std::string(64 * 1024, ':') + "\r");
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.switches[0].second, std::string(127, ':'));
  // The first of the 10000 words is refused at once, so the detail names a single word.
  outcome = ParseAsProgram(Repeat("word ", 10000) + "\r");
  EXPECT_EQ(outcome.code, kErrorUnknownSwitch);
  EXPECT_EQ(outcome.detail, "WORD");
}

// A caller that accepts keywords and parameters.
struct GeneralCall {
  std::int16_t ValidCount = 4;
  // Switches and keywords share one list and differ only in the leading slash.
  BoundedList<std::string> ValidList = ListOf(4, {"/A", "ON", "OFF", "/B"});
  std::int16_t SwitchCount = 0;
  BoundedList<SwitchEntry> SwitchList{4};
  std::int16_t ParamCount = 0;
  BoundedList<std::string> ParamList{2};
  std::int16_t KeywordCount = 0;
  BoundedList<std::string> KeywordList{4};
  std::string Prefix;

  // The code raised, or 0.
  int Parse(const std::string& tail) {
    // Unlike ParseAsProgram, this leaves ErrorDetail alone, so it may still hold the text of an
    // earlier refusal.
    SetCommandTail(tail);
    try {
      ParseCommandLine(ValidCount, ValidList, SwitchCount, SwitchList,
                       ParamCount, ParamList, KeywordCount, KeywordList,
                       Prefix);
    } catch (const Error& e) {
      return e.code();
    }
    return 0;
  }
};

// The first pass parks all bare words in KeywordList: X, ON, Y, OFF. Later the keywords move to
// the front and the rest go to ParamList, so ON overwrites X and OFF overwrites ON, leaving ON,
// OFF, Y, OFF with a count of 2.
TEST(SwitchParser, SortsBareWordsIntoKeywordsAndParameters) {
  GeneralCall call;
  ASSERT_EQ(call.Parse("x on /a y off\r"), 0);
  EXPECT_EQ(call.SwitchCount, 1);
  EXPECT_EQ(call.KeywordCount, 2);
  EXPECT_EQ(call.KeywordList.At(1), "ON");
  EXPECT_EQ(call.KeywordList.At(2), "OFF");
  // Nothing clears the words the first pass parked after the keywords.
  EXPECT_EQ(call.KeywordList.At(3), "Y");
  EXPECT_EQ(call.KeywordList.At(4), "OFF");
  EXPECT_EQ(call.ParamCount, 2);
  EXPECT_EQ(call.ParamList.At(1), "X");
  EXPECT_EQ(call.ParamList.At(2), "Y");
}

TEST(SwitchParser, ListCapacitiesRaiseSubscriptError) {
  GeneralCall keywords;
  // Only two of the four words are keywords, but all four are parked in this list first, so three
  // places are too few.
  keywords.KeywordList = BoundedList<std::string>(3);
  EXPECT_EQ(keywords.Parse("X ON Y OFF\r"), kErrorSubscriptOutOfRange);

  GeneralCall params;
  // With keywords refused, words go straight to ParamList, which has two places: P1 and P2 fit and
  // P3 raises.
  params.KeywordCount = -1;
  EXPECT_EQ(params.Parse("P1 P2\r"), 0);
  EXPECT_EQ(params.ParamCount, 2);
  EXPECT_EQ(params.KeywordCount, 0);
  // The first call returned 0 here, which would send the words through KeywordList instead.
  params.KeywordCount = -1;
  EXPECT_EQ(params.Parse("P1 P2 P3\r"), kErrorSubscriptOutOfRange);

  GeneralCall third_pass;
  // X and Y fit among the four keyword places, so the error comes only when Y is moved to the
  // single parameter place.
  third_pass.ParamList = BoundedList<std::string>(1);
  EXPECT_EQ(third_pass.Parse("X Y\r"), kErrorSubscriptOutOfRange);

  // A ValidCount beyond the list is read past its end only when no earlier
  // entry matched.
  GeneralCall beyond;
  // /B matches at position 4 and the search stops there. /C matches nothing, goes on to position 5
  // and raises the subscript error instead of the unknown-switch one.
  beyond.ValidCount = 5;
  EXPECT_EQ(beyond.Parse("/B\r"), 0);
  EXPECT_EQ(beyond.Parse("/C\r"), kErrorSubscriptOutOfRange);
}

TEST(SwitchParser, RefusedKindsAndTheirOrder) {
  GeneralCall no_switches;
  // With switches refused, even a well-formed one raises, and the detail is the token in upper
  // case.
  no_switches.SwitchCount = -1;
  ErrorDetail().clear();
  EXPECT_EQ(no_switches.Parse("on /port:lpt2\r"), kErrorUnknownSwitch);
  EXPECT_EQ(ErrorDetail(), "/PORT:LPT2");

  // Keywords accepted: an unknown switch anywhere comes before an
  // unmatched bare word.
  GeneralCall no_params;
  // ZZ comes first in the tail, but bare words are matched only after all switch names have been
  // checked, so /BOGUS is reported.
  no_params.ParamCount = -1;
  EXPECT_EQ(no_params.Parse("zz /bogus\r"), kErrorUnknownSwitch);
  EXPECT_EQ(ErrorDetail(), "/BOGUS");
  // Set again so that this call also refuses parameters, whatever the failed one left in the
  // count.
  no_params.ParamCount = -1;
  EXPECT_EQ(no_params.Parse("on zz off\r"), kErrorUnknownSwitch);
  EXPECT_EQ(ErrorDetail(), "ZZ");
}

TEST(SwitchParser, CountsComeBackAsNumbersStored) {
  GeneralCall call;
  call.ParamCount = -1;
  call.KeywordCount = -1;
  // Repeated switches are not merged: /A is stored twice and counts twice.
  ASSERT_EQ(call.Parse("/A /B /A\r"), 0);
  EXPECT_EQ(call.SwitchCount, 3);
  EXPECT_EQ(call.ParamCount, 0);
  EXPECT_EQ(call.KeywordCount, 0);
  // A second call with the same counts overwrites from position 1.
  ASSERT_EQ(call.Parse("/b\r"), 0);
  EXPECT_EQ(call.SwitchCount, 1);
  EXPECT_EQ(call.SwitchList.At(1).SwitchName.Trimmed(), "B");
  // Only position 1 was rewritten. Positions 2 and 3 are left from the first call, so a caller
  // must not read past the returned count.
  EXPECT_EQ(call.SwitchList.At(2).SwitchName.Trimmed(), "B");
  EXPECT_EQ(call.SwitchList.At(3).SwitchName.Trimmed(), "A");
}

TEST(SwitchParser, PrefixGoesInFrontOfTheTailUnchanged) {
  GeneralCall call;
  call.KeywordCount = -1;
  call.Prefix = "pre";
  // The tail loses its leading blanks before the prefix is joined on, so "pre" and "FIX" become
  // one word. Only the tail is upper-cased.
  ASSERT_EQ(call.Parse("  fix /a\r"), 0);
  EXPECT_EQ(call.ParamCount, 1);
  EXPECT_EQ(call.ParamList.At(1), "preFIX");
  EXPECT_EQ(call.SwitchCount, 1);

  GeneralCall switches;
  // The blanks in this prefix make /A a token of its own, which lands ahead of the typed switch.
  switches.Prefix = " /A ";
  ASSERT_EQ(switches.Parse("/b\r"), 0);
  EXPECT_EQ(switches.SwitchCount, 2);
  EXPECT_EQ(switches.SwitchList.At(1).SwitchName.Trimmed(), "A");

  GeneralCall lower;
  // The prefix keeps its case and names are compared exactly, so "/a" does not match the valid
  // "/A".
  lower.Prefix = "/a";
  EXPECT_EQ(lower.Parse("\r"), kErrorUnknownSwitch);
  EXPECT_EQ(ErrorDetail(), "/a");
}

TEST(BoundedList, PositionsOutsideOneToCapacityRaise) {
  BoundedList<std::string> list(3);
  list.At(1) = "one";
  list.At(3) = "three";
  EXPECT_EQ(list.At(3), "three");
  // 0 and 4 lie just outside a list of three, and -1 and 32767 check that neither a negative nor a
  // very large position gets through.
  for (int position : {0, -1, 4, 32767}) {
    try {
      list.At(position);
      ADD_FAILURE() << position;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kErrorSubscriptOutOfRange);
    }
  }
}

}  // namespace
}  // namespace tev

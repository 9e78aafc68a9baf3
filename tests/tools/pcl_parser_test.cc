// The PCL decoder behind pcldump: tev's own command lines on every channel,
// the escape grammar, data, and input that ends or breaks mid-escape.
#include "tools/support/pcl_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tev {
namespace {

using namespace std::string_literals;

// Every item is non-empty and they cover the input in order.
void ExpectCoversInput(std::string_view input,
                       const std::vector<PclItem>& items) {
  // `next` is where the previous item ended. Comparing it with each offset finds gaps and
  // overlaps, and the check after the loop finds bytes lost at the end. Empty input passes with no
  // items at all.
  std::size_t next = 0;
  for (const PclItem& item : items) {
    EXPECT_EQ(item.offset, next);
    EXPECT_GT(item.length, 0u);
    next = item.offset + item.length;
  }
  EXPECT_EQ(next, input.size());
}

// Coverage is checked on each call, so a test that compares nothing but meanings still fails when
// an offset or a length is wrong.
std::vector<std::string> Meanings(std::string_view input) {
  std::vector<PclItem> items = ParsePcl(input);
  ExpectCoversInput(input, items);
  std::vector<std::string> meanings;
  for (const PclItem& item : items) meanings.push_back(item.meaning);
  return meanings;
}

const std::string kCr = "CR - carriage return";
const std::string kLf = "LF - line feed";
const std::string kBs = "BS - backspace";

// The table holds the same twelve commands three times, once per kind of port, and the blocks
// differ just in their line ends. The pitch and quality commands add a backspace and a further CR:
// pitch 10 ends in BS CR CR LF on LPT1, BS CR LF CR LF on LPT1: to LPT3:, and BS CR CR on a COM
// port.
TEST(PclParser, DecodesEveryLineTevSendsOnEveryChannel) {
  struct Case {
    std::string command;
    std::string bytes;
    std::vector<std::string> meanings;
  };
  const std::string reset = "ESC E - printer reset";
  const std::string portrait = "ESC &l0O - portrait";
  const std::string landscape = "ESC &l1O - landscape";
  const std::string pitch10 = "ESC (s10H - pitch 10 cpi";
  // tev's 17 cpi command carries the number 16 in its bytes, and the decoder reports what the
  // bytes say.
  const std::string pitch16 = "ESC (s16H - pitch 16 cpi";
  const std::string pitch20 = "ESC (s20H - pitch 20 cpi";
  const std::string draft = "ESC (s1Q - draft";
  const std::string lq = "ESC (s2Q - letter quality";
  const std::string tray = "ESC &l1H - tray feed";
  const std::string envelope = "ESC &l3H - envelope feed";
  const std::string ff = "FF - form feed";
  const std::string test = "ESC z - self test";
  // The characters after ESC are written in hex because a C++ hex escape takes in all hex digits
  // that follow: "\x1bE" would be read as one oversized character. Elsewhere in these tests the
  // literal is split after "\x1b" for the same reason.
  const Case cases[] = {
      // The default port "LPT1".
      {"reset", "\x1b\x45\r\n", {reset, kCr, kLf}},
      {"portrait", "\x1b\x26\x6c\x30\x4f\r\n", {portrait, kCr, kLf}},
      {"landscape", "\x1b\x26\x6c\x31\x4f\r\n", {landscape, kCr, kLf}},
      {"pitch 10",
       "\x1b\x28\x73\x31\x30\x48\b\r\r\n",
       {pitch10, kBs, kCr, kCr, kLf}},
      {"pitch 17",
       "\x1b\x28\x73\x31\x36\x48\b\r\r\n",
       {pitch16, kBs, kCr, kCr, kLf}},
      {"pitch 20",
       "\x1b\x28\x73\x32\x30\x48\b\r\r\n",
       {pitch20, kBs, kCr, kCr, kLf}},
      {"draft", "\x1b\x28\x73\x31\x51\b\r\r\n", {draft, kBs, kCr, kCr, kLf}},
      {"lq", "\x1b\x28\x73\x32\x51\b\r\r\n", {lq, kBs, kCr, kCr, kLf}},
      {"tray", "\x1b\x26\x6c\x31\x48\r\n", {tray, kCr, kLf}},
      {"envelope", "\x1b\x26\x6c\x33\x48\r\n", {envelope, kCr, kLf}},
      {"form feed", "\x0c\r\n", {ff, kCr, kLf}},
      {"self test", "\x1b\x7a\r\n", {test, kCr, kLf}},
      // LPT1: to LPT3:, where every CR gains an LF.
      {"LPTn: reset", "\x1b\x45\r\n", {reset, kCr, kLf}},
      {"LPTn: portrait", "\x1b\x26\x6c\x30\x4f\r\n", {portrait, kCr, kLf}},
      {"LPTn: landscape", "\x1b\x26\x6c\x31\x4f\r\n", {landscape, kCr, kLf}},
      {"LPTn: pitch 10",
       "\x1b\x28\x73\x31\x30\x48\b\r\n\r\n",
       {pitch10, kBs, kCr, kLf, kCr, kLf}},
      {"LPTn: pitch 17",
       "\x1b\x28\x73\x31\x36\x48\b\r\n\r\n",
       {pitch16, kBs, kCr, kLf, kCr, kLf}},
      {"LPTn: pitch 20",
       "\x1b\x28\x73\x32\x30\x48\b\r\n\r\n",
       {pitch20, kBs, kCr, kLf, kCr, kLf}},
      {"LPTn: draft",
       "\x1b\x28\x73\x31\x51\b\r\n\r\n",
       {draft, kBs, kCr, kLf, kCr, kLf}},
      {"LPTn: lq",
       "\x1b\x28\x73\x32\x51\b\r\n\r\n",
       {lq, kBs, kCr, kLf, kCr, kLf}},
      {"LPTn: tray", "\x1b\x26\x6c\x31\x48\r\n", {tray, kCr, kLf}},
      {"LPTn: envelope", "\x1b\x26\x6c\x33\x48\r\n", {envelope, kCr, kLf}},
      {"LPTn: form feed", "\x0c\r\n", {ff, kCr, kLf}},
      {"LPTn: self test", "\x1b\x7a\r\n", {test, kCr, kLf}},
      // COM ports: CR alone ends a line.
      {"COM reset", "\x1b\x45\r", {reset, kCr}},
      {"COM portrait", "\x1b\x26\x6c\x30\x4f\r", {portrait, kCr}},
      {"COM landscape", "\x1b\x26\x6c\x31\x4f\r", {landscape, kCr}},
      {"COM pitch 10",
       "\x1b\x28\x73\x31\x30\x48\b\r\r",
       {pitch10, kBs, kCr, kCr}},
      {"COM pitch 17",
       "\x1b\x28\x73\x31\x36\x48\b\r\r",
       {pitch16, kBs, kCr, kCr}},
      {"COM pitch 20",
       "\x1b\x28\x73\x32\x30\x48\b\r\r",
       {pitch20, kBs, kCr, kCr}},
      {"COM draft", "\x1b\x28\x73\x31\x51\b\r\r", {draft, kBs, kCr, kCr}},
      {"COM lq", "\x1b\x28\x73\x32\x51\b\r\r", {lq, kBs, kCr, kCr}},
      {"COM tray", "\x1b\x26\x6c\x31\x48\r", {tray, kCr}},
      {"COM envelope", "\x1b\x26\x6c\x33\x48\r", {envelope, kCr}},
      {"COM form feed", "\x0c\r", {ff, kCr}},
      {"COM self test", "\x1b\x7a\r", {test, kCr}},
  };
  for (const Case& c : cases) {
    // The command's name marks the failing row, since several rows share the same bytes.
    EXPECT_EQ(Meanings(c.bytes), c.meanings) << c.command;
  }
}

TEST(PclParser, DumpsAWholeRunInTheDocumentedFormat) {
  // tev /RESET /LANDSCAPE /CPI:17 /LQ /FEED:ENVELOPE on the default port.
  std::string bytes =
      "\x1b"
      "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n\x1b(s2Q\b\r\r\n\x1b&l3H\r\n";
  // Each line has the offset in eight hex digits, the bytes in a padded column and the meaning.
  // The offsets add up: the reset takes 2 bytes, CR and LF 1 each, landscape 5, CR and LF 1 each,
  // so the pitch command starts at 11, which is 0000000B.
  EXPECT_EQ(DumpPcl(bytes),
            "00000000  1B 45                    ESC E - printer reset\n"
            "00000002  0D                       CR - carriage return\n"
            "00000003  0A                       LF - line feed\n"
            "00000004  1B 26 6C 31 4F           ESC &l1O - landscape\n"
            "00000009  0D                       CR - carriage return\n"
            "0000000A  0A                       LF - line feed\n"
            "0000000B  1B 28 73 31 36 48        ESC (s16H - pitch 16 cpi\n"
            "00000011  08                       BS - backspace\n"
            "00000012  0D                       CR - carriage return\n"
            "00000013  0D                       CR - carriage return\n"
            "00000014  0A                       LF - line feed\n"
            "00000015  1B 28 73 32 51           ESC (s2Q - letter quality\n"
            "0000001A  08                       BS - backspace\n"
            "0000001B  0D                       CR - carriage return\n"
            "0000001C  0D                       CR - carriage return\n"
            "0000001D  0A                       LF - line feed\n"
            "0000001E  1B 26 6C 33 48           ESC &l3H - envelope feed\n"
            "00000023  0D                       CR - carriage return\n"
            "00000024  0A                       LF - line feed\n");
  // Empty input gives no line at all, not even an offset.
  EXPECT_EQ(DumpPcl(""), "");
}

TEST(PclParser, SplitsCombinedEscapesIntoOneLinePerCommand) {
  // A lowercase final letter ends one parameter but keeps the escape open, so "2H" inherits the
  // prefix "&l". Its line holds just its own two bytes, at offset 5, while the meaning spells the
  // command out with the prefix and the letter in upper case.
  EXPECT_EQ(DumpPcl("\x1b&l1o2H"),
            "00000000  1B 26 6C 31 6F           ESC &l1O - landscape\n"
            "00000005  32 48                    ESC &l2H - manual feed\n");
  // Three parameters share one prefix here, and a new ESC replaces it: after "\x1b(s" the
  // parameters 1q and 16H belong to "(s".
  EXPECT_EQ(Meanings("\x1b&l0o26a1H\x1b(s1q16H"),
            (std::vector<std::string>{
                "ESC &l0O - portrait", "ESC &l26A - page size A4",
                "ESC &l1H - tray feed", "ESC (s1Q - draft",
                "ESC (s16H - pitch 16 cpi"}));
  // A parameter with no value counts as 0.
  EXPECT_EQ(
      Meanings("\x1b&loH"),
      (std::vector<std::string>{"ESC &lO - portrait", "ESC &lH - eject page"}));
}

TEST(PclParser, ShowsUnnamedAndSignedCommandsWhole) {
  // Names depend on the numeric value while the command is shown as written, so 01 is landscape
  // just as 1 is. A known letter with an unlisted value gets a general name with the number, and
  // an unknown letter such as Z gets no name. The backquote is the combining form of "@", 0x20
  // below it, so that escape is shown with "@" and counts as unterminated when the input ends
  // there.
  struct Case {
    std::string bytes;
    std::vector<std::string> meanings;
  } cases[] = {
      {"\x1b&l5Z", {"ESC &l5Z"}},
      {"\x1b&l7O", {"ESC &l7O - orientation 7"}},
      {"\x1b&l01O", {"ESC &l01O - landscape"}},
      {"\x1b(s16.67H", {"ESC (s16.67H - pitch 16.67 cpi"}},
      {"\x1b(s1.5Q", {"ESC (s1.5Q - print quality 1.5"}},
      {"\x1b%-12345X", {"ESC %-12345X - universal exit language"}},
      {"\x1b&a-720H", {"ESC &a-720H - move to -720 decipoints across"}},
      {"\x1b(10U", {"ESC (10U - symbol set PC-8"}},
      {"\x1b(19U", {"ESC (19U - symbol set 19U"}},
      {"\x1b*rB", {"ESC *rB - end raster graphics"}},
      {"\x1b*x`", {"ESC *x@ (unterminated)"}},
      {"\x1b"
       "9\x1b=\x1bQ",
       {"ESC 9 - clear horizontal margins", "ESC = - half line feed", "ESC Q"}},
  };
  for (const Case& c : cases) {
    // substr(1) leaves the opening ESC out of the failure message. Each case therefore needs at
    // least one byte, as substr would throw on an empty string.
    EXPECT_EQ(Meanings(c.bytes), c.meanings) << c.bytes.substr(1);
  }
}

TEST(PclParser, ShowsTheBytesThatADataCommandCountsAsData) {
  // The ten counted bytes are ESC E CR LF 00 FF 0C 01 02 03, so the first ESC E is data and the
  // second is a command again. The s suffix applies to the whole joined literal and keeps its zero
  // byte, where a plain C string would end.
  std::string raster =
      "\x1b*b10W\x1b"
      "E\r\n\x00\xff\x0c\x01\x02\x03\x1b"
      "E"s;
  // Data lines hold at most eight bytes, so ten bytes give lines of 8 and 2. The next command
  // follows at 6 + 10 = 16, or 00000010.
  EXPECT_EQ(DumpPcl(raster),
            "00000000  1B 2A 62 31 30 57        ESC *b10W - raster data, 10 "
            "bytes\n"
            "00000006  1B 45 0D 0A 00 FF 0C 01  data\n"
            "0000000E  02 03                    data\n"
            "00000010  1B 45                    ESC E - printer reset\n");
  // The compression parameter takes no data although it stands in the same escape; the count of 3
  // belongs to W alone, which leaves "A" as text. "A" is appended separately because it would
  // otherwise be read as part of the hex escape \x03.
  EXPECT_EQ(Meanings(std::string("\x1b*b2m3W\x01\x02\x03") + "A"),
            (std::vector<std::string>{"ESC *b2M - raster compression 2",
                                      "ESC *b3W - raster data, 3 bytes", "data",
                                      "text \"A\""}));
  // A combining data parameter carries its data before the next pair.
  EXPECT_EQ(
      Meanings("\x1b&p2xABX"),
      (std::vector<std::string>{"ESC &p2X - transparent data, 2 bytes", "data",
                                "ESC &pX - transparent data, 0 "
                                "bytes"}));
  // The singular "byte" follows from the number and not from its spelling, so 01 gets it too.
  EXPECT_EQ(
      Meanings("\x1b*b1W\x01\x1b*b01W\x02"),
      (std::vector<std::string>{"ESC *b1W - raster data, 1 byte", "data",
                                "ESC *b01W - raster data, 1 byte", "data"}));
  // A count of zero or below takes no data. It is reported as 0 bytes, and the AB after -3W is
  // ordinary text.
  EXPECT_EQ(Meanings("\x1b(s0W\x1b)s-3WAB"),
            (std::vector<std::string>{"ESC (s0W - character data, 0 bytes",
                                      "ESC )s-3W - font header, 0 bytes",
                                      "text \"AB\""}));
  // This count is larger than 64 bits can hold, so it is printed from its digits, and the note
  // counts the bytes that were really there.
  EXPECT_EQ(
      Meanings(std::string("\x1b*b99999999999999999999W\x01\x02")),
      (std::vector<std::string>{"ESC *b99999999999999999999W - raster data, "
                                "99999999999999999999 bytes (truncated: 2 "
                                "present)",
                                "data"}));
}

TEST(PclParser, MarksEscapesCutShortAtTheEndOfInput) {
  // Three notes are told apart. "(truncated)" means the input ended before the escape's final
  // letter, and "(unterminated)" that its last parameter was complete but lowercase, with nothing
  // after it. "(truncated: n present)" means that counted data ran short. In "1o2" the landscape
  // parameter is whole, so just the pending "2" is marked.
  struct Case {
    std::string bytes;
    std::vector<std::string> meanings;
  } cases[] = {
      {"\x1b", {"ESC (truncated)"}},
      {"\x1b&", {"ESC & (truncated)"}},
      {"\x1b&l", {"ESC &l (truncated)"}},
      {"\x1b&l1", {"ESC &l1 (truncated)"}},
      {"\x1b(s-1.", {"ESC (s-1. (truncated)"}},
      {"\x1b&l1o2", {"ESC &l1O - landscape", "ESC &l2 (truncated)"}},
      {"\x1b&l1o", {"ESC &l1O - landscape (unterminated)"}},
      {"\x1b*b4W\x01\x02",
       {"ESC *b4W - raster data, 4 bytes (truncated: 2 present)", "data"}},
      {"\x1b*b4W", {"ESC *b4W - raster data, 4 bytes (truncated: 0 present)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Meanings(c.bytes), c.meanings) << c.bytes.substr(1);
  }
  // The text before the cut escape keeps its own line, and the escape's line starts at offset 2.
  EXPECT_EQ(DumpPcl("AB\x1b&l1"),
            "00000000  41 42                    text \"AB\"\n"
            "00000002  1B 26 6C 31              ESC &l1 (truncated)\n");
}

TEST(PclParser, ResumesAfterAnEscapeThatABadByteBreaks) {
  // "(incomplete)" marks an escape stopped by a byte that cannot continue it, as opposed to one
  // stopped by the end of input. That byte is not swallowed but decoded afresh: the CR after "&l1"
  // is still a carriage return, and the second of two ESC bytes opens a new escape.
  struct Case {
    std::string bytes;
    std::vector<std::string> meanings;
  } cases[] = {
      {"\x1b&l1\r", {"ESC &l1 (incomplete)", kCr}},
      {"\x1b\x1b"
       "E",
       {"ESC (incomplete)", "ESC E - printer reset"}},
      {"\x1b\x80", {"ESC (incomplete)", "binary"}},
      {"\x1b \x1b&_",
       {"ESC (incomplete)", "text \" \"", "ESC & (incomplete)", "text \"_\""}},
      {"\x1b&l1o\r", {"ESC &l1O - landscape (unterminated)", kCr}},
      {"\x1b&l1o2\r", {"ESC &l1O - landscape", "ESC &l2 (incomplete)", kCr}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Meanings(c.bytes), c.meanings) << c.bytes.substr(1);
  }
}

TEST(PclParser, ShowsOtherBytesAsTextOrBinaryInLinesOfEight) {
  // The first text line breaks after eight bytes, right behind the backslash; quotes and
  // backslashes are escaped in the output, so it looks longer than it is. Byte 01 has no name here
  // and joins the binary run before it, while 0E has one and gets a line of its own.
  EXPECT_EQ(DumpPcl("Say \"hi\\\" now\x80\x81\xff\x01\x0e!"),
            "00000000  53 61 79 20 22 68 69 5C  text \"Say \\\"hi\\\\\"\n"
            "00000008  22 20 6E 6F 77           text \"\\\" now\"\n"
            "0000000D  80 81 FF 01              binary\n"
            "00000011  0E                       SO - shift out, secondary "
            "font\n"
            "00000012  21                       text \"!\"\n");
  // 0x7F is not shown as text, and nine such bytes pass the eight-byte line by one, hence two
  // items.
  std::string nine(9, '\x7f');
  EXPECT_EQ(Meanings(nine), (std::vector<std::string>{"binary", "binary"}));
  // The length has to be given, because the string starts with a zero byte and would otherwise be
  // empty.
  EXPECT_EQ(Meanings(std::string("\x00\t\x0f", 3)),
            (std::vector<std::string>{"NUL - null", "HT - horizontal tab",
                                      "SI - shift in, primary font"}));
}

TEST(PclParser, LetsALongEscapeWidenItsHexColumn) {
  // An escape is not split the way data is: its 13 bytes stay on one line, and the meaning moves
  // right, still two spaces behind the last byte.
  EXPECT_EQ(DumpPcl("\x1b(s123456789H"),
            "00000000  1B 28 73 31 32 33 34 35 36 37 38 39 48  ESC "
            "(s123456789H - pitch 123456789 cpi\n");
}

TEST(PclParser, ShowsAHugeCountAsWrittenAndTakesTheRestAsData) {
  // The numbers lie around 2^64 = 18446744073709551616. Reduced to 64 bits, 18446744073709539271
  // would be -12345, the universal exit value, and 18446744073709551617 would be 1, landscape;
  // neither name may appear. A count is reported without its leading zeros and fraction, while the
  // command keeps both. In the first case the four bytes after W are data, so ESC E is no reset
  // there.
  struct Case {
    std::string bytes;
    std::vector<std::string> meanings;
  } cases[] = {
      // Beyond any count the decoder can hold: every byte after it is data.
      {"\x1b*b99999999999999999999999999W\x1b"
       "E\r\n",
       {"ESC *b99999999999999999999999999W - raster data, "
        "99999999999999999999999999 bytes (truncated: 4 present)",
        "data"}},
      {"\x1b*b18446744073709551616.9W",
       {"ESC *b18446744073709551616.9W - raster data, 18446744073709551616 "
        "bytes (truncated: 0 present)"}},
      {"\x1b(s0018446744073709551615W\x01",
       {"ESC (s0018446744073709551615W - character data, "
        "18446744073709551615 bytes (truncated: 1 present)",
        "data"}},
      {"\x1b*b002W\x01\x02", {"ESC *b002W - raster data, 2 bytes", "data"}},
      // A value that wraps around to a named one is still not that one.
      {"\x1b%18446744073709539271X", {"ESC %18446744073709539271X"}},
      {"\x1b&l18446744073709551617O",
       {"ESC &l18446744073709551617O - orientation 18446744073709551617"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Meanings(c.bytes), c.meanings) << c.bytes.substr(1);
  }
}

TEST(PclParser, CutsAValueFieldAtItsLimit) {
  // The longest value field is read whole; one character more ends the
  // escape, and the rest of the digits are text.
  std::string longest(PclLimits().max_value, '7');
  std::vector<std::string> whole = Meanings("\x1b&l" + longest + "C");
  // An assertion that stops the test, as whole[0] must not be read from an empty list.
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0],
            "ESC &l" + longest + "C - vertical motion index " + longest);
  // The "1" that no longer fits ends the escape, so the "C" behind it is not a final letter any
  // more but text like the two digits.
  EXPECT_EQ(Meanings("\x1b&l" + longest + "12C"),
            (std::vector<std::string>{"ESC &l" + longest + " (incomplete)",
                                      "text \"12C\""}));
}

// Decodes `input` fed in the given pieces.
std::string DumpInPieces(std::string_view input,
                         const std::vector<std::size_t>& cuts,
                         PclLimits limits) {
  std::string out;
  // The writer hands its text to this function, which holds `out` by reference; `out` is declared
  // first and so outlives the writer.
  PclDumpWriter writer([&out](std::string_view text) {
    out += text;
    return true;
  });
  PclDecoder decoder(writer, limits);
  // The cuts are offsets into the whole input, in rising order and no greater than its size. Cuts
  // of {4, 10} feed bytes 0 to 3, then 4 to 9, then the rest; with no cuts the input goes in as
  // one piece.
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    decoder.Feed(input.substr(from, cut - from));
    from = cut;
  }
  decoder.Feed(input.substr(from));
  // No piece tells the decoder that the input is over, so Finish must follow the last Feed. Flush
  // comes after it, so that text the writer still holds reaches `out` before the return.
  decoder.Finish();
  writer.Flush();
  return out;
}

TEST(PclParser, DumpsTheSameWhereverThePiecesOfTheInputEnd) {
  // Every kind of unit, with data and values that pass the small limits
  // below: those make the decoder refill, wait and stream at every turn.
  std::string input =
      "\x1b"
      "E\r\nSay \"hi\\\" now\x80\x81\xff\x01\x0e!\x1b&l1o2H\x1b&l0o26a1H"
      "\x1b(s16.67H\x1b%-12345X\x1b*b10W\x1b"
      "E\r\n\x00\xff\x0c\x01\x02\x03\x1b*b2m3W\x01\x02\x03"
      "A\x1b&p2xABX\x1b(s0W\x1b)s-3WAB\x1b&p20x0123456789abcdefghij\r"
      "\x1b*b30W0123456789abcdefghij0123456789\x1b(s123456789H\x1b&l1o\r"
      "\x1b&l1o2\r\x1b\x1b\x1b \x1b&_\x1b*x`\x1b*b4W\x01\x02"s;
  // Under these limits a value such as 123456789 is longer than its field of 4 may be, and the
  // data runs of 20 and 30 bytes are longer than 16, so both cut values and streamed data occur.
  const PclLimits small{4, 16};
  for (PclLimits limits : {PclLimits(), small}) {
    // The reference is made under the same limits, because small limits rightly change the dump:
    // notes move and long values break. What may not change it is where a piece ends.
    std::string whole = DumpInPieces(input, {}, limits);
    // Both ends are included: a cut at 0 feeds an empty first piece, and one at input.size() an
    // empty last piece.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
      ASSERT_EQ(DumpInPieces(input, {cut}, limits), whole) << "cut " << cut;
    }
    std::vector<std::size_t> every;
    // Cuts at 1, 2 and so on up to size - 1 feed the input one byte at a time.
    for (std::size_t cut = 1; cut < input.size(); ++cut) every.push_back(cut);
    EXPECT_EQ(DumpInPieces(input, every, limits), whole);
  }
  // Ties the streamed form to DumpPcl, which the other tests check against written-out dumps.
  EXPECT_EQ(DumpInPieces(input, {}, PclLimits()), DumpPcl(input));
}

TEST(PclParser, StreamsDataLongerThanItHoldsWithTheEndNotesOnItsLastLine) {
  const PclLimits small{4, 16};
  // Where a note goes depends on whether the command's line is already out. Ten of 40 bytes are
  // still held when the input ends, so the command carries the note. With 19 bytes the command
  // goes out first, and the note lands on the last data line, the one with the 3 bytes left after
  // 8 + 8. After the 17 bytes of "&p17x", a CR makes that line "(unterminated)", whereas "1X"
  // continues the escape and no such note appears.
  struct Case {
    std::string bytes;
    std::string dump;
  } cases[] = {
      // The data and what follows it fit: the notes go on the command.
      {"\x1b*b40W0123456789",
       "00000000  1B 2A 62 34 30 57        ESC *b40W - raster data, 40 bytes "
       "(truncated: 10 present)\n"
       "00000006  30 31 32 33 34 35 36 37  data\n"
       "0000000E  38 39                    data\n"},
      // More data than the decoder holds: its line goes out first.
      {"\x1b*b40W0123456789abcdefghi",
       "00000000  1B 2A 62 34 30 57        ESC *b40W - raster data, 40 bytes\n"
       "00000006  30 31 32 33 34 35 36 37  data\n"
       "0000000E  38 39 61 62 63 64 65 66  data\n"
       "00000016  67 68 69                 data (truncated: 19 present)\n"},
      {"\x1b&p17x0123456789abcdefg\r",
       "00000000  1B 26 70 31 37 78        ESC &p17X - transparent data, 17 "
       "bytes\n"
       "00000006  30 31 32 33 34 35 36 37  data\n"
       "0000000E  38 39 61 62 63 64 65 66  data\n"
       "00000016  67                       data (unterminated)\n"
       "00000017  0D                       CR - carriage return\n"},
      {"\x1b&p17x0123456789abcdefg1X",
       "00000000  1B 26 70 31 37 78        ESC &p17X - transparent data, 17 "
       "bytes\n"
       "00000006  30 31 32 33 34 35 36 37  data\n"
       "0000000E  38 39 61 62 63 64 65 66  data\n"
       "00000016  67                       data\n"
       "00000017  31 58                    ESC &p1X - transparent data, 1 "
       "byte (truncated: 0 present)\n"},
      // A value longer than the limit ends its escape.
      {"\x1b(s12345H",
       "00000000  1B 28 73 31 32 33 34     ESC (s1234 (incomplete)\n"
       "00000007  35 48                    text \"5H\"\n"},
  };
  for (const Case& c : cases) {
    // No cuts here: the limits alone cause the streaming, even though the whole input arrives in
    // one piece.
    EXPECT_EQ(DumpInPieces(c.bytes, {}, small), c.dump) << c.bytes.substr(1);
  }
}

}  // namespace
}  // namespace tev

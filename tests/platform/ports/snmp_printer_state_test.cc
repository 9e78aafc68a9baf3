// A network printer's reported state judged for a run.
#include "platform/ports/snmp_printer_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tev {
namespace {

using ::testing::ElementsAreArray;

// A printer's SNMP answer is turned into a judgement, into notes for the user and into a line of
// text that can be read back. WithBits builds an idle state from error bits and a device status,
// and JudgePrinterState sorts its conditions into stops and warnings with one error code. The note
// functions then put such findings into words. The encoding is tested on its own, with a state
// filled in by hand.
SnmpPrinterState WithBits(std::string bits, int device_status = 2) {
  SnmpPrinterState state;
  state.printer_status = kPrinterIdle;
  state.device_status = device_status;
  state.error_bits = std::move(bits);
  return state;
}

TEST(SnmpPrinterState, EachConditionStopsOrWarns) {
  // The bits are one or two octets, the string's first byte being the first octet. Values that
  // contain a zero byte are given with their length, since a plain literal would end at that byte.
  const struct {
    std::string bits;
    int device_status;
    int code;
    std::vector<std::string> stops;
    std::vector<std::string> warnings;
  } cases[] = {
      {"", 2, 0, {}, {}},
      {std::string("\x00\x00", 2), 2, 0, {}, {}},
      {"\x40", 2, 27, {"no paper"}, {}},
      {"\x08", 2, 25, {"door open"}, {}},
      {"\x04", 2, 25, {"paper jam"}, {}},
      {"\x10", 2, 25, {"no toner"}, {}},
      {std::string("\x00\x20", 2), 2, 25, {"marker supply missing"}, {}},
      {std::string("\x00\x08", 2), 2, 25, {"output bin full"}, {}},
      {"\x02", 5, 24, {"off line"}, {}},
      {"\x02", 2, 0, {}, {"off line"}},
      {"\x80", 2, 0, {}, {"low paper"}},
      {"\x20", 3, 0, {}, {"low toner"}},
      {"\x01", 3, 0, {}, {"service requested"}},
      {std::string("\x00\x80", 2), 2, 0, {}, {"an input tray missing"}},
      {std::string("\x00\x40", 2), 2, 0, {}, {"output tray missing"}},
      {std::string("\x00\x10", 2), 2, 0, {}, {"output bin nearly full"}},
      {std::string("\x00\x04", 2), 2, 0, {}, {"an input tray empty"}},
      {std::string("\x00\x02", 2), 2, 0, {}, {"maintenance overdue"}},
      // Paper before faults before off line; every stop is named.
      {"\x4e", 5, 27, {"no paper", "door open", "paper jam", "off line"}, {}},
      {"\x0e", 5, 25, {"door open", "paper jam", "off line"}, {}},
      {"\x62", 2, 27, {"no paper"}, {"off line", "low toner"}},
  };
  for (const auto& c : cases) {
    // The code follows the gravest stop, 27 for paper, then 25 for faults, then 24 for off line,
    // and is 0 with warnings alone. For example, 0x62 is 0x40 + 0x20 + 0x02: no paper stops with
    // 27, while low toner and, at device status 2, off line only warn. At status 5 off line is a
    // stop.
    PrinterJudgement judgement =
        JudgePrinterState(WithBits(c.bits, c.device_status));
    // The bits may be unprintable, so a failure shows them in escaped form.
    SCOPED_TRACE(::testing::PrintToString(c.bits));
    EXPECT_EQ(judgement.code, c.code);
    EXPECT_THAT(judgement.stops, ElementsAreArray(c.stops));
    EXPECT_THAT(judgement.warnings, ElementsAreArray(c.warnings));
  }
}

TEST(SnmpPrinterState, BusyWhilePrintingOrWarmingUp) {
  for (int status : {1, 2, 3, 4, 5}) {
    SnmpPrinterState state;
    state.printer_status = status;
    EXPECT_EQ(PrinterBusy(state), status == 4 || status == 5) << status;
  }
}

TEST(SnmpPrinterState, NotesNameTheStatesAndAPlainDescription) {
  // 0x48 is 0x40 + 0x08, which gives two stops to be joined by a comma.
  PrinterJudgement judgement = JudgePrinterState(WithBits("\x48"));
  EXPECT_EQ(PrinterStopNote(judgement, "HP \x1b[2JLaserJet\xc2\x9b"),
            "the printer reports no paper, door open (HP ?[2JLaserJet?)");
  // A description in the printer's own language reads as it was sent.
  EXPECT_EQ(PrinterWarningNote("low toner", "B\xc3\xbcro Drucker"),
            "the printer reports low toner (B\xc3\xbcro Drucker)");
  // An empty description leaves out the parentheses too.
  EXPECT_EQ(PrinterWarningNote("low toner", ""),
            "the printer reports low toner");
}

TEST(SnmpPrinterState, TravelsBetweenHelperAndTevUnchanged) {
  SnmpPrinterState state;
  state.printer_status = 4;
  state.device_status = 5;
  // The zero byte in the middle shows that the bits travel by length, as two hex digits for each
  // byte.
  state.error_bits = std::string("\x40\x00\xff", 3);
  // A tab separates the fields of the line, so one inside the description becomes a space and does
  // not come back.
  state.description = "Office\tprinter";
  state.page_count = 1234;
  const std::string line = EncodePrinterState(state);
  EXPECT_EQ(line, "4\t5\t4000ff\t1234\tOffice printer");
  std::optional<SnmpPrinterState> back = DecodePrinterState(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->printer_status, 4);
  EXPECT_EQ(back->device_status, 5);
  EXPECT_EQ(back->error_bits, state.error_bits);
  EXPECT_EQ(back->description, "Office printer");
  EXPECT_EQ(back->page_count, 1234);
  // Each line breaks one rule: all five fields present, whole numbers, an even count of hex digits
  // and nothing else among the bits, and no page count of -2.
  for (const char* bad :
       {"", "4\t5\t40\t-1", "x\t5\t40\t-1\t", "4\t5\t4\t-1\t", "4\t5\t4g\t-1\t",
        "4\t\t40\t-1\t", "4\t5\t40\t-2\t", "4\t5\t40\tmany\t"}) {
    EXPECT_FALSE(DecodePrinterState(bad)) << bad;
  }
}

}  // namespace
}  // namespace tev

// The printer's own state judged for a run.
#include "platform/ports/snmp_printer_state.h"

#include <charconv>

#include "platform/terminal_text.h"

namespace tev {
namespace {

// The bits of hrPrinterDetectedErrorState: octet, mask, words.
struct ErrorBit {
  std::size_t octet;
  // SNMP numbers these bits from the high end of each octet, so bit 0 is 0x80 and bit 1, no paper,
  // is 0x40.
  unsigned char mask;
  std::string_view words;
};

constexpr ErrorBit kNoPaper = {0, 0x40, "no paper"};
constexpr ErrorBit kOffline = {0, 0x02, "off line"};
// Each of these stops a job with code 25 unless no paper has already set 27. The table's order is
// the order of the words in the note.
constexpr ErrorBit kFaults[] = {
    {0, 0x08, "door open"},       {0, 0x04, "paper jam"},
    {0, 0x10, "no toner"},        {1, 0x20, "marker supply missing"},
    {1, 0x08, "output bin full"},
};
constexpr ErrorBit kWarnings[] = {
    {0, 0x80, "low paper"},           {0, 0x20, "low toner"},
    {0, 0x01, "service requested"},   {1, 0x80, "an input tray missing"},
    {1, 0x40, "output tray missing"}, {1, 0x10, "output bin nearly full"},
    {1, 0x04, "an input tray empty"}, {1, 0x02, "maintenance overdue"},
};

// Agents may send fewer octets than the table knows; a bit beyond the end of the string counts as
// clear.
bool Has(const SnmpPrinterState& state, const ErrorBit& bit) {
  return bit.octet < state.error_bits.size() &&
         (static_cast<unsigned char>(state.error_bits[bit.octet]) & bit.mask) !=
             0;
}

// A printer's text made safe for a terminal and short: controls become
// '?', and UTF-8 (a description in the printer's own language) stays.
std::string Plain(std::string_view text) {
  constexpr std::size_t kLimit = 120;
  return TerminalText(text, kLimit);
}

std::string WithDescription(std::string text, std::string_view description) {
  if (!description.empty()) text += " (" + Plain(description) + ")";
  return text;
}

template <typename Integer = int>
std::optional<Integer> Number(std::string_view text) {
  Integer value = 0;
  auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  // The whole text must be the number: an empty field, trailing characters or a value too large
  // for Integer all give nothing.
  if (error != std::errc() || end != text.end()) return std::nullopt;
  return value;
}

// Takes lower-case digits only, which is what EncodePrinterState writes; -1 marks anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

PrinterJudgement JudgePrinterState(const SnmpPrinterState& state) {
  PrinterJudgement judgement;
  // The checks run from the strongest code to the weakest, and later ones set the code only while
  // it is still 0. An octet of 0x48 holds 0x40 and 0x08, so the code is 27 and the stops are "no
  // paper", "door open".
  if (Has(state, kNoPaper)) {
    judgement.code = 27;
    judgement.stops.emplace_back(kNoPaper.words);
  }
  for (const ErrorBit& bit : kFaults) {
    if (!Has(state, bit)) continue;
    if (judgement.code == 0) judgement.code = 25;
    judgement.stops.emplace_back(bit.words);
  }
  if (Has(state, kOffline)) {
    // The off line bit stops the job only when the device status says down as well; otherwise it
    // is passed on as a warning and the code stays as it was.
    if (state.device_status == kDeviceDown) {
      if (judgement.code == 0) judgement.code = 24;
      judgement.stops.emplace_back(kOffline.words);
    } else {
      judgement.warnings.emplace_back(kOffline.words);
    }
  }
  for (const ErrorBit& bit : kWarnings) {
    if (Has(state, bit)) judgement.warnings.emplace_back(bit.words);
  }
  return judgement;
}

bool PrinterBusy(const SnmpPrinterState& state) {
  return state.printer_status == kPrinterPrinting ||
         state.printer_status == kPrinterWarmup;
}

// Meant for a judgement with at least one stop, since the sentence is built from them: "the
// printer reports no paper, door open (Load tray 2)".
std::string PrinterStopNote(const PrinterJudgement& judgement,
                            std::string_view description) {
  std::string text = "the printer reports ";
  for (std::size_t i = 0; i < judgement.stops.size(); ++i) {
    if (i > 0) text += ", ";
    text += judgement.stops[i];
  }
  return WithDescription(std::move(text), description);
}

std::string PrinterWarningNote(std::string_view warning,
                               std::string_view description) {
  return WithDescription("the printer reports " + std::string(warning),
                         description);
}

// Writes one record of five fields separated by tabs, in the order DecodePrinterState reads them:
// printer status, device status, error bits in hex, page count, description.
std::string EncodePrinterState(const SnmpPrinterState& state) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string bits;
  for (char c : state.error_bits) {
    // A plain char may be signed, and a byte of 0x80 or more would then give a negative index into
    // kHex.
    const auto byte = static_cast<unsigned char>(c);
    bits += kHex[byte >> 4];
    bits += kHex[byte & 0x0f];
  }
  std::string description;
  // Tabs and newlines become blanks so that the description can't add a field or break the
  // record's line.
  for (char c : state.description)
    description += c == '\t' || c == '\n' ? ' ' : c;
  return std::to_string(state.printer_status) + '\t' +
         std::to_string(state.device_status) + '\t' + bits + '\t' +
         std::to_string(state.page_count) + '\t' + description;
}

std::optional<SnmpPrinterState> DecodePrinterState(std::string_view text) {
  std::string_view fields[5];
  // The first four fields must each end in a tab; the rest of the text is the description, which
  // may be empty.
  for (int i = 0; i < 4; ++i) {
    std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields[i] = text.substr(0, tab);
    text.remove_prefix(tab + 1);
  }
  fields[4] = text;
  SnmpPrinterState state;
  std::optional<int> printer_status = Number(fields[0]);
  std::optional<int> device_status = Number(fields[1]);
  std::optional<long> page_count = Number<long>(fields[3]);
  // A page count of -1 is accepted, anything lower is not. The even length matters to the loop
  // below, which reads the hex digits in pairs and would otherwise run past the field.
  if (!printer_status || !device_status || !page_count || *page_count < -1 ||
      fields[2].size() % 2 != 0) {
    return std::nullopt;
  }
  state.page_count = *page_count;
  state.printer_status = *printer_status;
  state.device_status = *device_status;
  for (std::size_t i = 0; i < fields[2].size(); i += 2) {
    int high = HexDigit(fields[2][i]);
    int low = HexDigit(fields[2][i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The reverse of the encoder: "4a" gives 4 * 16 + 10, the byte 0x4a.
    state.error_bits += static_cast<char>(high * 16 + low);
  }
  state.description = std::string(fields[4]);
  return state;
}

}  // namespace tev

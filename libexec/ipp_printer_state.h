// What an IPP printer says about itself, read for tev's answer: its state
// reasons turned into an outcome, its texts made safe for a terminal, and
// the report quoted in the note. No libcups here: the helper reads the
// attributes, this judges them.
#ifndef TEV_LIBEXEC_IPP_PRINTER_STATE_H_
#define TEV_LIBEXEC_IPP_PRINTER_STATE_H_

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tev {

// printer-state: 3 idle, 4 processing, 5 stopped.
inline constexpr int kPrinterStopped = 5;

struct IppPrinterState {
  int state = 0;
  std::vector<std::string> reasons;  // without "none"
  std::string message;
};

// A printer's text made safe for a terminal (TerminalText), and not too
// long.
std::string CleanPrinterText(std::string_view text);

// The outcome word of platform/linux/ports/ipp_port.h for the fault that
// `state` shows, or nothing when it shows none.
std::optional<std::string_view> FaultOf(const IppPrinterState& state);

// `; the printer reports "MESSAGE" (REASONS)`, the reasons without the
// "-report" ones of past events; empty when it said neither.
std::string Report(const IppPrinterState& state);

// What a job's follow-up has seen of the printer: every reason in the
// order first seen, and the message (and state) of the last reading that
// showed a fault, or else of the latest.
class IppPrinterStateHistory {
 public:
  void Add(const IppPrinterState& latest);
  const IppPrinterState& seen() const { return seen_; }

 private:
  IppPrinterState seen_;
  std::unordered_set<std::string> known_;  // the reasons in seen_
  bool fault_message_ = false;
};

// job-state as a word: "pending", "processing", "completed" ...
std::string_view JobStateWord(int state);

}  // namespace tev

#endif  // TEV_LIBEXEC_IPP_PRINTER_STATE_H_

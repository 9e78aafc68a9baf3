// The printer's state reasons judged, and its texts cleaned.
#include "libexec/ipp_printer_state.h"

#include <algorithm>

#include "platform/linux/ports/helper_protocol.h"
#include "platform/terminal_text.h"

namespace tev {
namespace {

constexpr std::size_t kTextLimitBytes = 200;

bool IsPaperReason(std::string_view base) {
  return base == "media-empty" || base == "media-needed";
}

bool IsStopReason(std::string_view base) {
  for (std::string_view stop :
       {"shutdown", "offline", "paused", "moving-to-paused", "stopping",
        "stopped-partly", "timed-out"}) {
    if (base == stop) return true;
  }
  return false;
}

// A supply running low is a warning of what is to come, no fault yet.
bool IsEarlyWarning(std::string_view base) {
  return base.ends_with("-low") || base.ends_with("-almost-full") ||
         base.ends_with("-near-eol");
}

}  // namespace

std::string CleanPrinterText(std::string_view text) {
  return TerminalText(text, kTextLimitBytes);
}

// Errors count, and so do warnings, as some printers (ippeveprinter among
// them) report what their device tells them as warnings; a reason without
// a severity suffix is an error. "-report" reasons tell of the past, and
// supplies running low of the future: neither counts. Out of paper comes
// first, then off line or stopped, then any other fault; a stopped printer
// without such a reason counts as stopped.
std::optional<std::string_view> FaultOf(const IppPrinterState& state) {
  bool paper = false, stopped = false, fault = false;
  for (std::string_view reason : state.reasons) {
    if (reason.ends_with("-report")) continue;
    if (reason.ends_with("-warning")) reason.remove_suffix(8);
    if (reason.ends_with("-error")) reason.remove_suffix(6);
    if (IsPaperReason(reason)) {
      paper = true;
    } else if (IsStopReason(reason)) {
      stopped = true;
    } else if (!IsEarlyWarning(reason)) {
      fault = true;
    }
  }
  if (paper) return kIppOutOfPaper;
  if (stopped) return kIppStopped;
  if (fault) return kIppFault;
  if (state.state == kPrinterStopped) return kIppStopped;
  return std::nullopt;
}

std::string Report(const IppPrinterState& state) {
  // A printer may list thousands: the note names the first few.
  constexpr std::size_t kShownReasons = 10;
  std::string reasons;
  std::size_t listed = 0, more = 0;
  for (const std::string& reason : state.reasons) {
    if (reason.ends_with("-report")) continue;
    if (listed == kShownReasons) {
      ++more;
      continue;
    }
    if (!reasons.empty()) reasons += ", ";
    reasons += reason;
    ++listed;
  }
  if (more > 0) reasons += " and " + std::to_string(more) + " more";
  if (state.message.empty() && reasons.empty()) return {};
  std::string text = "; the printer reports";
  if (!state.message.empty()) text += " \"" + state.message + "\"";
  if (!reasons.empty()) text += " (" + reasons + ")";
  return text;
}

// The printer's reasons are gathered while the job runs: some printers
// turn an error into a report once the job is over.
void IppPrinterStateHistory::Add(const IppPrinterState& latest) {
  for (const std::string& reason : latest.reasons) {
    if (known_.insert(reason).second) seen_.reasons.push_back(reason);
  }
  const bool fault_now = FaultOf(latest).has_value();
  if (fault_now || !fault_message_) {
    seen_.message = latest.message;
    seen_.state = latest.state;
    fault_message_ = fault_now;
  }
}

std::string_view JobStateWord(int state) {
  switch (state) {
    case 3:
      return "pending";
    case 4:
      return "held";
    case 5:
      return "processing";
    case 6:
      return "stopped";
    case 7:
      return "canceled";
    case 8:
      return "aborted";
    case 9:
      return "completed";
    default:
      return "in an unknown state";
  }
}

}  // namespace tev

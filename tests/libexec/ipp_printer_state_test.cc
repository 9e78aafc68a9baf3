// How an IPP printer's state reasons decide a job's outcome and the note,
// without a printer: one reading, then a job's readings in turn.
#include "libexec/ipp_printer_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tev {
namespace {

// Builds printer readings by hand and compares what is derived from them. A single reading goes
// straight to FaultOf and Report. A job's readings go one by one into an IppPrinterStateHistory,
// whose merged result is again a reading and so can be passed to the same two functions. The last
// tests cover the cleaning of printer text and the words for job states, which need no reading.
TEST(IppPrinterState, ReasonsGiveTheOutcomeAndTheReport) {
  // Each state gives its number, its reasons and its message. Outcome and report are judged apart:
  // "toner-low-warning" causes no outcome but is still reported, while "media-jam-report" appears
  // in neither.
  const struct {
    const char* name;
    IppPrinterState state;
    std::string outcome;  // "" for none
    // Empty when there is neither a message nor a reason to show; otherwise it starts with its own
    // "; ".
    std::string report;
  } cases[] = {
      {"idle", {3, {}, "Idle."}, "", "; the printer reports \"Idle.\""},
      {"nothing said", {3, {}, ""}, "", ""},
      {"a warning counts",
       {4, {"media-jam-warning"}, "Jam."},
       "fault",
       "; the printer reports \"Jam.\" (media-jam-warning)"},
      {"an error counts",
       {4, {"cover-open-error"}, ""},
       "fault",
       "; the printer reports (cover-open-error)"},
      {"no suffix is an error",
       {4, {"door-open"}, ""},
       "fault",
       "; the printer reports (door-open)"},
      {"out of paper",
       {4, {"media-empty-error"}, ""},
       "paper",
       "; the printer reports (media-empty-error)"},
      {"media needed",
       {4, {"media-needed-warning"}, ""},
       "paper",
       "; the printer reports (media-needed-warning)"},
      {"paused",
       {4, {"paused"}, ""},
       "stopped",
       "; the printer reports (paused)"},
      {"timed out",
       {4, {"timed-out-error"}, ""},
       "stopped",
       "; the printer reports (timed-out-error)"},
      {"paper before stopped before fault",
       {4, {"media-jam-error", "offline-error", "media-empty-warning"}, "X"},
       "paper",
       "; the printer reports \"X\" (media-jam-error, offline-error, "
       "media-empty-warning)"},
      {"stopped before fault",
       {4, {"media-jam-error", "shutdown"}, ""},
       "stopped",
       "; the printer reports (media-jam-error, shutdown)"},
      {"supplies running low are no fault",
       {3,
        {"toner-low-warning", "media-near-eol", "output-area-almost-full"},
        ""},
       "",
       "; the printer reports (toner-low-warning, media-near-eol, "
       "output-area-almost-full)"},
      {"past events are neither fault nor reported",
       {3, {"media-jam-report", "paused-report"}, "Idle."},
       "",
       "; the printer reports \"Idle.\""},
      {"a stopped printer without a reason",
       {5, {}, "Stopped."},
       "stopped",
       "; the printer reports \"Stopped.\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(FaultOf(c.state).value_or("")), c.outcome);
    EXPECT_EQ(Report(c.state), c.report);
  }
}

// A printer that lists thousands of reasons gets a note of the first ten
// and a count of the rest, and a job's readings of them merge quickly.
TEST(IppPrinterState, ManyReasonsAreCutShort) {
  IppPrinterState state;
  state.state = 4;
  // The reasons are all distinct, so none may be merged away. Searching a plain list for each of
  // them would take hundreds of millions of string comparisons, which would show as a slow test.
  for (int i = 0; i < 40000; ++i) {
    state.reasons.push_back("vendor-" + std::to_string(i) + "-warning");
  }
  IppPrinterStateHistory history;
  history.Add(state);
  // Adding the same reading again must leave the count at 40000, since every reason in it has
  // already been seen.
  history.Add(state);
  EXPECT_EQ(history.seen().reasons.size(), 40000u);
  std::string first_ten;
  for (int i = 0; i < 10; ++i) {
    first_ten +=
        (i > 0 ? ", vendor-" : "vendor-") + std::to_string(i) + "-warning";
  }
  // Ten of the 40000 reasons are named, which leaves 39990 for the count.
  EXPECT_EQ(Report(history.seen()),
            "; the printer reports (" + first_ten + " and 39990 more)");
}

// The readings of one job: every reason seen counts, in the order first
// seen, and the message quoted is that of the last reading with a fault.
TEST(IppPrinterStateHistory, KeepsEveryReasonAndTheMessageOfTheLastFault) {
  // In the third row the jam is seen first and "paused" joins it in the second reading. The idle
  // reading has no fault, so the message stays "Paused.", and the outcome is "stopped" because
  // that ranks before "fault".
  const struct {
    const char* name;
    std::vector<IppPrinterState> readings;
    std::vector<std::string> reasons;
    std::string message;
    std::string outcome;
  } cases[] = {
      {"no fault: the latest message",
       {{3, {}, "Idle."}, {4, {}, "Printing."}},
       {},
       "Printing.",
       ""},
      {"a fault that cleared still counts",
       {{4, {"media-jam-warning"}, "Jam."}, {3, {}, "Idle."}},
       {"media-jam-warning"},
       "Jam.",
       "fault"},
      {"the last fault's message, every reason once",
       {{4, {"media-jam-warning"}, "Jam."},
        {4, {"media-jam-warning", "paused"}, "Paused."},
        {3, {}, "Idle."}},
       {"media-jam-warning", "paused"},
       "Paused.",
       "stopped"},
      {"a fault after a quiet start",
       {{3, {}, "Idle."}, {4, {"media-empty-error"}, "Load paper."}},
       {"media-empty-error"},
       "Load paper.",
       "paper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new history for each row, as reasons pile up and would otherwise leak into the next row.
    IppPrinterStateHistory history;
    for (const IppPrinterState& reading : c.readings) history.Add(reading);
    EXPECT_EQ(history.seen().reasons, c.reasons);
    EXPECT_EQ(history.seen().message, c.message);
    // The outcome comes from all the readings together, not from the last: the second row ends
    // idle and still gives "fault".
    EXPECT_EQ(std::string(FaultOf(history.seen()).value_or("")), c.outcome);
  }
}

TEST(IppPrinterState, TextIsCleanedAndCutBetweenCharacters) {
  // Escape, CR and LF each become one '?', so the length stays the same. The rest of the terminal
  // sequence is printable and is kept as plain text.
  EXPECT_EQ(CleanPrinterText("Jam\x1b[2J\r\n"), "Jam?[2J??");
  // These are 201 bytes, as the last character takes two. A cut at 200 would split it, so both of
  // its bytes go and 199 remain.
  const std::string long_text = std::string(199, 'a') + "\xc3\xa9";
  EXPECT_EQ(CleanPrinterText(long_text), std::string(199, 'a'));
  // 200 bytes are kept whole; the 201st goes.
  EXPECT_EQ(CleanPrinterText(std::string(200, 'b')), std::string(200, 'b'));
  EXPECT_EQ(CleanPrinterText(std::string(201, 'b')), std::string(200, 'b'));
}

TEST(IppPrinterState, JobStatesHaveTheirWords) {
  // The states from 3 to 9 have words of their own; 2 and 10 test the values just outside both
  // ends.
  const struct {
    int state;
    std::string_view word;
  } cases[] = {
      {3, "pending"},
      {4, "held"},
      {5, "processing"},
      {6, "stopped"},
      {7, "canceled"},
      {8, "aborted"},
      {9, "completed"},
      {2, "in an unknown state"},
      {10, "in an unknown state"},
  };
  for (const auto& c : cases) {
    // The state is added to the failure message because these rows have no name to trace.
    EXPECT_EQ(JobStateWord(c.state), c.word) << c.state;
  }
}

}  // namespace
}  // namespace tev

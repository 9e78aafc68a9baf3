// The note a failed host call leaves for standard error: one line naming
// the host object and the system's reason, shown after the error report.
#ifndef TEV_PLATFORM_HOST_NOTE_H_
#define TEV_PLATFORM_HOST_NOTE_H_

#include <string>
#include <string_view>

#include "platform/host.h"

namespace tev {

// The note a host failure leaves: "tev: WHERE: REASON" and "; FIX" when a
// fix is common.
std::string HostFailureNote(std::string_view where, std::string_view reason,
                            std::string_view fix = {});

// Raises `code` after a host call failed, keeping one line for standard
// error that names the host object and the system's reason (and a fix where
// one is common). The error report shows the code alone; the note follows it.
[[noreturn]] void RaiseHostFailure(int code, std::string note);

// The note of the last host failure raised, or empty. Cleared by TakeHostNote.
const std::string& HostNote();
std::string TakeHostNote();

// Writes the note of the last host failure, if there is one, as one line on
// standard error and clears it. Best effort: a standard error that cannot be
// written changes nothing about the run.
inline void WriteHostNote() {
  const std::string note = TakeHostNote();
  if (!note.empty()) WriteErrorLine(note);
}

}  // namespace tev

#endif  // TEV_PLATFORM_HOST_NOTE_H_

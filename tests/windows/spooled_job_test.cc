// Following a spooled job against a scripted fake of the spooler's job
// state (Wine's spooler keeps none): the printer's trouble turned into its
// code, a printed or forgotten job ending the run, a job that never leaves
// the queue ending it after the follow time.
#include <windows.h>
// windows.h first: the spooler header needs its types.
#include <gtest/gtest.h>
#include <winspool.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/windows/ports/win_device.h"

namespace tev::win {
namespace {

class JobControls : public Win32DeviceControls {
 public:
  // The job's status at each query; the last one repeats.
  std::vector<std::optional<DWORD>> statuses;
  int queries = 0;

  bool SetSerialLine(HANDLE, const SerialLine&) override { return false; }
  std::optional<DWORD> ModemStatus(HANDLE) override { return std::nullopt; }
  bool SetModemLine(HANDLE, DWORD) override { return false; }
  std::optional<UCHAR> ParallelStatus(HANDLE) override { return std::nullopt; }
  std::optional<DWORD> JobStatus(HANDLE, DWORD) override {
    const std::size_t at = std::min<std::size_t>(
        static_cast<std::size_t>(queries), statuses.size() - 1);
    ++queries;
    return statuses[at];
  }
};

// The code FollowSpooledJob raises for the statuses, 0 when it returns.
int Follow(const std::vector<std::optional<DWORD>>& statuses,
           int* queries = nullptr) {
  JobControls controls;
  controls.statuses = statuses;
  ScopedWin32DeviceControls installed(controls);
  const PortTimeouts saved = Timeouts();
  Timeouts().job_follow_ms = 200;
  Timeouts().job_poll_ms = 10;
  int code = 0;
  try {
    FollowSpooledJob(nullptr, 7, "printer:Q");
  } catch (const Error& error) {
    code = error.code();
  }
  Timeouts() = saved;
  if (queries != nullptr) *queries = controls.queries;
  return code;
}

TEST(SpooledJob, ThePrintersConditionsBecomeTheirCodes) {
  struct Case {
    std::vector<std::optional<DWORD>> statuses;
    int code;
  };
  const Case cases[] = {
      {{std::nullopt}, 0},
      {{JOB_STATUS_SPOOLING, JOB_STATUS_PRINTING, JOB_STATUS_PRINTED}, 0},
      {{JOB_STATUS_PRINTING, std::nullopt}, 0},
      {{JOB_STATUS_PRINTING, JOB_STATUS_PAPEROUT}, kErrorOutOfPaper},
      {{JOB_STATUS_OFFLINE}, kErrorDeviceTimeout},
      {{JOB_STATUS_ERROR | JOB_STATUS_PRINTING}, kErrorDeviceFault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Follow(c.statuses), c.code) << c.statuses.size();
  }
}

TEST(SpooledJob, AJobThatNeverLeavesTheQueueEndsAfterTheFollowTime) {
  int queries = 0;
  EXPECT_EQ(Follow({JOB_STATUS_SPOOLING}, &queries), kErrorDeviceTimeout);
  EXPECT_GT(queries, 5);
  EXPECT_NE(HostNote().find("still waiting in the queue after 200 ms"),
            std::string::npos)
      << HostNote();
}

}  // namespace
}  // namespace tev::win

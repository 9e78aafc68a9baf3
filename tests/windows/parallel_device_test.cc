// The Windows parallel port against a scripted fake of the driver's
// status, on a pipe that nobody reads, so every write stalls: the status
// read while it stalls ends the run with the printer's condition before
// the stall timeout, and without a status the stall timeout ends it.
#include <windows.h>
// windows.h first: the driver header needs its types.
#include <gtest/gtest.h>
#include <ntddpar.h>

#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/windows/ports/win_device.h"

namespace tev::win {
namespace {

class StatusControls : public Win32DeviceControls {
 public:
  std::optional<UCHAR> status;
  int reads = 0;

  bool SetSerialLine(HANDLE, const SerialLine&) override { return false; }
  std::optional<DWORD> ModemStatus(HANDLE) override { return std::nullopt; }
  bool SetModemLine(HANDLE, DWORD) override { return false; }
  std::optional<UCHAR> ParallelStatus(HANDLE) override {
    ++reads;
    return status;
  }
  std::optional<DWORD> JobStatus(HANDLE, DWORD) override {
    return std::nullopt;
  }
};

class ParallelDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Timeouts();
    Timeouts().stall_ms = 600;
    Timeouts().status_after_ms = 50;
    Timeouts().fault_hold_ms = 100;
    const std::wstring name =
        L"\\\\.\\pipe\\tev-parallel-" + std::to_wstring(GetCurrentProcessId());
    reader_ = UniqueHandle(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 16, 0, nullptr));
    ASSERT_TRUE(reader_);
    UniqueHandle writer(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                    nullptr));
    ASSERT_TRUE(writer);
    port_ = OpenParallelDevice(std::move(writer), PortId::kLpt1, "LPT1:");
  }
  void TearDown() override { Timeouts() = saved_; }
  // The code the stalled write raises and how long it took.
  int StalledWrite(ULONGLONG& took_ms) {
    const std::string job(1 << 20, 'x');
    const ULONGLONG start = GetTickCount64();
    try {
      port_->Write(job);
    } catch (const Error& error) {
      took_ms = GetTickCount64() - start;
      return error.code();
    }
    return 0;
  }

  StatusControls controls_;
  ScopedWin32DeviceControls installed_{controls_};
  UniqueHandle reader_;
  std::unique_ptr<PortDevice> port_;
  PortTimeouts saved_;
};

TEST_F(ParallelDeviceTest, PaperOutHeldWhileStalledRaisesOutOfPaper) {
  controls_.status = PARALLEL_PAPER_EMPTY;
  ULONGLONG took_ms = 0;
  EXPECT_EQ(StalledWrite(took_ms), kErrorOutOfPaper);
  EXPECT_LT(took_ms, 600u);
  EXPECT_GT(controls_.reads, 1);
}

TEST_F(ParallelDeviceTest, OffLineHeldWhileStalledRaisesDeviceTimeout) {
  controls_.status = PARALLEL_OFF_LINE;
  ULONGLONG took_ms = 0;
  EXPECT_EQ(StalledWrite(took_ms), kErrorDeviceTimeout);
  EXPECT_NE(HostNote().find("off line"), std::string::npos) << HostNote();
}

TEST_F(ParallelDeviceTest, NoStatusLeavesTheStallTimeoutToEndIt) {
  controls_.status = std::nullopt;
  ULONGLONG took_ms = 0;
  EXPECT_EQ(StalledWrite(took_ms), kErrorDeviceTimeout);
  EXPECT_GE(took_ms, 550u);
  EXPECT_NE(HostNote().find("no byte taken for 600 ms"), std::string::npos)
      << HostNote();
}

}  // namespace
}  // namespace tev::win

// The Windows serial port against a scripted fake of the driver's
// controls, on a file: the line it asks for, the DSR wait at opening, the
// CTS and DSR wait before each byte, and a port without modem lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/windows/ports/win_device.h"

namespace tev::win {
namespace {

// Runs the serial device on a temporary file while a scripted object answers the modem queries and
// records the line settings and modem functions asked for. The fixture installs that object before
// each test body, shortens the timeouts and puts them back afterwards. A test fills the status
// script first, because opening the port already consumes entries, then opens, writes, and
// compares the file's bytes or the raised code.
class ScriptedControls : public Win32DeviceControls {
 public:
  // The modem status reported at each query; the last one repeats.
  std::vector<std::optional<DWORD>> statuses;
  std::optional<SerialLine> line;
  std::vector<DWORD> functions;

  bool SetSerialLine(HANDLE, const SerialLine& wanted) override {
    line = wanted;
    return true;
  }
  std::optional<DWORD> ModemStatus(HANDLE) override {
    // The script must hold at least one entry, as at() throws on an empty one. With two entries A
    // and B, successive queries give A, B, B and so on.
    const std::optional<DWORD> status = statuses.at(next_);
    if (next_ + 1 < statuses.size()) ++next_;
    return status;
  }
  bool SetModemLine(HANDLE, DWORD function) override {
    functions.push_back(function);
    return true;
  }
  std::optional<UCHAR> ParallelStatus(HANDLE) override { return std::nullopt; }
  std::optional<DWORD> JobStatus(HANDLE, DWORD) override {
    return std::nullopt;
  }

 private:
  std::size_t next_ = 0;
};

class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    wchar_t name[MAX_PATH];
    // The zero makes Windows pick a unique name and create the file, which the OPEN_EXISTING in
    // Open relies on.
    GetTempFileNameW(folder, L"tev", 0, name);
    path_ = name;
    // Saved before the changes below, since the timeouts are shared state that would otherwise
    // carry over into later tests.
    saved_ = Timeouts();
    Timeouts().dsr_open_ms = 100;
    Timeouts().byte_handshake_ms = 50;
  }
  void TearDown() override {
    Timeouts() = saved_;
    DeleteFileW(path_.c_str());
  }
  std::unique_ptr<PortDevice> Open() {
    // Append access puts the bytes at the end of the file, and read sharing lets Written look at
    // it while the port is still open.
    UniqueHandle handle(CreateFileW(path_.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr));
    EXPECT_TRUE(handle);
    return OpenSerialDevice(std::move(handle), PortId::kCom1, "COM1:");
  }
  std::string Written() const {
    std::ifstream in(std::filesystem::path(path_), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Gives 0 when the step raises nothing; an exception other than Error passes through and fails
  // the test.
  static int CodeOf(auto&& step) {
    try {
      step();
    } catch (const Error& error) {
      return error.code();
    }
    return 0;
  }

  ScriptedControls controls_;
  // Declared after controls_, so it is destroyed first and the scripted object outlives its
  // installation.
  ScopedWin32DeviceControls installed_{controls_};
  std::wstring path_;
  PortTimeouts saved_;
};

TEST_F(SerialDeviceTest, AsksFor300Baud7E1WithDtrAndRtsAndWritesOnceDsrAndCts) {
  controls_.statuses = {MS_DSR_ON | MS_CTS_ON};
  std::unique_ptr<PortDevice> port = Open();
  ASSERT_TRUE(controls_.line);
  EXPECT_EQ(controls_.line->baud, DWORD{300});
  EXPECT_EQ(controls_.line->data_bits, 7);
  EXPECT_EQ(controls_.line->parity, EVENPARITY);
  EXPECT_EQ(controls_.line->stop_bits, ONESTOPBIT);
  EXPECT_TRUE(controls_.line->dtr && controls_.line->rts);
  EXPECT_EQ(controls_.functions, (std::vector<DWORD>{SETDTR, SETRTS}));
  port->Write(
      "\x1b"
      "E\r");
  port->Close();
  EXPECT_EQ(Written(),
            "\x1b"
            "E\r");
}

TEST_F(SerialDeviceTest, NoDsrWithinTheOpeningWaitRaisesDeviceTimeout) {
  // The single entry repeats, so DSR stays off for the full 100 ms set in SetUp.
  controls_.statuses = {MS_CTS_ON};
  EXPECT_EQ(CodeOf([&] { Open(); }), kErrorDeviceTimeout);
  EXPECT_NE(HostNote().find("no DSR within 100 ms"), std::string::npos)
      << HostNote();
}

TEST_F(SerialDeviceTest, CtsDroppingBeforeAByteRaisesDeviceTimeoutThere) {
  // The opening's probe and DSR wait, then both lines for the first byte;
  // then CTS drops.
  controls_.statuses = {MS_DSR_ON, MS_DSR_ON, MS_DSR_ON | MS_CTS_ON, MS_DSR_ON};
  std::unique_ptr<PortDevice> port = Open();
  EXPECT_EQ(CodeOf([&] { port->Write("AB"); }), kErrorDeviceTimeout);
  // The third status lets A out; the fourth repeats without CTS, so B times out and never reaches
  // the file.
  EXPECT_EQ(Written(), "A");
}

TEST_F(SerialDeviceTest, APortWithoutModemLinesIsWrittenWithoutWaits) {
  controls_.statuses = {std::nullopt};
  std::unique_ptr<PortDevice> port = Open();
  EXPECT_TRUE(controls_.functions.empty());
  port->Write(
      "\x1b"
      "E\r");
  port->Close();
  EXPECT_EQ(Written(),
            "\x1b"
            "E\r");
}

}  // namespace
}  // namespace tev::win

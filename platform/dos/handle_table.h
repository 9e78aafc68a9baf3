// DOS's handle numbering over a host's open files: the predefined handles
// 0 to 4, the files opened from handle 5 up, the ports behind handles 3
// and 4, and the verify flag. The host supplies only its descriptor type
// and the two calls on it (see HandleTable).
#ifndef TEV_PLATFORM_DOS_HANDLE_TABLE_H_
#define TEV_PLATFORM_DOS_HANDLE_TABLE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/ports/ports.h"

namespace tev::dos {

// The predefined handles: standard input, output and error, the auxiliary
// device (COM1) and the standard printer (the DOS printer device LPT1).
inline constexpr std::uint16_t kStdinHandle = 0;
inline constexpr std::uint16_t kStdoutHandle = 1;
inline constexpr std::uint16_t kStderrHandle = 2;
inline constexpr std::uint16_t kAuxHandle = 3;
inline constexpr std::uint16_t kPrinterHandle = 4;
inline constexpr std::uint16_t kFirstFileHandle = 5;
inline constexpr std::uint16_t kHandleCount = 256;

// DOS errors of a write beyond those every call shares.
inline constexpr std::uint16_t kDosWriteFault = 0x1D;
inline constexpr std::uint16_t kDosDiskFull = 0x27;

// How a write through a handle ended: the DOS error (0 when every byte was
// written) and, for a host failure, the host's error number behind it.
struct WriteOutcome {
  std::uint16_t dos_error = 0;
  int host_errno = 0;
  bool ok() const { return dos_error == 0; }
};

// `Host` names the host's open file: `Host::Descriptor`, the value
// `Host::kNone` for no file, `Host::Standard(handle)` for the descriptors
// of handles 0 to 2, and `Host::Close(descriptor)` for the files the table
// still holds when it goes (or cannot take).
template <typename Host>
class HandleTable {
 public:
  using Descriptor = typename Host::Descriptor;

  HandleTable() {
    files_.fill(Host::kNone);
    for (std::uint16_t h : {kStdinHandle, kStdoutHandle, kStderrHandle}) {
      files_[h] = Host::Standard(h);
    }
  }
  ~HandleTable() {
    for (std::size_t h = kFirstFileHandle; h < files_.size(); ++h) {
      if (files_[h] != Host::kNone) Host::Close(files_[h]);
    }
  }
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // Takes `file` under the lowest free handle from kFirstFileHandle up;
  // when every handle is taken, closes it and answers false.
  bool Adopt(Descriptor file, std::uint16_t& handle) {
    for (std::uint16_t h = kFirstFileHandle; h < kHandleCount; ++h) {
      if (files_[h] == Host::kNone) {
        files_[h] = file;
        handle = h;
        return true;
      }
    }
    Host::Close(file);
    return false;
  }
  // The file behind any handle (the standard ones too), or kNone.
  Descriptor Of(std::uint16_t handle) const {
    return handle < kHandleCount ? files_[handle] : Host::kNone;
  }
  // The file behind a handle the program opened, or kNone.
  Descriptor FileOf(std::uint16_t handle) const {
    return handle >= kFirstFileHandle ? Of(handle) : Host::kNone;
  }
  // Frees a handle the program opened and hands its file over for closing;
  // kNone when the handle holds none.
  Descriptor Release(std::uint16_t handle) {
    if (handle < kFirstFileHandle || handle >= kHandleCount) {
      return Host::kNone;
    }
    return std::exchange(files_[handle], Host::kNone);
  }

  static bool IsPortHandle(std::uint16_t handle) {
    return handle == kAuxHandle || handle == kPrinterHandle;
  }
  // Writes to the port behind handle 3 or 4, opening it on its first
  // write; a port that fails answers a write fault.
  WriteOutcome WritePort(std::uint16_t handle, std::string_view bytes) {
    if (bytes.empty()) return {};
    std::unique_ptr<PortDevice>& device =
        handle == kAuxHandle ? aux_ : printer_;
    try {
      if (device == nullptr) {
        device = Ports().Open(handle == kAuxHandle ? PortId::kCom1
                                                   : PortId::kPrinterDevice);
      }
      device->Write(bytes);
      return {};
    } catch (const Error&) {
      // The layer answers with a DOS error; the port's own note belongs to
      // no report.
      TakeHostNote();
      return {kDosWriteFault, 0};
    }
  }
  // Closes both ports (sending what they queued); the next write opens
  // them again. 0, or the DOS error of a failed close.
  std::uint16_t ClosePorts() {
    std::uint16_t result = 0;
    for (std::unique_ptr<PortDevice>* device : {&aux_, &printer_}) {
      std::unique_ptr<PortDevice> closing = std::move(*device);
      if (closing == nullptr) continue;
      try {
        closing->Close();
      } catch (const Error&) {
        TakeHostNote();
        result = kDosWriteFault;
      }
    }
    return result;
  }

  // The verify flag (off at start): while on, writes to files are flushed.
  bool verify() const { return verify_; }
  void set_verify(bool on) { verify_ = on; }

 private:
  std::array<Descriptor, kHandleCount> files_;
  std::unique_ptr<PortDevice> aux_;
  std::unique_ptr<PortDevice> printer_;
  bool verify_ = false;
};

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_HANDLE_TABLE_H_

// The host layer's DOS handle table: the predefined handles 0 to 4, the
// files the layer opens, writing through a handle, and the verify flag.
#ifndef TEV_PLATFORM_LINUX_DOS_HANDLES_H_
#define TEV_PLATFORM_LINUX_DOS_HANDLES_H_

#include <cstdint>
#include <string_view>

#include "platform/linux/host_layer.h"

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

// DOS errors of a write beyond those of host_dos.h.
inline constexpr std::uint16_t kDosWriteFault = 0x1D;
inline constexpr std::uint16_t kDosDiskFull = 0x27;

// How a write through a handle ended: the DOS error (0 when every byte was
// written) and, for a host failure, the errno behind it.
struct WriteOutcome {
  std::uint16_t dos_error = 0;
  int host_errno = 0;
  bool ok() const { return dos_error == 0; }
};

// Writes every byte of `bytes` through `handle`, or fails: a write that the
// host cuts short is retried, and one that makes no progress is a failure
// (27h when the device is full), never a success with fewer bytes. An
// empty write checks the handle and changes nothing. While the verify flag
// is on, a write to a file returns only after the data reached the device.
// The ports behind handles 3 and 4 are opened on their first write.
WriteOutcome WriteHandle(std::uint16_t handle, std::string_view bytes);

// Takes `fd` (an open host file descriptor) under the lowest free handle
// from kFirstFileHandle up; the table closes it with the handle. Nothing
// (and `fd` closed) when every handle is taken.
bool AdoptFileDescriptor(int fd, std::uint16_t& handle);

// The host descriptor behind a file handle the layer opened, or -1.
int FileDescriptorOf(std::uint16_t handle);

// Closes a file handle; 0, or the errno that close reported.
int CloseHandle(std::uint16_t handle);

// Closes the ports behind handles 3 and 4 (sending what they queued); the
// next write opens them again. 0, or the DOS error of a failed close.
std::uint16_t ClosePortHandles();

// The verify flag (off at start): while on, writes to files are flushed.
bool VerifyWrites();
void SetVerifyWrites(bool on);

// Makes the data written to `fd` reach the device when the verify flag is
// on; 0, or the errno of the flush. Pipes, terminals and other descriptors
// that cannot be flushed count as flushed.
int FlushForVerify(int fd);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_HANDLES_H_

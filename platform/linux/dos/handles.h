// The Linux host's DOS handles: the neutral handle table over POSIX file
// descriptors, writing through a handle, and the flush the verify flag
// asks for.
#ifndef TEV_PLATFORM_LINUX_DOS_HANDLES_H_
#define TEV_PLATFORM_LINUX_DOS_HANDLES_H_

#include <cstdint>
#include <string_view>

#include "platform/dos/handle_table.h"
#include "platform/linux/host_layer.h"

namespace tev::dos {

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

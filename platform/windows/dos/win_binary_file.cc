// Binary file access by file number over Win32 handles: DOS names resolved
// as the DOS services resolve them, blocks read, bytes written whole, and
// the copy's whole blocks moved in large pieces with the source's holes
// (sparse ranges) passed over.

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/binary_file.h"
#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/host_note.h"
#include "platform/windows/dos/win_dos.h"
#include "platform/windows/win_text.h"

namespace tev {
namespace {

// The most one ReadFile or WriteFile is asked to move, 1,048,576 bytes. The cap also keeps each
// size that is cast to DWORD in range, however long the caller's block is.
constexpr std::size_t kCopyPiece = std::size_t{1} << 20;

std::string Note(std::string_view name, DWORD error) {
  return std::string(name) + ": " + win::SystemMessage(error);
}

// Errors not listed, access denied and sharing violations among them, come out as the path/file
// access error.
int CodeOfOpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kErrorFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return kErrorPathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return kErrorBadFileName;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kErrorTooManyFiles;
    default:
      return kErrorPathFileAccess;
  }
}

// Access denied has its own case because OpenBinaryFile may settle for a handle that can only
// read; the first write to such a file fails here, not at the opening.
int CodeOfWriteError(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kErrorDiskFull;
    case ERROR_ACCESS_DENIED:
      return kErrorPathFileAccess;
    default:
      return kErrorDeviceIo;
  }
}

class BinaryFile : public OpenFile {
 public:
  BinaryFile(win::UniqueHandle handle, std::string name)
      : handle_(std::move(handle)), name_(std::move(name)) {}
  void Close() override {
    if (const DWORD error = handle_.Reset(); error != 0) {
      RaiseHostFailure(kErrorDeviceIo, Note(name_, error));
    }
  }
  HANDLE handle() const { return handle_.get(); }
  const std::string& name() const { return name_; }
  // Set by GetBinaryBlock when a read comes up short, and not cleared again while the file is
  // open; CopyWholeBlocks leaves it alone.
  bool at_end = false;

 private:
  win::UniqueHandle handle_;
  std::string name_;
};

// The cast gives null for an open file of another kind as well as for a null from FindFile, so
// both raise the bad file number error.
BinaryFile& Binary(int file_number) {
  auto* file = dynamic_cast<BinaryFile*>(FindFile(file_number));
  if (file == nullptr) Raise(kErrorBadFileNumber);
  return *file;
}

// A move by zero from the current position changes nothing and reports where the file pointer
// stands.
LONGLONG Position(const BinaryFile& file) {
  LARGE_INTEGER zero{}, at{};
  SetFilePointerEx(file.handle(), zero, &at, FILE_CURRENT);
  return at.QuadPart;
}

void Seek(const BinaryFile& file, LONGLONG offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!SetFilePointerEx(file.handle(), to, nullptr, FILE_BEGIN)) {
    RaiseHostFailure(kErrorDeviceIo, Note(file.name(), GetLastError()));
  }
}

void WriteAll(const BinaryFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kCopyPiece));
    if (!WriteFile(file.handle(), bytes.data(), size, &written, nullptr)) {
      const DWORD error = GetLastError();
      RaiseHostFailure(CodeOfWriteError(error), Note(file.name(), error));
    }
    // A write that succeeds but takes nothing counts as a full disk; without this check the loop
    // would never end.
    if (written == 0) {
      RaiseHostFailure(kErrorDiskFull, Note(file.name(), ERROR_DISK_FULL));
    }
    bytes.remove_prefix(written);
  }
}

// The ranges of `file` from `from` to `to` that hold data; the whole range
// where the file system keeps no holes.
std::vector<FILE_ALLOCATED_RANGE_BUFFER> DataRanges(const BinaryFile& file,
                                                    LONGLONG from,
                                                    LONGLONG to) {
  FILE_ALLOCATED_RANGE_BUFFER query{};
  query.FileOffset.QuadPart = from;
  query.Length.QuadPart = to - from;
  // Room for 64 ranges. A file with more makes the call fail, and the fallback below then treats
  // the whole span as data: the copy is still complete, but its holes are read and written like
  // the rest.
  std::vector<FILE_ALLOCATED_RANGE_BUFFER> ranges(64);
  DWORD returned = 0;
  if (!DeviceIoControl(file.handle(), FSCTL_QUERY_ALLOCATED_RANGES, &query,
                       sizeof query, ranges.data(),
                       static_cast<DWORD>(ranges.size() * sizeof ranges[0]),
                       &returned, nullptr)) {
    return {query};
  }
  ranges.resize(returned / sizeof ranges[0]);
  return ranges;
}

}  // namespace

void OpenBinaryFile(std::string_view dos_name, int file_number, BinaryOpen mode,
                    unsigned new_permissions) {
  // Checked before the disk is touched, so a number already in use raises before OPEN_ALWAYS can
  // create a file.
  RequireFreeFileNumber(file_number);
  const std::string name(dos_name);
  const std::optional<std::wstring> path = dos::FullPath(dos_name);
  if (!path) {
    RaiseHostFailure(kErrorPathNotFound, name + ": no such directory or drive");
  }
  const bool create = mode == BinaryOpen::kCreateMissing;
  // Windows has one permission bit of DOS's kind: a new file without any
  // write bit is made read-only.
  const DWORD attributes = (new_permissions & 0222) == 0
                               ? FILE_ATTRIBUTE_READONLY
                               : FILE_ATTRIBUTE_NORMAL;
  win::UniqueHandle handle;
  // Access is asked for from widest to narrowest, and only a denial leads to the next try. With
  // kCreateMissing an existing read-only file is refused twice and then opens for reading;
  // otherwise the one try is for reading, and the 0 after it ends the loop.
  const DWORD tries[] = {create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                         create ? GENERIC_WRITE : 0u,
                         create ? GENERIC_READ : 0u};
  for (const DWORD access : tries) {
    if (access == 0) break;
    handle = win::UniqueHandle(CreateFileW(
        path->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        create ? OPEN_ALWAYS : OPEN_EXISTING, attributes, nullptr));
    if (handle || GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (!handle) {
    // Saved at once, because GetFileAttributesW below may replace the last error. That call is
    // there to tell a directory, whose opening fails too, from other failures.
    const DWORD error = GetLastError();
    const DWORD type = GetFileAttributesW(path->c_str());
    if (type != INVALID_FILE_ATTRIBUTES &&
        (type & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RaiseHostFailure(kErrorPathFileAccess, name + ": is a directory");
    }
    RaiseHostFailure(CodeOfOpenError(error), Note(name, error));
  }
  RegisterFile(file_number,
               std::make_unique<BinaryFile>(std::move(handle), name));
}

unsigned BinaryFilePermissions(int file_number) {
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(Binary(file_number).handle(), &info);
  // The counterpart of new_permissions in OpenBinaryFile: 0444 has no write bit, so passing it on
  // makes a new file read-only. If the query fails, info stays zero and the answer is 0666.
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
}

std::size_t GetBinaryBlock(int file_number, std::span<char> block) {
  BinaryFile& file = Binary(file_number);
  std::size_t got = 0;
  // One ReadFile may return less than asked, as a pipe does, so reading goes on until the block is
  // full or the input ends. A pipe whose writer has closed counts as ended, not as failed.
  while (got < block.size()) {
    DWORD n = 0;
    if (!ReadFile(file.handle(), block.data() + got,
                  static_cast<DWORD>(std::min(block.size() - got, kCopyPiece)),
                  &n, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      RaiseHostFailure(
          error == ERROR_ACCESS_DENIED ? kErrorPathFileAccess : kErrorDeviceIo,
          Note(file.name(), error));
    }
    if (n == 0) break;
    got += n;
  }
  // Only a short block shows the end. A file of 1024 bytes read in blocks of 512 gives two full
  // blocks with at_end still false; the third call returns 0 and sets it.
  if (got < block.size()) file.at_end = true;
  return got;
}

bool BinaryFileAtEnd(int file_number) { return Binary(file_number).at_end; }

void PutBinaryBytes(int file_number, std::string_view bytes) {
  WriteAll(Binary(file_number), bytes);
}

void EndBinaryFileHere(int file_number) {
  BinaryFile& file = Binary(file_number);
  // A pipe or device has no length to set, so it is left as it is. On a disk file this cuts off
  // whatever lies past the current position, or lengthens the file up to it.
  if (GetFileType(file.handle()) != FILE_TYPE_DISK) return;
  if (!SetEndOfFile(file.handle())) {
    RaiseHostFailure(kErrorPathFileAccess, Note(file.name(), GetLastError()));
  }
}

void RequireDistinctFiles(int source_number, int destination_number) {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  // Volume and file index identify the file itself, so two different names for it, such as hard
  // links, are caught. Where either query fails, the files pass as distinct.
  if (GetFileInformationByHandle(Binary(source_number).handle(), &a) &&
      GetFileInformationByHandle(Binary(destination_number).handle(), &b) &&
      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
      a.nFileIndexHigh == b.nFileIndexHigh &&
      a.nFileIndexLow == b.nFileIndexLow) {
    RaiseHostFailure(kErrorPathFileAccess,
                     Binary(destination_number).name() +
                         ": a file cannot be copied onto itself");
  }
}

std::uint64_t CopyWholeBlocks(int source_number, int destination_number,
                              std::size_t block_bytes) {
  BinaryFile& from = Binary(source_number);
  BinaryFile& to = Binary(destination_number);
  LARGE_INTEGER size{};
  // Returning 0 means nothing was moved and neither position changed, so the caller can still read
  // the source block by block.
  if (GetFileType(from.handle()) != FILE_TYPE_DISK ||
      !GetFileSizeEx(from.handle(), &size)) {
    return 0;
  }
  const LONGLONG start = Position(from);
  // Rounds down to whole blocks counted from the current position, not from the file's beginning.
  // With start 100, size 1400 and blocks of 512, 1300 / 512 gives 2, so whole is 1124 and the last
  // 276 bytes are left uncopied. block_bytes must not be 0.
  const LONGLONG whole = start + (size.QuadPart - start) /
                                     static_cast<LONGLONG>(block_bytes) *
                                     static_cast<LONGLONG>(block_bytes);
  if (whole <= start) return 0;
  const bool sparse_target = GetFileType(to.handle()) == FILE_TYPE_DISK;
  const LONGLONG out_start = Position(to);
  const std::vector<FILE_ALLOCATED_RANGE_BUFFER> ranges =
      DataRanges(from, start, size.QuadPart);
  // A source with holes gives a sparse copy, so that the ranges passed over
  // take no room either; a file system without sparse files fills them.
  LONGLONG covered = 0;
  for (const FILE_ALLOCATED_RANGE_BUFFER& range : ranges) {
    covered += range.Length.QuadPart;
  }
  // Both sides measure the span from start to the file's end, the same one given to DataRanges, so
  // a smaller sum means at least one hole. The result of the call below is ignored, since the copy
  // works without it.
  if (sparse_target && covered < size.QuadPart - start) {
    DWORD returned = 0;
    DeviceIoControl(to.handle(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0,
                    &returned, nullptr);
  }
  std::vector<char> buffer(kCopyPiece);
  for (const FILE_ALLOCATED_RANGE_BUFFER& range : ranges) {
    // Ranges are clipped to the whole blocks: one that runs into the partial last block stops at
    // whole, and one that lies entirely beyond it is skipped.
    LONGLONG at = std::max(range.FileOffset.QuadPart, start);
    const LONGLONG end =
        std::min(range.FileOffset.QuadPart + range.Length.QuadPart, whole);
    if (at >= end) continue;
    Seek(from, at);
    // Keeps the distance from the start equal in both files, so the target skips the same hole.
    // With start 0 and out_start 512, data at 65536 goes to 66048.
    if (sparse_target) Seek(to, out_start + (at - start));
    while (at < end) {
      DWORD n = 0;
      const DWORD want =
          static_cast<DWORD>(std::min<LONGLONG>(end - at, kCopyPiece));
      if (!ReadFile(from.handle(), buffer.data(), want, &n, nullptr) ||
          n == 0) {
        RaiseHostFailure(kErrorDeviceIo, Note(from.name(), GetLastError()));
      }
      WriteAll(to, std::string_view(buffer.data(), n));
      at += n;
    }
  }
  // The last range may end before whole, so both positions are set explicitly to just after the
  // copied blocks, where the next read and write carry on. Moving the target's pointer does not
  // lengthen the file; after a trailing hole, a later write or EndBinaryFileHere does that.
  Seek(from, whole);
  if (sparse_target) Seek(to, out_start + (whole - start));
  return static_cast<std::uint64_t>(whole - start);
}

}  // namespace tev

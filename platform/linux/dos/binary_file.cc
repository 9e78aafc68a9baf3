// Binary files under file numbers, over the host layer's handles.
#include "platform/binary_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/host_note.h"
#include "platform/linux/dos/dos_file_info.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/handles.h"
#include "platform/linux/dos/host_dos.h"

namespace tev {
namespace {

// The piece the kernel is asked to move at once, a multiple of any block.
constexpr std::size_t kBulkBytes = std::size_t{1} << 30;
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

std::string Note(const std::string& host_path, int error) {
  // EBADF here means the file could be opened only one way (a read-only
  // file for reading, say); the system's "Bad file descriptor" would blame
  // the program.
  if (error == EBADF) {
    return host_path + ": the file does not allow this access (read-only)";
  }
  return host_path + ": " + std::strerror(error);
}

int CodeOfOpenError(int error, BinaryOpen mode) {
  switch (error) {
    case ENOENT:
      return mode == BinaryOpen::kExisting ? kErrorFileNotFound
                                           : kErrorPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return kErrorPathNotFound;
    case ENAMETOOLONG:
      return kErrorBadFileName;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyFiles;
    case ENXIO:
    case ENODEV:
      return kErrorDeviceUnavailable;
    default:
      return kErrorPathFileAccess;
  }
}

int CodeOfWriteError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    case EBADF:
    case EACCES:
    case EPERM:
      return kErrorPathFileAccess;
    default:
      return kErrorDeviceIo;
  }
}

int CodeOfReadError(int error) {
  return error == EBADF || error == EISDIR ? kErrorPathFileAccess
                                           : kErrorDeviceIo;
}

bool DeniesAccess(int error) {
  return error == EACCES || error == EPERM || error == EROFS ||
         error == ETXTBSY;
}

// The file access's code and note for a DOS name that did not resolve.
// Whether a name on the path is one DOS refuses, whatever the directories
// hold: that, not a missing directory, is then why the path failed.
bool HoldsRefusedName(std::string_view dos_name) {
  if (dos_name.size() >= 2 && dos_name[1] == ':') dos_name.remove_prefix(2);
  while (!dos_name.empty()) {
    const std::size_t end = dos_name.find_first_of("\\/");
    const std::string_view part = dos_name.substr(0, end);
    if (part != "." && part != ".." && dos::DosRefusesName(part)) return true;
    if (end == std::string_view::npos) break;
    dos_name.remove_prefix(end + 1);
  }
  return false;
}

[[noreturn]] void RaiseResolveFailure(std::string_view dos_name,
                                      std::uint16_t dos_error) {
  const std::string name(dos_name);
  if (dos_error == dos::kDosPathNotFound && HoldsRefusedName(dos_name)) {
    RaiseHostFailure(kErrorPathNotFound,
                     name +
                         ": not a DOS name (a second point, or one of "
                         "\" + , : ; < = > [ ] | or a control character)");
  }
  switch (dos_error) {
    case dos::kDosFileNotFound:
      RaiseHostFailure(kErrorFileNotFound, name + ": no such file");
    case dos::kDosAccessDenied:
      RaiseHostFailure(kErrorPathFileAccess,
                       name + ": " + std::strerror(EACCES));
    case dos::kDosTooManyOpenFiles:
      RaiseHostFailure(kErrorTooManyFiles, name + ": " + std::strerror(EMFILE));
    default:
      RaiseHostFailure(kErrorPathNotFound,
                       name + ": no such directory or drive");
  }
}

class BinaryFile : public OpenFile {
 public:
  BinaryFile(std::uint16_t handle, std::string host_path)
      : handle_(handle), host_path_(std::move(host_path)) {}
  ~BinaryFile() override {
    if (open_) dos::CloseHandle(handle_);
  }

  void Close() override {
    open_ = false;
    if (int error = dos::CloseHandle(handle_); error != 0) {
      RaiseHostFailure(kErrorDeviceIo, Note(host_path_, error));
    }
  }

  int fd() const { return dos::FileDescriptorOf(handle_); }
  std::uint16_t handle() const { return handle_; }
  const std::string& host_path() const { return host_path_; }
  bool at_end = false;

 private:
  std::uint16_t handle_;
  std::string host_path_;
  bool open_ = true;
};

// The note for a failure on an open file. A file opened for reading only
// because its file system is mounted read-only says so: the file itself
// would allow the access.
std::string FileNote(const BinaryFile& file, int error) {
  struct statvfs volume;
  if (error == EBADF && fstatvfs(file.fd(), &volume) == 0 &&
      (volume.f_flag & ST_RDONLY) != 0) {
    error = EROFS;
  }
  return Note(file.host_path(), error);
}

BinaryFile& Binary(int file_number) {
  auto* file = dynamic_cast<BinaryFile*>(FindFile(file_number));
  if (file == nullptr) Raise(kErrorBadFileNumber);
  return *file;
}

// Opens the object through its directory's descriptor, so that a file
// deeper than the host's PATH_MAX opens too.
int OpenWithFallbacks(const dos::HostPath& host, BinaryOpen mode,
                      mode_t new_permissions, int& error) {
  const int dir_fd = host.dir_fd();
  const char* name = host.name.c_str();
  int extra = O_CLOEXEC | O_NOCTTY;
  if (mode == BinaryOpen::kExisting) {
    const int fd = openat(dir_fd, name, O_RDONLY | extra);
    error = fd < 0 ? errno : 0;
    return fd;
  }
  extra |= O_CREAT;
  struct stat st;
  const bool exists = fstatat(dir_fd, name, &st, 0) == 0;
  // A name that is not there is made new and only new: a symbolic link
  // planted after this look is not followed to wherever it points.
  if (!exists) extra |= O_EXCL;
  // A pipe is read from or written to, never both: opened for both, it is
  // its own reader, and what is written into it goes when it is closed
  // unless a reader came in time. A destination pipe waits for its reader.
  if (exists && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    const int fd = openat(dir_fd, name, O_WRONLY | extra);
    error = fd < 0 ? errno : 0;
    return fd;
  }
  // DOS opens a read-only file (see DosAttributesOf) for reading only, also
  // for root.
  const bool read_only = exists && S_ISREG(st.st_mode) &&
                         dos::IsDosReadOnly(host.AccessPath(), st);
  for (int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
    if (read_only && access != O_RDONLY) {
      error = EACCES;
      continue;
    }
    const int fd = openat(dir_fd, name, access | extra, new_permissions);
    if (fd >= 0) return fd;
    error = errno;
    if (!DeniesAccess(error) && error != EISDIR) return -1;
  }
  return -1;
}

void WriteAll(BinaryFile& file, std::string_view bytes) {
  const dos::WriteOutcome result = dos::WriteHandle(file.handle(), bytes);
  if (!result.ok()) {
    const int error = result.host_errno != 0 ? result.host_errno : EIO;
    RaiseHostFailure(CodeOfWriteError(error), FileNote(file, error));
  }
}

// Moves `count` bytes with the kernel's copy calls; gives how many moved
// before the calls gave out (the rest is the caller's, by plain reads).
std::uint64_t KernelCopy(BinaryFile& from, BinaryFile& to,
                         std::uint64_t count) {
  std::uint64_t moved = 0;
  bool use_copy_range = true;
  while (moved < count) {
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(count - moved, kBulkBytes));
    ssize_t n;
    if (use_copy_range) {
      n = copy_file_range(from.fd(), nullptr, to.fd(), nullptr, piece, 0);
    } else {
      n = sendfile(to.fd(), from.fd(), nullptr, piece);
    }
    if (n > 0) {
      moved += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) break;  // the source got shorter
    if (errno == EINTR) continue;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO) {
      const int error = errno;
      RaiseHostFailure(CodeOfWriteError(error), Note(to.host_path(), error));
    }
    // Not offered between these two files: try the next way.
    if (use_copy_range) {
      use_copy_range = false;
      continue;
    }
    break;
  }
  return moved;
}

// Moves `count` bytes from the source's position to the destination's, by
// the kernel's copy and then by reads; gives the bytes moved, fewer when
// the source got shorter (then whole blocks only, the rest given back to
// the source's position for the block reader).
std::uint64_t MoveBytes(int source_number, BinaryFile& from, BinaryFile& to,
                        std::uint64_t count, std::size_t block_bytes) {
  std::uint64_t moved = KernelCopy(from, to, count);
  std::vector<char> buffer;
  while (moved < count) {
    if (buffer.empty()) buffer.resize(kBufferBytes);
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(count - moved, buffer.size()));
    const std::size_t got =
        GetBinaryBlock(source_number, {buffer.data(), want});
    if (got < want) {
      const std::size_t keep = got / block_bytes * block_bytes;
      WriteAll(to, {buffer.data(), keep});
      moved += keep;
      from.at_end = false;
      lseek(from.fd(), -static_cast<off_t>(got - keep), SEEK_CUR);
      break;
    }
    WriteAll(to, {buffer.data(), got});
    moved += got;
  }
  return moved;
}

// The next stretch of data in [at, end) of a file: where it starts and
// where the hole after it begins; {end, end} when only a hole is left.
// Where the file system cannot tell, everything is data. Moves the file's
// position.
struct Extent {
  off_t data;
  off_t hole;
};
Extent NextData(int fd, off_t at, off_t end) {
  const off_t data = lseek(fd, at, SEEK_DATA);
  if (data < 0) return errno == ENXIO ? Extent{end, end} : Extent{at, end};
  if (data >= end) return {end, end};
  const off_t hole = lseek(fd, data, SEEK_HOLE);
  return {data, hole < 0 || hole > end ? end : hole};
}

void Seek(BinaryFile& file, off_t offset, int whence) {
  if (lseek(file.fd(), offset, whence) < 0) {
    const int error = errno;
    RaiseHostFailure(kErrorDeviceIo, Note(file.host_path(), error));
  }
}

}  // namespace

void OpenBinaryFile(std::string_view dos_name, int file_number, BinaryOpen mode,
                    unsigned new_permissions) {
  RequireFreeFileNumber(file_number);
  const auto resolved =
      dos::ResolveHostPath(dos_name, mode == BinaryOpen::kCreateMissing
                                         ? dos::FinalComponent::kMayBeNew
                                         : dos::FinalComponent::kMustExist);
  if (!resolved.ok()) {
    RaiseResolveFailure(dos_name, resolved.error());
  }
  const std::string& host_path = resolved->path;
  // A symbolic link to nothing is not written through: the file would
  // appear wherever the link points, which the user never named.
  struct stat link;
  if (mode == BinaryOpen::kCreateMissing &&
      fstatat(resolved->dir_fd(), resolved->name.c_str(), &link,
              AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(link.st_mode) &&
      faccessat(resolved->dir_fd(), resolved->name.c_str(), F_OK, 0) != 0 &&
      errno == ENOENT) {
    RaiseHostFailure(kErrorPathFileAccess,
                     host_path +
                         ": a symbolic link to nothing; not written "
                         "through it");
  }
  int error = 0;
  const int fd = OpenWithFallbacks(
      *resolved, mode, static_cast<mode_t>(new_permissions & 0777), error);
  if (fd < 0) {
    RaiseHostFailure(CodeOfOpenError(error, mode), Note(host_path, error));
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    RaiseHostFailure(kErrorPathFileAccess, Note(host_path, EISDIR));
  }
  std::uint16_t handle = 0;
  if (!dos::AdoptFileDescriptor(fd, handle)) {
    RaiseHostFailure(kErrorTooManyFiles, Note(host_path, EMFILE));
  }
  RegisterFile(file_number, std::make_unique<BinaryFile>(handle, host_path));
}

std::size_t GetBinaryBlock(int file_number, std::span<char> block) {
  BinaryFile& file = Binary(file_number);
  std::size_t got = 0;
  while (got < block.size()) {
    const ssize_t n = read(file.fd(), block.data() + got, block.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      RaiseHostFailure(CodeOfReadError(error), Note(file.host_path(), error));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < block.size()) file.at_end = true;
  return got;
}

bool BinaryFileAtEnd(int file_number) { return Binary(file_number).at_end; }

unsigned BinaryFilePermissions(int file_number) {
  struct stat st;
  if (fstat(Binary(file_number).fd(), &st) != 0) return 0666;
  return st.st_mode & 0777;
}

void PutBinaryBytes(int file_number, std::string_view bytes) {
  WriteAll(Binary(file_number), bytes);
}

void EndBinaryFileHere(int file_number) {
  BinaryFile& file = Binary(file_number);
  struct stat st;
  if (fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const off_t position = lseek(file.fd(), 0, SEEK_CUR);
  // A file already this long is left alone, so a file open for reading only
  // passes when nothing is to be cut.
  if (position < 0 || st.st_size == position) return;
  if (ftruncate(file.fd(), position) != 0) {
    int error = errno;
    // Not open for writing: said as a write to it is.
    if (error == EINVAL &&
        (fcntl(file.fd(), F_GETFL) & O_ACCMODE) == O_RDONLY) {
      error = EBADF;
    }
    RaiseHostFailure(kErrorPathFileAccess, FileNote(file, error));
  }
}

void RequireDistinctFiles(int source_number, int destination_number) {
  BinaryFile& from = Binary(source_number);
  BinaryFile& to = Binary(destination_number);
  struct stat source;
  struct stat destination;
  if (fstat(from.fd(), &source) != 0 || fstat(to.fd(), &destination) != 0 ||
      !S_ISREG(source.st_mode)) {
    return;
  }
  if (source.st_dev == destination.st_dev &&
      source.st_ino == destination.st_ino) {
    RaiseHostFailure(kErrorPathFileAccess,
                     to.host_path() + ": a file cannot be copied onto itself");
  }
}

namespace {

// Where the whole blocks from `position` end in a file of `size` bytes.
off_t WholeBlocksEnd(off_t position, off_t size, std::size_t block_bytes) {
  const auto block = static_cast<off_t>(block_bytes);
  return position + std::max<off_t>(size - position, 0) / block * block;
}

}  // namespace

std::uint64_t CopyWholeBlocks(int source_number, int destination_number,
                              std::size_t block_bytes) {
  BinaryFile& from = Binary(source_number);
  BinaryFile& to = Binary(destination_number);
  struct stat st;
  if (block_bytes == 0 || fstat(from.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return 0;
  }
  const off_t position = lseek(from.fd(), 0, SEEK_CUR);
  if (position < 0 || st.st_size <= position) return 0;
  const off_t end = WholeBlocksEnd(position, st.st_size, block_bytes);
  struct stat destination;
  const bool keep_holes =
      fstat(to.fd(), &destination) == 0 && S_ISREG(destination.st_mode);

  off_t at = position;
  while (at < end) {
    const Extent next =
        keep_holes ? NextData(from.fd(), at, end) : Extent{at, end};
    if (next.data > at) {
      // A hole: both files' positions pass over it, nothing is written.
      Seek(to, next.data - at, SEEK_CUR);
      at = next.data;
    }
    Seek(from, at, SEEK_SET);
    if (at == end) break;
    const std::uint64_t count = static_cast<std::uint64_t>(next.hole - at);
    const std::uint64_t got =
        MoveBytes(source_number, from, to, count, block_bytes);
    at += static_cast<off_t>(got);
    if (got < count) break;  // the source got shorter
  }
  // A hole from the last whole block to the end holds no Ctrl-Z, so the
  // short block that meets the end is copied as it is: passed over too, it
  // stays a hole.
  if (keep_holes && at == end && end < st.st_size) {
    const off_t tail = NextData(from.fd(), end, st.st_size).data == st.st_size
                           ? st.st_size - end
                           : 0;
    Seek(to, tail, SEEK_CUR);
    Seek(from, end + tail, SEEK_SET);
    at = end + tail;
  }
  // A source cut while a hole was passed over: what lies past its new end
  // is not the copy's, only its whole blocks up to there are.
  if (fstat(from.fd(), &st) == 0 && st.st_size < at) {
    const off_t whole_end = WholeBlocksEnd(position, st.st_size, block_bytes);
    Seek(to, whole_end - at, SEEK_CUR);
    Seek(from, whole_end, SEEK_SET);
    at = whole_end;
  }
  if (int error = dos::FlushForVerify(to.fd()); error != 0) {
    RaiseHostFailure(CodeOfWriteError(error), Note(to.host_path(), error));
  }
  return static_cast<std::uint64_t>(at - position);
}

}  // namespace tev

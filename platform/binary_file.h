// Binary file access by file number: files named by DOS names, opened
// through the host layer's handle table, read in blocks and written whole.
#ifndef TEV_PLATFORM_BINARY_FILE_H_
#define TEV_PLATFORM_BINARY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tev {

enum class BinaryOpen {
  // The name must exist: 53 (file not found) when it does not, and nothing
  // is created. Opened for reading only: a file that is only read is never
  // opened for writing, which watchers would take for a change and some
  // devices act on.
  kExisting,
  // A name that does not exist is created as an empty file with the
  // permission bits asked for, as far as the umask allows; an existing file
  // keeps its contents, mode and owner. Opened for reading and writing, or
  // where that is denied for writing only, then for reading only.
  kCreateMissing,
};

// Opens the file that `dos_name` names (drive, '\' or '/', any letter
// case, 8.3 aliases) under `file_number`, as `mode` says; a file it
// creates gets `new_permissions` (0777 bits). Raises 53 (see above), 76
// (path not found, or no such drive), 75 (access denied, a directory), 64
// (bad file name), 67 (too many files), each with a note naming the host
// path, and 52 when the number is taken or out of range, before anything
// is opened or created.
void OpenBinaryFile(std::string_view dos_name, int file_number, BinaryOpen mode,
                    unsigned new_permissions = 0666);

// The permission bits (0777) of the open file, for a copy to take.
unsigned BinaryFilePermissions(int file_number);

// Reads up to block.size() bytes at the file's position and gives how many
// came. Fewer than asked puts the file at its end; a read that fills the
// block does not, even when it stops exactly at the end. Raises 52 when no
// binary file is open under the number, 57 or 75 when the read fails.
std::size_t GetBinaryBlock(int file_number, std::span<char> block);

// True once a read came back short.
bool BinaryFileAtEnd(int file_number);

// Writes every byte at the file's position, or raises: 61 (disk full),
// 75 (the file is not open for writing), 57 (device I/O error).
void PutBinaryBytes(int file_number, std::string_view bytes);

// Makes a regular file end at its position: a longer file is cut there, a
// shorter one (whose position went past its end over a hole) grows to it
// with a hole. Raises 75 when the file cannot be cut.
void EndBinaryFileHere(int file_number);

// Raises 75, with a note that a file cannot be copied onto itself, when the
// two open files are one regular file (the same device and inode, whatever
// the names: letter case, an 8.3 alias, a hard or symbolic link).
void RequireDistinctFiles(int source_number, int destination_number);

// Moves, from the source's position to the destination's, every whole
// block of `block_bytes` that the source holds up to its present length,
// in large pieces (the kernel's copy where it can), and gives the bytes
// moved. Between two regular files the source's holes are not read: the
// destination's position passes over them, so they stay holes (the
// destination then ends there only once EndBinaryFileHere makes it); a
// hole that runs on from the last whole block to the source's end is
// passed over with them, short block and all, since it holds only NULs.
// Moves nothing when the source's length is not known (a pipe, a device).
// Neither file is put at its end. Raises as PutBinaryBytes and
// GetBinaryBlock do.
std::uint64_t CopyWholeBlocks(int source_number, int destination_number,
                              std::size_t block_bytes);

}  // namespace tev

#endif  // TEV_PLATFORM_BINARY_FILE_H_

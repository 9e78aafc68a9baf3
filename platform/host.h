// Everything a host supplies to the rest of the program, in one place: the
// program's start and end, standard error, the clock, the console and the
// keyboard, the tools' byte streams, the ports, binary files and the DOS
// services behind INT 21h. A host is a folder beside platform/linux/ that
// defines each of these; nothing outside a host folder names a host's own
// headers or calls its system directly.
#ifndef TEV_PLATFORM_HOST_H_
#define TEV_PLATFORM_HOST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tev {

class ConsoleOutput;
class PortOpener;
namespace dos {
struct RegistersLong;
}

// ---- Program start and end, and the signal policy

// Opens the null device in place of each of the standard input, output and
// error that is closed, so that no file the program opens later takes its
// place and gets what the program writes to its standard output or error
// (or is read as its input). Called first thing in main.
void OpenMissingStandardFiles();

// Makes a write to a reader that went away (a closed pipe on standard output
// or on a port) fail with an error, which becomes an error code, instead of
// ending the process. Only the first call asks the system.
void IgnoreBrokenPipe();

// Makes a write past the file size limit fail with an error, which becomes
// an error code, instead of ending the process part-way through a line.
// Only the first call asks the system.
void IgnoreFileSizeSignal();

// Ends the process with `status` now, as returning it from main would.
[[noreturn]] void EndProcess(int status);

// ---- Standard error

// Writes `line` and a line end on standard error; on a terminal each of its
// lines as TerminalText shows it (platform/terminal_text.h), to a file or a
// pipe the bytes as they are. Best effort: a standard error that cannot be
// written changes nothing about the run.
void WriteErrorLine(std::string_view line);

// ---- Clock and sleep

// Nanoseconds on the monotonic clock, from an arbitrary start; never goes
// back, and is not moved by changes to the time of day.
long long MonotonicNs();

// The same clock in milliseconds.
inline long long MonotonicMs() { return MonotonicNs() / 1000000; }

// Sleeps `ms` milliseconds; nothing for 0 or less. A signal that is caught
// ends the sleep early, so a waiting loop looks at its clock again.
void SleepMs(long long ms);

// ---- Console

// The real console: standard output, with the clear-and-home sequence when
// it is a terminal. Its writes raise 57 (device I/O error) when they fail.
ConsoleOutput& StandardOutputConsole();

// True when standard output is a terminal.
bool ConsoleIsTerminal();

// ---- Keyboard (standard input)

// The next key, waiting for ever (timeout_ms < 0) or up to timeout_ms,
// without using the processor while it waits; nothing on a timeout or at
// the end of input (then `at_end` is set). A key is one character for an
// ordinary key, or NUL and the PC's scan code for an extended one
// (platform/console/keyboard.h): the host turns its own form of keys (a
// terminal's sequences, a console's key events) into these.
std::optional<std::string> NextKey(int timeout_ms, bool& at_end);

// The next byte of standard input as it comes (no key decoding); nothing at
// the end of input. Shares what was read ahead with the key reader.
std::optional<char> NextInputByte();

// The byte NextInputByte would give next, left in place; nothing at the end
// of input.
std::optional<char> PeekInputByte();

// Forgets what was read ahead (tests that switch standard input).
void DiscardKeyboardInput();

// True when standard input is a terminal (or a console).
bool KeyboardIsTerminal();

// Bytes to the terminal that standard input reads from (echo, the bell);
// lost without a word when it takes none.
void WriteToKeyboardTerminal(std::string_view bytes);

// Throws away the keys typed on the keyboard's terminal that nothing has
// read yet.
void DropTypedAhead();

// The keyboard terminal's mode as the host keeps it, saved and put back.
struct KeyboardModeSave {
  alignas(std::max_align_t) unsigned char bytes[128];
};

// Puts the terminal on standard input in raw mode (no line editing, no
// echo, no signal keys, CR as typed), keeping keys typed ahead, after
// saving the mode it had in `saved`; false (nothing changed) when standard
// input is no terminal. RawKeyboardMode (platform/console/keyboard.h)
// holds it for a scope.
bool EnterRawKeyboardMode(KeyboardModeSave& saved);

// Puts back a mode that EnterRawKeyboardMode saved.
void RestoreKeyboardMode(const KeyboardModeSave& saved);

// ---- Byte streams of the tools

// A tool's input or output: standard input and output, or a file opened by
// its host name. Failures give the system's error number, which
// HostErrorText names.
inline constexpr int kStandardInputStream = 0;
inline constexpr int kStandardOutputStream = 1;
inline constexpr int kStandardErrorStream = 2;

// True when the stream is a terminal.
bool StreamIsTerminal(int stream);

// Opens the host file `host_name` for reading; nothing, with `error` set,
// when it cannot be opened.
std::optional<int> OpenHostStream(const std::string& host_name, int& error);

// Reads up to buffer.size() bytes: how many came, 0 at the end, nothing
// with `error` set when the read failed.
std::optional<std::size_t> ReadHostStream(int stream, std::span<char> buffer,
                                          int& error);

// Writes every byte, or gives false with `error` set.
bool WriteHostStream(int stream, std::string_view bytes, int& error);

// Closes a stream that OpenHostStream opened.
void CloseHostStream(int stream);

// The system's words for an error number ("No such file or directory").
std::string HostErrorText(int error);

// ---- Ports

// The host's table of port devices, which the port channel opens through
// unless a test installed another opener.
PortOpener& HostPortOpener();

// ---- Binary files by file number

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

// ---- DOS services

namespace dos {

// The INT 21h functions that the host performs, each answering in the
// caller's registers as DOS does (platform/dos/dos_errors.h has the codes
// and the helpers). The dispatcher (platform/dos/dos_services.h) calls them
// by the function number in AH and answers 0Ah (over the keyboard above),
// 1Ah, 2Fh, 30h and 59h itself (the transfer area for the find data is
// platform/dos/transfer_area.h).
void HandleSelectDrive(RegistersLong& r);      // 0Eh
void HandleGetCurrentDrive(RegistersLong& r);  // 19h
void HandleDriveAlloc(RegistersLong& r);       // 1Ch
void HandleSetVerify(RegistersLong& r);        // 2Eh
void HandleFreeSpace(RegistersLong& r);        // 36h
void HandleChangeDir(RegistersLong& r);        // 3Bh
void HandleWrite(RegistersLong& r);            // 40h
void HandleFileAttributes(RegistersLong& r);   // 43h (AL 00h get, 01h set)
void HandleGetCurrentDir(RegistersLong& r);    // 47h
void HandleFindFirst(RegistersLong& r);        // 4Eh
void HandleFindNext(RegistersLong& r);         // 4Fh
void HandleGetVerify(RegistersLong& r);        // 54h
void HandleGetPsp(RegistersLong& r);           // 62h

// Lets go of what a get of attributes (4300h) keeps for the set that
// follows it (a host that keeps nothing does nothing); the dispatcher
// calls it before every other function.
void ReleaseAttributeLock();

}  // namespace dos

}  // namespace tev

#endif  // TEV_PLATFORM_HOST_H_

// File numbers: the table of files and ports the program has open.
#ifndef TEV_PLATFORM_FILE_NUMBERS_H_
#define TEV_PLATFORM_FILE_NUMBERS_H_

#include <memory>

namespace tev {

inline constexpr int kMaxFileNumber = 255;

// One open file or port under a file number.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Finishes the file (a serial port sends what is queued); may raise. The
  // entry is gone from the table before Close runs, so a raise in it
  // leaves nothing to close twice.
  virtual void Close() = 0;
};

// Raises 52 (bad file number) unless `number` is in range and free.
// Openers ask before they open anything, so a bad number creates no file
// and holds no device.
void RequireFreeFileNumber(int number);

// Puts `file` under `number` (1 to kMaxFileNumber); raises 52 (bad file
// number) when the number is taken or out of range.
void RegisterFile(int number, std::unique_ptr<OpenFile> file);

// The file under `number`, or nullptr.
OpenFile* FindFile(int number);

// The lowest number not in use; raises 67 (too many files) when none is.
int FreeFileNumber();

// Closes the file under `number`; nothing when none is open.
void CloseFile(int number);

// Closes every open file, lowest number first. When a close raises, the
// remaining files are still closed before the first error is raised again.
void CloseAllFiles();

}  // namespace tev

#endif  // TEV_PLATFORM_FILE_NUMBERS_H_

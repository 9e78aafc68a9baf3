// CopyFileBlocks over the binary file access.
#include "utility/file_copy.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/binary_file.h"
#include "platform/file_numbers.h"

namespace tev {
namespace {

constexpr std::size_t kBlockBytes = 512;
constexpr char kCtrlZ = 0x1A;

// The file numbers a copy holds: closed in the order opened, and on an
// error whatever is still open is closed on the way out.
class OpenedFiles {
 public:
  OpenedFiles() = default;
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;
  ~OpenedFiles() {
    for (int number : numbers_) {
      try {
        CloseFile(number);
      } catch (...) {
        // The error that left the copy is the one reported.
      }
    }
  }

  int Open(const std::string& name, BinaryOpen mode,
           unsigned new_permissions = 0666) {
    const int number = FreeFileNumber();
    OpenBinaryFile(name, number, mode, new_permissions);
    numbers_.push_back(number);
    return number;
  }

  void CloseAll() {
    while (!numbers_.empty()) {
      const int number = numbers_.front();
      numbers_.erase(numbers_.begin());
      CloseFile(number);
    }
  }

 private:
  std::vector<int> numbers_;
};

}  // namespace

void CopyFileBlocks(const std::string& source_name,
                    const std::string& destination_name) {
  OpenedFiles files;
  const int source = files.Open(source_name, BinaryOpen::kExisting);
  // A new destination is no more open to others than its source.
  const int destination =
      files.Open(destination_name, BinaryOpen::kCreateMissing,
                 BinaryFilePermissions(source));
  // Writing a file onto itself would cut it at its first Ctrl-Z, or at
  // best rewrite it unchanged: refused before a byte moves.
  RequireDistinctFiles(source, destination);
  // An existing destination is cut at once, so that a copy that does not
  // finish leaves it visibly short, never new bytes followed by old ones.
  EndBinaryFileHere(destination);

  // Blocks read whole are copied unchanged, so every whole block the
  // source holds can go in large pieces; the block loop then sees only the
  // block that meets the end.
  CopyWholeBlocks(source, destination, kBlockBytes);

  std::array<char, kBlockBytes> block;
  while (!BinaryFileAtEnd(source)) {
    std::size_t length = GetBinaryBlock(source, block);
    if (BinaryFileAtEnd(source)) {
      const auto end = block.begin() + static_cast<std::ptrdiff_t>(length);
      const auto ctrl_z = std::find(block.begin(), end, kCtrlZ);
      if (ctrl_z != end) {
        length = static_cast<std::size_t>(ctrl_z - block.begin()) + 1;
      }
    }
    if (length > 0) PutBinaryBytes(destination, {block.data(), length});
  }
  EndBinaryFileHere(destination);
  files.CloseAll();
}

}  // namespace tev

// doscopy SOURCE DEST: copies a file with CopyFileBlocks, in 512-byte
// blocks up to the Ctrl-Z end mark. Exit 0, or the raised error code with
// its message on standard error.
#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/standard_files.h"
#include "platform/terminal_text.h"
#include "tools/support/tool_messages.h"
#include "utility/file_copy.h"

namespace {
constexpr tev::tools::ToolHelp kHelp = {
    "doscopy", "doscopy SOURCE DEST",
    "Copies SOURCE to DEST in 512-byte blocks; the last block ends after its\n"
    "first Ctrl-Z, the end mark of a DOS text file.\n",
    "  SOURCE     the DOS path of the file to copy\n"
    "  DEST       the DOS path of the copy, made or cut to nothing first\n"};
}  // namespace

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  if (const auto status = tev::tools::AnswerOrRefuse(kHelp, argc, argv, 2, 2)) {
    return *status;
  }
  try {
    tev::CopyFileBlocks(argv[1], argv[2]);
  } catch (const tev::Error& e) {
    const std::string_view message = tev::SystemErrorMessage(e.code());
    std::fprintf(stderr, "doscopy: error %d: %.*s\n", e.code(),
                 static_cast<int>(message.size()), message.data());
    const std::string note = tev::TakeHostNote();
    // The note names the files: shown safely on a terminal.
    if (!note.empty()) {
      std::fprintf(
          stderr, "doscopy: %s\n",
          tev::TextForDescriptor(tev::kStandardErrorStream, note).c_str());
    }
    return e.code();
  }
  return 0;
}

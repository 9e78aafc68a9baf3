// pcldump: prints what a file of printer bytes says, one line per command:
// offset, bytes in hex, meaning. Reads standard input when no file or "-"
// is named. The input is decoded as it is read and the lines go out as
// they are made, so that memory stays the same for a job of any size.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/standard_files.h"
#include "tools/support/pcl_parser.h"
#include "tools/support/tool_messages.h"

namespace {

constexpr std::size_t kReadBuffer = std::size_t{1} << 17;

constexpr tev::tools::ToolHelp kHelp = {
    "pcldump", "pcldump [FILE]",
    "Shows what a file of PCL printer bytes says, one line per command: its\n"
    "offset, its bytes in hex and its meaning.\n",
    "  FILE       the bytes to decode (default, or -: standard input)\n"};

bool WriteAll(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int OutputFailure(int error) {
  std::fprintf(stderr, "pcldump: standard output: %s\n", std::strerror(error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  if (const auto status = tev::tools::AnswerHelpOrVersion(kHelp, argc, argv)) {
    return *status;
  }
  if (argc > 2) return tev::tools::Usage(kHelp);
  if (argc == 2 && tev::tools::LooksLikeOption(argv[1])) {
    return tev::tools::UnknownOption(kHelp, argv[1]);
  }
  std::string name = argc == 2 ? argv[1] : "-";
  bool from_input = name == "-";
  int fd = STDIN_FILENO;
  if (!from_input) {
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "pcldump: %s: %s\n", name.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  const char* shown = from_input ? "standard input" : name.c_str();

  tev::PclDumpWriter writer(WriteAll);
  try {
    tev::PclDecoder decoder(writer);
    std::unique_ptr<char[]> buffer(new char[kReadBuffer]);
    while (true) {
      ssize_t n = read(fd, buffer.get(), kReadBuffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // The lines of the bytes read so far go out before the message.
        int error = errno;
        writer.Flush();
        std::fprintf(stderr, "pcldump: %s: %s\n", shown, std::strerror(error));
        return 1;
      }
      if (n == 0) break;
      decoder.Feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
      if (writer.failed()) return OutputFailure(writer.error());
    }
    if (!from_input) close(fd);
    decoder.Finish();
  } catch (const std::bad_alloc&) {
    // A failure like any other: the lines made so far, then the message.
    writer.Flush();
    std::fprintf(stderr, "pcldump: %s: out of memory\n", shown);
    return 1;
  }
  if (!writer.Flush()) return OutputFailure(writer.error());
  return 0;
}

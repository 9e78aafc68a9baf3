// pcldump: prints what a file of printer bytes says, one line per command:
// offset, bytes in hex, meaning. Reads standard input when no file or "-"
// is named. The input is decoded as it is read and the lines go out as
// they are made, so that memory stays the same for a job of any size.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "tools/support/pcl_parser.h"
#include "tools/support/tool_messages.h"

namespace {

constexpr std::size_t kReadBuffer = std::size_t{1} << 17;

constexpr tev::tools::ToolHelp kHelp = {
    "pcldump", "pcldump [FILE]",
    "Shows what a file of PCL printer bytes says, one line per command: its\n"
    "offset, its bytes in hex and its meaning.\n",
    "  FILE       the bytes to decode (default, or -: standard input)\n"};

// The writer's output; a failure leaves its error number in errno, where the
// writer looks for it.
bool WriteAll(std::string_view text) {
  int error = 0;
  if (tev::WriteHostStream(tev::kStandardOutputStream, text, error)) {
    return true;
  }
  errno = error;
  return false;
}

int Failure(const char* what, int error) {
  std::fprintf(stderr, "pcldump: %s: %s\n", what,
               tev::HostErrorText(error).c_str());
  return 1;
}

int OutputFailure(int error) { return Failure("standard output", error); }

}  // namespace

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  if (const auto status = tev::tools::AnswerOrRefuse(kHelp, argc, argv, 0, 1)) {
    return *status;
  }
  std::string name = argc == 2 ? argv[1] : "-";
  bool from_input = name == "-";
  int stream = tev::kStandardInputStream;
  if (!from_input) {
    int error = 0;
    std::optional<int> opened = tev::OpenHostStream(name, error);
    if (!opened) return Failure(name.c_str(), error);
    stream = *opened;
  }
  const char* shown = from_input ? "standard input" : name.c_str();

  tev::PclDumpWriter writer(WriteAll);
  try {
    tev::PclDecoder decoder(writer);
    std::unique_ptr<char[]> buffer(new char[kReadBuffer]);
    while (true) {
      int error = 0;
      std::optional<std::size_t> n = tev::ReadHostStream(
          stream, std::span<char>(buffer.get(), kReadBuffer), error);
      if (!n) {
        // The lines of the bytes read so far go out before the message.
        writer.Flush();
        return Failure(shown, error);
      }
      if (*n == 0) break;
      decoder.Feed(std::string_view(buffer.get(), *n));
      if (writer.failed()) return OutputFailure(writer.error());
    }
    if (!from_input) tev::CloseHostStream(stream);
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

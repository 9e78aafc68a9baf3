// The example tools' usage lines and DOS error texts.
#include "tools/support/tool_messages.h"

#include <cstdio>
#include <cstring>

namespace tev::tools {

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return true;
  }
  return false;
}

int Usage(std::string_view usage, bool asked) {
  std::FILE* stream = asked ? stdout : stderr;
  std::fprintf(stream, "usage: %.*s\n", static_cast<int>(usage.size()),
               usage.data());
  if (asked) return std::fflush(stdout) == 0 ? 0 : 1;
  return 1;
}

std::string_view DosErrorText(int code) {
  switch (code) {
    case 0x01:
      return "Invalid function";
    case 0x02:
      return "File not found";
    case 0x03:
      return "Path not found";
    case 0x04:
      return "Too many open files";
    case 0x05:
      return "Access denied";
    case 0x06:
      return "Invalid handle";
    case 0x0F:
      return "Invalid drive";
    case 0x12:
      return "No more files";
    default:
      return "Unknown error";
  }
}

}  // namespace tev::tools

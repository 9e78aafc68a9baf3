// Messages of the library's error codes.
#include "examples/support/error_text.h"

namespace tev {

std::string_view ErrorText(int code) {
  switch (code) {
    case 5:
      return "Illegal function call";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 64:
      return "Bad file name";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Unknown error";
  }
}

}  // namespace tev

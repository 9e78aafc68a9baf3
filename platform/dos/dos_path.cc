// Reading a DOS call's path from conventional memory.
#include "platform/dos/dos_path.h"

#include "platform/dos/dos_errors.h"

namespace tev::dos {

DosResult<std::string> LoadDosPath(FarPointer text) {
  const std::size_t segment_rest = 0x10000 - text.offset;
  std::string path = Memory().LoadAsciiz(text, segment_rest);
  if (path.size() == segment_rest) {
    return DosResult<std::string>::Failure(kDosPathNotFound);
  }
  return path;
}

}  // namespace tev::dos

// GetFileAttrs and SetFileAttrs: a file's read-only, hidden, system and
// archive flags through INT 21h function 43h, with DOS's error code.
#ifndef TEV_UTILITY_FILE_ATTRS_H_
#define TEV_UTILITY_FILE_ATTRS_H_

#include <cstdint>
#include <string>

namespace tev {

struct FileAttrs {
  std::int16_t AttrReadOnly = 0;  // 01h
  std::int16_t AttrHidden = 0;    // 02h
  std::int16_t AttrSystem = 0;    // 04h
  std::int16_t AttrArchive = 0;   // 20h
  std::int16_t AttrError = 0;     // DOS's error code of the last call, or 0
};

// Reads the flags of `name` (drive and path allowed) as 0 or 1 each; after a
// failure AttrError holds DOS's code and the flags are 0.
void GetFileAttrs(const std::string& name, FileAttrs& attrs);

// Sets the flags of `name`, any non-zero flag counting as set. Writes only
// AttrError.
void SetFileAttrs(const std::string& name, FileAttrs& attrs);

}  // namespace tev

#endif  // TEV_UTILITY_FILE_ATTRS_H_

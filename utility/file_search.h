// FindFirstEntry, FindNextEntry and DecodeFindRecord: directory search
// through DOS's find services, and the decoding of the 43-byte find record.
#ifndef TEV_UTILITY_FILE_SEARCH_H_
#define TEV_UTILITY_FILE_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tev {

// A find record is DOS's find data: exactly this many characters.
inline constexpr std::size_t kFindRecordChars = 43;
inline constexpr std::size_t kEntryNameChars = 12;

// One decoded directory entry.
struct FileEntry {
  std::string EntryName = std::string(kEntryNameChars, ' ');
  std::int16_t EntryYear = 0;
  std::int16_t EntryMonth = 0;
  std::int16_t EntryDay = 0;
  std::int16_t EntryHour = 0;
  std::int16_t EntryMinute = 0;
  std::int16_t EntryTwoSecs = 0;  // seconds / 2
  std::int16_t EntryAttr = 0;
  std::int32_t EntrySize = 0;
};

// Starts a search for `pattern` (drive, path and a name with * and ?) for
// ordinary entries (attribute mask 0). `record` becomes the 43-character
// find record; `status` 0 when an entry was found, 1 when DOS reported
// failure. The transfer address is as it was afterwards.
void FindFirstEntry(const std::string& pattern, std::string& record,
                    std::int16_t& status);

// Continues the search held in `record`: status 0 with the next entry, 1
// when there is none, 2 (without calling DOS) when `record` is not 43
// characters long.
void FindNextEntry(std::string& record, std::int16_t& status);

// Decodes `record` into `entry`, field by field. Raises 5 at the first field
// a record shorter than 30 characters cannot supply, with the fields before
// it written.
void DecodeFindRecord(const std::string& record, FileEntry& entry);

}  // namespace tev

#endif  // TEV_UTILITY_FILE_SEARCH_H_

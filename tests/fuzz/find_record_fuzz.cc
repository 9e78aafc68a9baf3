// Decodes texts of any length as find records. A text shorter than 30
// characters must raise 5 with exactly the fields before the missing one
// written; any longer text must decode, every field as the record's bytes
// say, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/error.h"
#include "utility/file_search.h"

namespace {

// Runs DecodeFindRecord on the raw input, then works out each field again from the same bytes and
// compares. The fields are first filled with a marker, so after an early error those not reached
// can be told from those written. A decoded attribute, time or date field is never negative, which
// keeps -7 distinct from real values there.
constexpr std::int16_t kUnset = -7;

// Reads two bytes, low byte first: 34 12 gives 0x1234. The casts stop bytes from 0x80 up being
// sign-extended. The caller must know that at + 1 lies inside the text.
unsigned Word(const std::string& text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) |
         static_cast<unsigned char>(text[at + 1]) << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  tev::FileEntry entry;
  entry.EntryAttr = entry.EntryTwoSecs = entry.EntryMinute = entry.EntryHour =
      entry.EntryDay = entry.EntryMonth = entry.EntryYear = kUnset;
  entry.EntrySize = kUnset;
  entry.EntryName = "unchanged";
  bool raised = false;
  try {
    tev::DecodeFindRecord(record, entry);
  } catch (const tev::Error& error) {
    if (error.code() != 5) std::abort();
    raised = true;
  }
  if (raised != (size < 30)) std::abort();

  // Each limit is the offset just past the field: attribute at 21, time at 22 to 23, date at 24 to
  // 25, size at 26 to 29. A text of 23 bytes therefore yields the attribute alone and raises.
  const bool has_attr = size >= 22, has_time = size >= 24,
             has_date = size >= 26, has_size = size >= 30;
  if (has_attr != (entry.EntryAttr != kUnset)) std::abort();
  if (has_attr && entry.EntryAttr != static_cast<unsigned char>(record[21])) {
    std::abort();
  }
  if (has_time) {
    // For 0x6B2F the low five bits give 15 two-second units, the next six give minute 25 and the
    // top five give hour 13.
    const unsigned time = Word(record, 22);
    if (entry.EntryTwoSecs != static_cast<std::int16_t>(time & 0x1F) ||
        entry.EntryMinute != static_cast<std::int16_t>(time >> 5 & 0x3F) ||
        entry.EntryHour != static_cast<std::int16_t>(time >> 11 & 0x1F)) {
      std::abort();
    }
  } else if (entry.EntryTwoSecs != kUnset || entry.EntryHour != kUnset) {
    std::abort();
  }
  if (has_date) {
    const unsigned date = Word(record, 24);
    if (entry.EntryDay != static_cast<std::int16_t>(date & 0x1F) ||
        entry.EntryMonth != static_cast<std::int16_t>(date >> 5 & 0x0F) ||
        entry.EntryYear != static_cast<std::int16_t>(1980 + (date >> 9))) {
      std::abort();
    }
  } else if (entry.EntryDay != kUnset || entry.EntryYear != kUnset) {
    std::abort();
  }
  if (has_size) {
    const std::uint32_t bytes = static_cast<std::uint32_t>(Word(record, 26)) |
                                static_cast<std::uint32_t>(Word(record, 28))
                                    << 16;
    // Compared as a signed value, so bytes F9 FF FF FF give -7, the same as the marker. That is
    // why the size is not tested against kUnset here.
    if (entry.EntrySize != static_cast<std::int32_t>(bytes)) std::abort();
    std::string name = record.substr(30);
    // The cut at the NUL comes before the padding: "A.B" followed by a NUL becomes those three
    // characters and nine spaces. A record of exactly 30 bytes gives twelve spaces.
    name = name.substr(0, name.find('\0')).substr(0, 12);
    name.resize(12, ' ');
    if (entry.EntryName != name) std::abort();
  } else if (entry.EntrySize != kUnset || entry.EntryName != "unchanged") {
    std::abort();
  }
  return 0;
}

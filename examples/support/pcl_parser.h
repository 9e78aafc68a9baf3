// A decoder for PCL printer bytes: splits a byte stream into commands,
// control codes, text and data, and names what each one does.
#ifndef TEV_EXAMPLES_SUPPORT_PCL_PARSER_H_
#define TEV_EXAMPLES_SUPPORT_PCL_PARSER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

enum class PclKind {
  kControl,     // one control code (CR, LF, BS, FF, ...)
  kText,        // a run of printable characters (20h to 7Eh)
  kBinary,      // a run of other bytes that are not commands
  kCommand,     // one escape command, or one command of a combined escape
  kData,        // bytes that a data-carrying command counts
  kIncomplete,  // an escape that ends before its terminator
};

// One line of the dump: the bytes input[offset, offset + length) and what
// they mean. Items cover the input in order, without gaps or overlaps, and
// none is empty.
struct PclItem {
  std::size_t offset = 0;
  std::size_t length = 0;
  PclKind kind = PclKind::kBinary;
  std::string meaning;
};

// Text, binary and data runs are split into lines of at most this many
// bytes, so that their hex column keeps its width.
inline constexpr std::size_t kPclBytesPerLine = 8;

std::vector<PclItem> ParsePcl(std::string_view input);

// One dump line: the offset as 8 upper-case hex digits (more when the
// offset needs them), two blanks, the bytes in upper-case hex separated by
// single blanks and padded with blanks to the width of kPclBytesPerLine
// bytes, two blanks, the meaning, LF.
std::string FormatPclItem(std::string_view input, const PclItem& item);

// The whole dump of `input`: FormatPclItem for every item of ParsePcl.
std::string DumpPcl(std::string_view input);

}  // namespace tev

#endif  // TEV_EXAMPLES_SUPPORT_PCL_PARSER_H_

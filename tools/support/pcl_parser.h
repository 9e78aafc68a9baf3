// A decoder for PCL printer bytes: splits a byte stream into commands,
// control codes, text and data, and names what each one does. It reads the
// stream in pieces and keeps only a bounded window of it, so that a print
// job of any length is decoded in fixed memory.
#ifndef TEV_TOOLS_SUPPORT_PCL_PARSER_H_
#define TEV_TOOLS_SUPPORT_PCL_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// How much of the stream the decoder holds at most.
struct PclLimits {
  // Characters of one value field (sign, digits, point). A longer field is
  // cut here: the escape so far is incomplete, and decoding goes on with
  // the character after the limit.
  std::size_t max_value = 65536;
  // Data bytes that a data-carrying command's line waits for. When the
  // count and the data present both reach it, the command's line goes out
  // before its data is read, and its end notes (truncated, unterminated)
  // go on its last data line instead.
  std::size_t data_hold = std::size_t{1} << 20;
};

// Receives the decoded items in order. `bytes` and `meaning` are valid only
// during the call.
class PclSink {
 public:
  virtual void Item(std::uint64_t offset, std::string_view bytes, PclKind kind,
                    std::string_view meaning) = 0;

 protected:
  ~PclSink() = default;
};

// Decodes a stream given in pieces of any size: Feed each piece in order,
// then Finish at the end of the input. Items go to the sink as soon as the
// bytes that decide them are in.
class PclDecoder {
 public:
  explicit PclDecoder(PclSink& sink, PclLimits limits = {});
  ~PclDecoder();
  PclDecoder(const PclDecoder&) = delete;
  PclDecoder& operator=(const PclDecoder&) = delete;

  void Feed(std::string_view bytes);
  void Finish();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes items as dump lines: the offset as 8 upper-case hex digits (more
// when the offset needs them), two blanks, the bytes in upper-case hex
// separated by single blanks and padded with blanks to the width of
// kPclBytesPerLine bytes, two blanks, the meaning, LF. Lines collect in a
// fixed buffer that goes to `write` whenever it fills and on Flush; after
// the first failed write nothing more is written.
class PclDumpWriter : public PclSink {
 public:
  // Returns false with errno set when the bytes could not be written.
  using WriteFunction = std::function<bool(std::string_view)>;

  explicit PclDumpWriter(WriteFunction write);
  ~PclDumpWriter();
  PclDumpWriter(const PclDumpWriter&) = delete;
  PclDumpWriter& operator=(const PclDumpWriter&) = delete;

  void Item(std::uint64_t offset, std::string_view bytes, PclKind kind,
            std::string_view meaning) override;

  // Writes what the buffer holds; false once a write has failed.
  bool Flush();
  bool failed() const { return failed_; }
  // The errno of the failed write.
  int error() const { return error_; }

 private:
  char* Room(std::size_t size);
  void Append(std::string_view text);

  WriteFunction write_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// The items of a whole input.
std::vector<PclItem> ParsePcl(std::string_view input);

// One dump line for an item of `input`.
std::string FormatPclItem(std::string_view input, const PclItem& item);

// The whole dump of `input`.
std::string DumpPcl(std::string_view input);

}  // namespace tev

#endif  // TEV_TOOLS_SUPPORT_PCL_PARSER_H_

// The PCL decoder. An escape is ESC and one character from 30h to 7Eh, or
// ESC, a parameterised character (21h to 2Fh), an optional group character
// (60h to 7Eh) and one or more value-and-parameter pairs: an optional sign,
// digits with an optional decimal point, and a parameter character that
// combines with the next pair when lower case (60h to 7Eh) and ends the
// escape when upper case (40h to 5Eh).
//
// The decoder holds the stream in a window of fixed size and decodes it one
// unit at a time: a control code, a text or binary run of up to eight
// bytes, one pair of an escape (with the data it counts, when that fits the
// window), or one line of data. A unit that the window does not yet hold in
// full waits for the next piece of input. A pair that combines with the
// next one waits for the byte after it (after its data), which tells
// whether the next pair comes at all.
#include "tools/support/pcl_parser.h"

#include <errno.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace tev {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr long kAnyValue = LONG_MIN;

struct ControlName {
  unsigned char byte;
  const char* text;
};

constexpr ControlName kControls[] = {
    {0x00, "NUL - null"},
    {0x08, "BS - backspace"},
    {0x09, "HT - horizontal tab"},
    {0x0A, "LF - line feed"},
    {0x0C, "FF - form feed"},
    {0x0D, "CR - carriage return"},
    {0x0E, "SO - shift out, secondary font"},
    {0x0F, "SI - shift in, primary font"},
};

struct TwoCharacterName {
  char character;
  const char* text;
};

constexpr TwoCharacterName kTwoCharacterNames[] = {
    {'E', "printer reset"},
    {'z', "self test"},
    {'9', "clear horizontal margins"},
    {'=', "half line feed"},
    {'Y', "display functions on"},
    {'Z', "display functions off"},
};

// A parameterised command's name. `group` is 0 for commands without a group
// character, `parameter` is the upper-case form, `value` is kAnyValue for a
// name that fits every value; "#" in the text stands for the value.
struct CommandName {
  char parameterized;
  char group;
  char parameter;
  long value;
  const char* text;
};

constexpr CommandName kCommandNames[] = {
    {'&', 'l', 'O', 0, "portrait"},
    {'&', 'l', 'O', 1, "landscape"},
    {'&', 'l', 'O', 2, "reverse portrait"},
    {'&', 'l', 'O', 3, "reverse landscape"},
    {'&', 'l', 'O', kAnyValue, "orientation #"},
    {'&', 'l', 'H', 0, "eject page"},
    {'&', 'l', 'H', 1, "tray feed"},
    {'&', 'l', 'H', 2, "manual feed"},
    {'&', 'l', 'H', 3, "envelope feed"},
    {'&', 'l', 'H', kAnyValue, "paper source #"},
    {'&', 'l', 'A', 1, "page size executive"},
    {'&', 'l', 'A', 2, "page size letter"},
    {'&', 'l', 'A', 3, "page size legal"},
    {'&', 'l', 'A', 26, "page size A4"},
    {'&', 'l', 'A', 81, "page size Com-10 envelope"},
    {'&', 'l', 'A', 90, "page size DL envelope"},
    {'&', 'l', 'A', kAnyValue, "page size #"},
    {'&', 'l', 'C', kAnyValue, "vertical motion index #"},
    {'&', 'l', 'D', kAnyValue, "# lines per inch"},
    {'&', 'l', 'E', kAnyValue, "top margin # lines"},
    {'&', 'l', 'F', kAnyValue, "text length # lines"},
    {'&', 'l', 'L', 0, "perforation skip off"},
    {'&', 'l', 'L', 1, "perforation skip on"},
    {'&', 'l', 'M', kAnyValue, "media type #"},
    {'&', 'l', 'P', kAnyValue, "page length # lines"},
    {'&', 'l', 'S', 0, "simplex"},
    {'&', 'l', 'S', 1, "duplex, long edge"},
    {'&', 'l', 'S', 2, "duplex, short edge"},
    {'&', 'l', 'X', kAnyValue, "# copies"},
    {'&', 'a', 'C', kAnyValue, "move to column #"},
    {'&', 'a', 'R', kAnyValue, "move to row #"},
    {'&', 'a', 'H', kAnyValue, "move to # decipoints across"},
    {'&', 'a', 'V', kAnyValue, "move to # decipoints down"},
    {'&', 'a', 'L', kAnyValue, "left margin column #"},
    {'&', 'a', 'M', kAnyValue, "right margin column #"},
    {'&', 'a', 'P', kAnyValue, "print direction # degrees"},
    {'&', 'd', 'D', kAnyValue, "underline on"},
    {'&', 'd', '@', kAnyValue, "underline off"},
    {'&', 'f', 'S', 0, "push cursor position"},
    {'&', 'f', 'S', 1, "pop cursor position"},
    {'&', 'k', 'G', kAnyValue, "line termination #"},
    {'&', 'k', 'H', kAnyValue, "horizontal motion index #"},
    {'&', 'k', 'S', kAnyValue, "pitch mode #"},
    {'&', 's', 'C', 0, "end-of-line wrap on"},
    {'&', 's', 'C', 1, "end-of-line wrap off"},
    {'&', 'u', 'D', kAnyValue, "# units per inch"},
    {'(', 's', 'H', kAnyValue, "pitch # cpi"},
    {')', 's', 'H', kAnyValue, "secondary pitch # cpi"},
    {'(', 's', 'Q', 1, "draft"},
    {'(', 's', 'Q', 2, "letter quality"},
    {'(', 's', 'Q', kAnyValue, "print quality #"},
    {'(', 's', 'P', 0, "fixed spacing"},
    {'(', 's', 'P', 1, "proportional spacing"},
    {'(', 's', 'V', kAnyValue, "height # points"},
    {'(', 's', 'S', 0, "upright"},
    {'(', 's', 'S', 1, "italic"},
    {'(', 's', 'S', kAnyValue, "style #"},
    {'(', 's', 'B', 0, "medium stroke weight"},
    {'(', 's', 'B', 3, "bold"},
    {'(', 's', 'B', kAnyValue, "stroke weight #"},
    {'(', 's', 'T', kAnyValue, "typeface #"},
    {'(', 0, 'X', kAnyValue, "primary font #"},
    {')', 0, 'X', kAnyValue, "secondary font #"},
    {'(', 0, 'U', 0, "symbol set ASCII"},
    {'(', 0, 'U', 8, "symbol set Roman-8"},
    {'(', 0, 'U', 10, "symbol set PC-8"},
    {'(', 0, 'N', 0, "symbol set ISO Latin 1"},
    {'*', 'p', 'X', kAnyValue, "move to # dots across"},
    {'*', 'p', 'Y', kAnyValue, "move to # dots down"},
    {'*', 't', 'R', kAnyValue, "raster resolution # dpi"},
    {'*', 'r', 'A', kAnyValue, "start raster graphics"},
    {'*', 'r', 'B', kAnyValue, "end raster graphics"},
    {'*', 'r', 'C', kAnyValue, "end raster graphics"},
    {'*', 'r', 'S', kAnyValue, "raster width # pixels"},
    {'*', 'r', 'T', kAnyValue, "raster height # rows"},
    {'*', 'b', 'M', kAnyValue, "raster compression #"},
    {'*', 'b', 'Y', kAnyValue, "raster offset # rows"},
    {'*', 'c', 'A', kAnyValue, "rectangle width # dots"},
    {'*', 'c', 'B', kAnyValue, "rectangle height # dots"},
    {'*', 'c', 'D', kAnyValue, "font ID #"},
    {'*', 'c', 'F', kAnyValue, "font control #"},
    {'*', 'c', 'G', kAnyValue, "pattern ID #"},
    {'*', 'c', 'P', kAnyValue, "fill rectangle #"},
    {'%', 0, 'X', -12345, "universal exit language"},
    {'%', 0, 'A', kAnyValue, "enter PCL mode"},
    {'%', 0, 'B', kAnyValue, "enter HP-GL/2 mode"},
};

// Commands whose value counts the binary bytes that follow the parameter
// character.
struct DataCommand {
  char parameterized;
  char group;
  char parameter;
  const char* text;
};

constexpr DataCommand kDataCommands[] = {
    {'(', 's', 'W', "character data"},
    {')', 's', 'W', "font header"},
    {'*', 'b', 'W', "raster data"},
    {'*', 'b', 'V', "raster plane data"},
    {'&', 'p', 'X', "transparent data"},
    {'*', 'c', 'W', "pattern data"},
    {'*', 'v', 'W', "image configuration"},
    {'*', 'g', 'W', "raster configuration"},
    {'*', 'l', 'W', "color lookup table"},
    {'*', 'm', 'W', "dither matrix"},
    {'*', 'i', 'W', "viewing illuminant"},
    {'*', 'o', 'W', "driver configuration"},
    {'&', 'n', 'W', "alphanumeric ID"},
    {'&', 'b', 'W', "AppleTalk configuration"},
};

bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool IsParameterized(unsigned char c) { return c >= 0x21 && c <= 0x2F; }
bool IsGroup(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
bool IsCombining(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
bool IsTerminating(unsigned char c) { return c >= 0x40 && c <= 0x5E; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsSign(unsigned char c) { return c == '+' || c == '-'; }

// Whether `c`, the byte after a combining parameter, begins another pair: a
// value or a parameter character.
bool StartsPair(unsigned char c) {
  return IsSign(c) || IsDigit(c) || c == '.' || IsCombining(c) ||
         IsTerminating(c);
}

const char* ControlText(unsigned char c) {
  for (const ControlName& name : kControls) {
    if (name.byte == c) return name.text;
  }
  return nullptr;
}

// The value field of one pair as the printer reads it.
struct Value {
  std::string_view text;
  bool negative = false;
  std::uint64_t whole = 0;  // the integer part, saturated at UINT64_MAX
  bool overflow = false;    // the integer part is beyond UINT64_MAX
  bool integral = true;     // no non-zero digit after the point
  std::string_view digits;  // the digits of the integer part
};

std::optional<long> IntegerValue(const Value& value) {
  if (!value.integral || value.overflow ||
      value.whole > static_cast<std::uint64_t>(LONG_MAX)) {
    return std::nullopt;
  }
  long whole = static_cast<long>(value.whole);
  return value.negative ? -whole : whole;
}

// The byte count of a data-carrying command as written: its integer digits
// without leading zeros, 0 when negative.
std::string_view CountText(const Value& value) {
  std::string_view digits = value.digits;
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (digits.empty() || value.negative) return "0";
  return digits;
}

void Substitute(std::string& out, const char* text,
                std::string_view value_text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '#') {
      out += value_text.empty() ? std::string_view("0") : value_text;
    } else {
      out += *p;
    }
  }
}

// Appends " - " and the name of a parameterised command, or nothing when it
// has none here.
void AppendCommandText(std::string& out, char parameterized, char group,
                       char parameter, const Value& value) {
  std::optional<long> number = IntegerValue(value);
  for (const CommandName& name : kCommandNames) {
    if (name.parameterized != parameterized || name.group != group ||
        name.parameter != parameter) {
      continue;
    }
    if (name.value == kAnyValue || (number && *number == name.value)) {
      out += " - ";
      Substitute(out, name.text, value.text);
      return;
    }
  }
  if ((parameterized == '(' || parameterized == ')') && group == 0 &&
      parameter != '@') {
    out += parameterized == '(' ? " - symbol set " : " - secondary symbol set ";
    out += value.text.empty() ? std::string_view("0") : value.text;
    out += parameter;
  }
}

const DataCommand* FindDataCommand(char parameterized, char group,
                                   char parameter) {
  for (const DataCommand& command : kDataCommands) {
    if (command.parameterized == parameterized && command.group == group &&
        command.parameter == parameter) {
      return &command;
    }
  }
  return nullptr;
}

}  // namespace

class PclDecoder::Impl {
 public:
  Impl(PclSink& sink, PclLimits limits)
      : sink_(sink),
        max_value_(std::max<std::size_t>(limits.max_value, 1)),
        data_hold_(std::max<std::size_t>(limits.data_hold, 1)),
        // The longest unit: ESC, the parameterised and group characters,
        // the value, the parameter, the data it holds and the byte after.
        capacity_(std::max(3 + max_value_ + 1 + data_hold_ + 1,
                           2 * kPclBytesPerLine)) {}

  void Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      if (begin_ == end_) {
        begin_ = end_ = 0;
      } else if (window_.size() - end_ < bytes.size() && begin_ > 0) {
        std::memmove(window_.data(), window_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
      }
      if (window_.size() - end_ < bytes.size() && window_.size() < capacity_) {
        // The window grows to what the input needs, up to its capacity.
        window_.resize(std::min(
            capacity_, std::max({2 * window_.size(), end_ + bytes.size(),
                                 std::size_t{4096}})));
      }
      std::size_t n = std::min(window_.size() - end_, bytes.size());
      std::memcpy(window_.data() + end_, bytes.data(), n);
      end_ += n;
      bytes.remove_prefix(n);
      Decode();
    }
  }

  void Finish() {
    eof_ = true;
    Decode();
    begin_ = end_ = 0;
  }

 private:
  enum class State {
    kTop,    // between items
    kPairs,  // after a combining pair: the next pair of the same escape
    kData,   // in the data of a command whose line has gone out
  };

  // Where a value field's scan stopped, so that a value that waits for
  // more input is not read again from its start.
  struct ValueScan {
    std::uint64_t start = UINT64_MAX;  // stream offset of the value
    std::size_t length = 0;            // characters read so far
    int phase = 0;  // 0: a sign may come, 1: integer digits, 2: fraction
    bool done = false;
    bool negative = false;
    bool overflow = false;
    bool integral = true;
    std::uint64_t whole = 0;
    std::size_t digits_begin = 0;
    std::size_t digits_length = 0;
  };

  unsigned char At(std::size_t i) const {
    return static_cast<unsigned char>(window_[i]);
  }
  std::uint64_t OffsetOf(std::size_t i) const { return offset_ + (i - begin_); }
  std::string_view Bytes(std::size_t from, std::size_t to) const {
    return std::string_view(window_.data() + from, to - from);
  }
  void Emit(std::size_t from, std::size_t to, PclKind kind,
            std::string_view meaning) {
    sink_.Item(OffsetOf(from), Bytes(from, to), kind, meaning);
  }
  void ConsumeTo(std::size_t i) {
    offset_ += i - begin_;
    begin_ = i;
  }

  void Decode() {
    while (begin_ < end_ && Step()) {
    }
  }

  // Decodes one unit at begin_; false when it needs more input.
  bool Step() {
    switch (state_) {
      case State::kPairs:
        return StepPair(begin_, begin_, false);
      case State::kData:
        return StepData();
      case State::kTop:
        break;
    }
    unsigned char c = At(begin_);
    if (c == kEsc) return StepEscape();
    if (const char* text = ControlText(c)) {
      Emit(begin_, begin_ + 1, PclKind::kControl, text);
      ConsumeTo(begin_ + 1);
      return true;
    }
    if (IsPrintable(c)) return StepText();
    return StepBinary();
  }

  bool StepText() {
    std::size_t i = begin_;
    std::size_t last = std::min(end_, begin_ + kPclBytesPerLine);
    while (i < last && IsPrintable(At(i))) ++i;
    if (i == end_ && i - begin_ < kPclBytesPerLine && !eof_) return false;
    meaning_.assign("text \"");
    for (std::size_t j = begin_; j < i; ++j) {
      char c = window_[j];
      if (c == '"' || c == '\\') meaning_ += '\\';
      meaning_ += c;
    }
    meaning_ += '"';
    Emit(begin_, i, PclKind::kText, meaning_);
    ConsumeTo(i);
    return true;
  }

  bool StepBinary() {
    std::size_t i = begin_;
    std::size_t last = std::min(end_, begin_ + kPclBytesPerLine);
    while (i < last) {
      unsigned char c = At(i);
      if (c == kEsc || IsPrintable(c) || ControlText(c) != nullptr) break;
      ++i;
    }
    if (i == end_ && i - begin_ < kPclBytesPerLine && !eof_) return false;
    Emit(begin_, i, PclKind::kBinary, "binary");
    ConsumeTo(i);
    return true;
  }

  bool StepEscape() {
    std::size_t start = begin_;
    std::size_t avail = end_ - start;
    if (avail < 2) {
      if (!eof_) return false;
      Emit(start, start + 1, PclKind::kIncomplete, "ESC (truncated)");
      ConsumeTo(start + 1);
      return true;
    }
    unsigned char c = At(start + 1);
    if (c >= 0x30 && c <= 0x7E) {
      meaning_.assign("ESC ");
      meaning_ += static_cast<char>(c);
      for (const TwoCharacterName& name : kTwoCharacterNames) {
        if (name.character == static_cast<char>(c)) {
          meaning_ += " - ";
          meaning_ += name.text;
        }
      }
      Emit(start, start + 2, PclKind::kCommand, meaning_);
      ConsumeTo(start + 2);
      return true;
    }
    if (!IsParameterized(c)) {
      // The printer drops such an escape; what follows it is read afresh.
      Emit(start, start + 1, PclKind::kIncomplete, "ESC (incomplete)");
      ConsumeTo(start + 1);
      return true;
    }
    if (avail < 3 && !eof_) return false;
    parameterized_ = static_cast<char>(c);
    group_ = avail >= 3 && IsGroup(At(start + 2))
                 ? static_cast<char>(At(start + 2))
                 : 0;
    return StepPair(start, start + (group_ != 0 ? 3 : 2), true);
  }

  // Takes `c`, after the sign, into the value being scanned: a digit of
  // the whole part or of the fraction, or the decimal point. False for a
  // character that ends the value.
  static bool TakeValueCharacter(ValueScan& s, unsigned char c) {
    if (IsDigit(c)) {
      if (s.phase == 1) {
        unsigned digit = c - '0';
        if (s.whole > (UINT64_MAX - digit) / 10) {
          s.whole = UINT64_MAX;
          s.overflow = true;
        } else if (!s.overflow) {
          s.whole = s.whole * 10 + digit;
        }
        ++s.digits_length;
      } else if (c != '0') {
        s.integral = false;
      }
      return true;
    }
    if (c == '.' && s.phase == 1) {
      s.phase = 2;
      return true;
    }
    return false;
  }

  // Reads the value field at `from`, resuming an earlier scan of it; false
  // when the window ends before the value and the byte after it.
  bool ScanValue(std::size_t from, Value& value, std::size_t& after) {
    ValueScan& s = scan_;
    if (s.start != OffsetOf(from)) {
      s = ValueScan();
      s.start = OffsetOf(from);
    }
    std::size_t i = from + s.length;
    while (!s.done) {
      if (s.length == max_value_) {
        s.done = true;
        break;
      }
      if (i == end_) {
        if (!eof_) return false;
        s.done = true;
        break;
      }
      unsigned char c = At(i);
      if (s.phase == 0) {
        s.phase = 1;
        s.digits_begin = s.length;
        if (IsSign(c)) {
          s.negative = c == '-';
          ++s.length;
          ++i;
          s.digits_begin = s.length;
        }
        continue;
      }
      if (!TakeValueCharacter(s, c)) {
        s.done = true;
        break;
      }
      ++s.length;
      ++i;
    }
    if (i == end_ && !eof_) return false;
    value.text = Bytes(from, i);
    value.negative = s.negative;
    value.whole = s.whole;
    value.overflow = s.overflow;
    value.integral = s.integral;
    value.digits = value.text.substr(s.digits_begin, s.digits_length);
    after = i;
    return true;
  }

  // Decodes one pair whose line starts at `unit` and whose value starts at
  // `from`; `first` for the pair that follows ESC and its characters.
  bool StepPair(std::size_t unit, std::size_t from, bool first) {
    Value value;
    std::size_t pos = 0;
    if (!ScanValue(from, value, pos)) return false;
    meaning_.assign("ESC ");
    meaning_ += parameterized_;
    if (group_ != 0) meaning_ += group_;
    if (pos == end_ || !(IsCombining(At(pos)) || IsTerminating(At(pos)))) {
      EndUnfinishedPair(unit, pos, first, value);
      return true;
    }
    unsigned char raw = At(pos);
    std::size_t end = pos + 1;
    bool combines = IsCombining(raw);
    char parameter = static_cast<char>(combines ? raw - 0x20 : raw);
    meaning_ += value.text;
    meaning_ += parameter;
    const DataCommand* data =
        FindDataCommand(parameterized_, group_, parameter);
    if (data == nullptr) {
      if (combines && end == end_ && !eof_) return false;
      AppendCommandText(meaning_, parameterized_, group_, parameter, value);
      if (combines && (end == end_ || !StartsPair(At(end)))) {
        meaning_ += " (unterminated)";
      }
      Emit(unit, end, PclKind::kCommand, meaning_);
      ConsumeTo(end);
      state_ = combines ? State::kPairs : State::kTop;
      return true;
    }
    return StepDataCommand(unit, end, combines, *data, value);
  }

  // A pair whose value the input ends or a character other than a parameter
  // follows, at `pos`. The escape ends there.
  void EndUnfinishedPair(std::size_t unit, std::size_t pos, bool first,
                         const Value& value) {
    if (first || !value.text.empty()) {
      meaning_ += value.text;
      meaning_ += pos == end_ ? " (truncated)" : " (incomplete)";
      Emit(unit, pos, PclKind::kIncomplete, meaning_);
    }
    // Otherwise the line before says that this pair never came.
    ConsumeTo(pos);
    state_ = State::kTop;
  }

  // A command whose value counts the data after its parameter, which ends
  // at `end`. Data below the hold goes out with the command's line once it
  // is all in; more streams after the line, line by line.
  bool StepDataCommand(std::size_t unit, std::size_t end, bool combines,
                       const DataCommand& data, const Value& value) {
    std::uint64_t count = value.negative ? 0 : value.whole;
    std::size_t avail = end_ - end;
    std::size_t after = combines ? 1 : 0;
    bool held;
    if (count < data_hold_) {
      if (avail < count + after && !eof_) return false;
      held = true;
    } else {
      if (avail < data_hold_ && !eof_) return false;
      held = avail < data_hold_;
    }
    meaning_ += " - ";
    meaning_ += data.text;
    meaning_ += ", ";
    const std::string_view count_text = CountText(value);
    meaning_ += count_text;
    meaning_ += count_text == "1" ? " byte" : " bytes";
    if (!held) {
      Emit(unit, end, PclKind::kCommand, meaning_);
      ConsumeTo(end);
      state_ = State::kData;
      data_left_ = count;
      data_present_ = 0;
      data_combines_ = combines;
      return true;
    }
    EmitHeldData(unit, end, combines, count, avail);
    return true;
  }

  // The command's line, then the `count` bytes of data after `end` (or the
  // `avail` the input has), all of them in the window.
  void EmitHeldData(std::size_t unit, std::size_t end, bool combines,
                    std::uint64_t count, std::size_t avail) {
    std::size_t present =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, avail));
    if (present < count) {
      meaning_ += " (truncated: ";
      meaning_ += std::to_string(present);
      meaning_ += " present)";
    } else if (combines &&
               (end + present == end_ || !StartsPair(At(end + present)))) {
      meaning_ += " (unterminated)";
    }
    Emit(unit, end, PclKind::kCommand, meaning_);
    for (std::size_t done = 0; done < present;) {
      std::size_t chunk = std::min(kPclBytesPerLine, present - done);
      Emit(end + done, end + done + chunk, PclKind::kData, "data");
      done += chunk;
    }
    ConsumeTo(end + present);
    state_ = combines && present == count ? State::kPairs : State::kTop;
  }

  // One line of the data of a command whose line has gone out. The line
  // waits for the byte after it, so that the last one is known as such.
  bool StepData() {
    std::size_t avail = end_ - begin_;
    std::size_t chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(kPclBytesPerLine, data_left_));
    if (avail <= chunk && !eof_) return false;
    std::size_t n = std::min(chunk, avail);
    data_left_ -= n;
    data_present_ += n;
    meaning_.assign("data");
    bool ended = n == avail;  // at the end of the input
    if (data_left_ > 0 && ended) {
      meaning_ += " (truncated: ";
      meaning_ += std::to_string(data_present_);
      meaning_ += " present)";
    } else if (data_left_ == 0 && data_combines_ &&
               (ended || !StartsPair(At(begin_ + n)))) {
      meaning_ += " (unterminated)";
    }
    Emit(begin_, begin_ + n, PclKind::kData, meaning_);
    ConsumeTo(begin_ + n);
    if (data_left_ == 0) {
      state_ = data_combines_ ? State::kPairs : State::kTop;
    } else if (ended) {
      state_ = State::kTop;
    }
    return true;
  }

  PclSink& sink_;
  const std::size_t max_value_;
  const std::size_t data_hold_;
  const std::size_t capacity_;
  std::vector<char> window_;
  std::size_t begin_ = 0;     // the first byte not yet decoded
  std::size_t end_ = 0;       // the end of the bytes in the window
  std::uint64_t offset_ = 0;  // the stream offset of window_[begin_]
  bool eof_ = false;
  State state_ = State::kTop;
  char parameterized_ = 0;  // of the escape being decoded
  char group_ = 0;
  std::uint64_t data_left_ = 0;
  std::uint64_t data_present_ = 0;
  bool data_combines_ = false;
  ValueScan scan_;
  std::string meaning_;
};

PclDecoder::PclDecoder(PclSink& sink, PclLimits limits)
    : impl_(std::make_unique<Impl>(sink, limits)) {}
PclDecoder::~PclDecoder() = default;
void PclDecoder::Feed(std::string_view bytes) { impl_->Feed(bytes); }
void PclDecoder::Finish() { impl_->Finish(); }

namespace {

constexpr std::size_t kWriteBuffer = std::size_t{1} << 17;
constexpr char kHex[] = "0123456789ABCDEF";
// Offset, blanks, hex column, blanks: the part of a line before the meaning.
constexpr std::size_t kHexWidth = kPclBytesPerLine * 3 - 1;
constexpr std::size_t kPrefixWidth = 8 + 2 + kHexWidth + 2;

}  // namespace

PclDumpWriter::PclDumpWriter(WriteFunction write) : write_(std::move(write)) {}

PclDumpWriter::~PclDumpWriter() = default;

bool PclDumpWriter::Flush() {
  if (used_ > 0 && !failed_) {
    if (!write_(std::string_view(buffer_.data(), used_))) {
      failed_ = true;
      error_ = errno;
    }
  }
  used_ = 0;
  return !failed_;
}

char* PclDumpWriter::Room(std::size_t size) {
  if (kWriteBuffer - used_ < size) Flush();
  if (buffer_.size() - used_ < size) {
    // The buffer grows to what the lines need, up to kWriteBuffer.
    buffer_.resize(std::min(
        kWriteBuffer,
        std::max({2 * buffer_.size(), used_ + size, std::size_t{4096}})));
  }
  return buffer_.data() + used_;
}

void PclDumpWriter::Append(std::string_view text) {
  while (!text.empty()) {
    std::size_t n = std::min(kWriteBuffer, text.size());
    std::memcpy(Room(n), text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void PclDumpWriter::Item(std::uint64_t offset, std::string_view bytes, PclKind,
                         std::string_view meaning) {
  if (bytes.size() <= kPclBytesPerLine && offset <= 0xFFFFFFFFu &&
      meaning.size() < kWriteBuffer / 2) {
    // The common line: eight offset digits and a hex column of fixed width.
    char* p = Room(kPrefixWidth + meaning.size() + 1);
    for (int i = 7; i >= 0; --i) {
      p[i] = kHex[offset & 0x0F];
      offset >>= 4;
    }
    std::memset(p + 8, ' ', kPrefixWidth - 8);
    char* hex = p + 10;
    for (unsigned char c : bytes) {
      hex[0] = kHex[c >> 4];
      hex[1] = kHex[c & 0x0F];
      hex += 3;
    }
    std::memcpy(p + kPrefixWidth, meaning.data(), meaning.size());
    p[kPrefixWidth + meaning.size()] = '\n';
    used_ += kPrefixWidth + meaning.size() + 1;
    return;
  }
  char head[24];
  int length = std::snprintf(head, sizeof head, "%08llX  ",
                             static_cast<unsigned long long>(offset));
  Append(std::string_view(head, static_cast<std::size_t>(length)));
  std::size_t width = 0;
  char pair[3] = {' ', ' ', ' '};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    pair[1] = kHex[c >> 4];
    pair[2] = kHex[c & 0x0F];
    // The first byte has no blank before it.
    Append(i == 0 ? std::string_view(pair + 1, 2) : std::string_view(pair, 3));
    width += i == 0 ? 2 : 3;
  }
  for (; width < kHexWidth; ++width) Append(" ");
  Append("  ");
  Append(meaning);
  Append("\n");
}

namespace {

class ItemCollector : public PclSink {
 public:
  void Item(std::uint64_t offset, std::string_view bytes, PclKind kind,
            std::string_view meaning) override {
    items.push_back(PclItem{static_cast<std::size_t>(offset), bytes.size(),
                            kind, std::string(meaning)});
  }
  std::vector<PclItem> items;
};

}  // namespace

std::vector<PclItem> ParsePcl(std::string_view input) {
  ItemCollector collector;
  PclDecoder decoder(collector);
  decoder.Feed(input);
  decoder.Finish();
  return std::move(collector.items);
}

std::string FormatPclItem(std::string_view input, const PclItem& item) {
  std::string line;
  PclDumpWriter writer([&line](std::string_view text) {
    line += text;
    return true;
  });
  writer.Item(item.offset, input.substr(item.offset, item.length), item.kind,
              item.meaning);
  writer.Flush();
  return line;
}

std::string DumpPcl(std::string_view input) {
  std::string out;
  PclDumpWriter writer([&out](std::string_view text) {
    out += text;
    return true;
  });
  PclDecoder decoder(writer);
  decoder.Feed(input);
  decoder.Finish();
  writer.Flush();
  return out;
}

}  // namespace tev

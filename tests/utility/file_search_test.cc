// FindFirstEntry, FindNextEntry and DecodeFindRecord against the scripted
// fake DOS.
#include "utility/file_search.h"

#include <gtest/gtest.h>

#include "platform/dos/memory.h"
#include "platform/error.h"
#include "tests/support/fake_dos.h"

namespace tev {
namespace {

using dos::FarPointer;
using dos::Memory;
using dos::RegistersLong;
using testing::ClearCarry;
using testing::FakeDos;
using testing::SetCarry;

// Where the caller's transfer address stood before the search.
constexpr FarPointer kCallersDta{0x0900, 0x0080};

// Builds a 43-character search record: 21 filler characters, then the attribute, time, date and
// size, low byte first, and a 13-character name field. Shorter names are filled with NULs and
// longer ones cut, so the total stays fixed. Counted from 0, the attribute is at 21, the time at
// 22, the date at 24, the size at 26 and the name at 30.
std::string RecordWith(std::uint16_t time, std::uint16_t date,
                       std::uint32_t size, const std::string& name,
                       std::uint8_t attr = 0x20) {
  std::string record(21, 'S');
  record += static_cast<char>(attr);
  record += static_cast<char>(time & 0xFF);
  record += static_cast<char>(time >> 8);
  record += static_cast<char>(date & 0xFF);
  record += static_cast<char>(date >> 8);
  for (int i = 0; i < 4; ++i) record += static_cast<char>(size >> (8 * i));
  std::string field = name;
  field.resize(13, '\0');
  return record + field;
}

// Scripts the calls of one search call: get the transfer address, point it
// at the record (checking what the record holds then), the find call
// itself, and the restore. `find` checks and answers the find call;
// `dta_seen` receives the record's address.
void ExpectSearchCall(FakeDos& fake, std::uint16_t function,
                      const std::string& record_before, FakeDos::Answer find,
                      FarPointer* dta_seen) {
  // DOS returns the current transfer address in ES:BX, and the last scripted call expects this
  // same pair back in DS:DX.
  fake.Expect(0x2F, [](RegistersLong& r) {
    EXPECT_EQ(r.ax, 0x2F00);
    r.es = kCallersDta.segment;
    r.bx = kCallersDta.offset;
  });
  fake.Expect(0x1A, [record_before, dta_seen](RegistersLong& r) {
    EXPECT_EQ(r.ax, 0x1A00);
    EXPECT_EQ(r.ds, dos::kLibraryDataSegment);
    *dta_seen = {r.ds, r.dx};
    // The record has to be in place before the find call, because DOS takes the state for a
    // find-next from the transfer area.
    EXPECT_EQ(Memory().Load(*dta_seen, 43), record_before);
  });
  // This answer runs after the one above has filled `dta_seen`, so a test can capture that
  // variable by reference and store a record through it.
  fake.Expect(function, std::move(find));
  fake.Expect(0x1A, [](RegistersLong& r) {
    EXPECT_EQ(r.ax, 0x1A00);
    EXPECT_EQ(r.ds, kCallersDta.segment);
    EXPECT_EQ(r.dx, kCallersDta.offset);
  });
}

TEST(FindFirstEntry, HandsDosThePatternAndKeepsWhatItFound) {
  const std::string found = RecordWith(0xBF7D, 0x206F, 1234, "README.TXT");
  // On carry the fake stores nothing, so the 43 blanks set up before the call come back as the
  // record. The status is then 1, not the 0x12 passed to SetCarry.
  for (bool carry : {false, true}) {
    FakeDos fake;
    FarPointer dta{};
    ExpectSearchCall(
        fake, 0x4E, std::string(43, ' '),
        [&](RegistersLong& r) {
          EXPECT_EQ(r.ax, 0x4E00);
          EXPECT_EQ(r.cx, 0);
          EXPECT_EQ(r.ds, dos::kLibraryDataSegment);
          EXPECT_EQ(Memory().LoadAsciiz({r.ds, r.dx}, 100), "C:\\DOCS\\*.TXT");
          // The pattern has 13 characters, so its closing NUL must be at offset 13.
          EXPECT_EQ(
              Memory().Byte({r.ds, static_cast<std::uint16_t>(r.dx + 13)}), 0);
          if (carry) {
            SetCarry(r, 0x12);
          } else {
            Memory().Store(dta, found);
            ClearCarry(r);
          }
        },
        &dta);
    // Neither start value is an expected result: "old" shows that earlier content is dropped, and
    // -1 that the status is written.
    std::string record = "old";
    std::int16_t status = -1;
    FindFirstEntry("C:\\DOCS\\*.TXT", record, status);
    EXPECT_EQ(status, carry ? 1 : 0);
    EXPECT_EQ(record, carry ? std::string(43, ' ') : found);
    for (const auto& call : fake.calls()) EXPECT_TRUE(call.long_form);
  }
}

TEST(FindNextEntry, ContinuesFromTheRecordAndRestoresTheAddress) {
  // Date 0x21 is 1 * 32 + 1, month 1 and day 1 with year bits 0, so 1 January 1980.
  const std::string first = RecordWith(0, 0x21, 1, "A.TXT");
  const std::string next = RecordWith(0, 0x21, 2, "B.TXT");
  for (bool carry : {false, true}) {
    FakeDos fake;
    FarPointer dta{};
    // The caller's own record, not blanks, must be at the transfer address, since it holds the
    // place where the search goes on.
    ExpectSearchCall(
        fake, 0x4F, first,
        [&](RegistersLong& r) {
          EXPECT_EQ(r.ax, 0x4F00);
          if (carry) {
            SetCarry(r, 0x12);
          } else {
            Memory().Store(dta, next);
            ClearCarry(r);
          }
        },
        &dta);
    std::string record = first;
    std::int16_t status = -1;
    FindNextEntry(record, status);
    EXPECT_EQ(status, carry ? 1 : 0);
    EXPECT_EQ(record, carry ? first : next);
  }
}

TEST(FindNextEntry, RefusesARecordThatIsNot43CharactersWithoutCallingDos) {
  // 42 and 44 are the nearest wrong lengths. Status 2 keeps a refused record apart from status 1,
  // which follows a find call that set carry.
  for (std::size_t length : {0, 1, 42, 44, 100}) {
    FakeDos fake;  // no call expected: any call fails the test
    std::string record(length, 'x');
    std::int16_t status = -1;
    FindNextEntry(record, status);
    EXPECT_EQ(status, 2) << length;
    EXPECT_EQ(record, std::string(length, 'x'));
    EXPECT_TRUE(fake.calls().empty());
  }
}

TEST(DecodeFindRecord, DecodesEveryField) {
  struct Case {
    std::uint16_t time, date;
    int hour, minute, two_secs, year, month, day;
  } cases[] = {
      {0xBF7D, 0x206F, 23, 59, 29, 1996, 3, 15},
      {0x0000, 0x819F, 0, 0, 0, 2044, 12, 31},
      {0xFFFF, 0xFFFF, 31, 63, 31, 2107, 15, 31},
      {0x0000, 0x01A0, 0, 0, 0, 1980, 13, 0},  // no plausibility test
  };
  // Time packs hour, minute and two-second units in 5, 6 and 5 bits: 0xBF7D gives 23, 59 and 29,
  // the last not doubled. Date packs years since 1980, month and day in 7, 4 and 5 bits: 0x206F
  // gives 16, 3 and 15, so 1996.
  for (const Case& c : cases) {
    FileEntry entry;
    DecodeFindRecord(RecordWith(c.time, c.date, 7, "X", 0x21), entry);
    EXPECT_EQ(entry.EntryHour, c.hour);
    EXPECT_EQ(entry.EntryMinute, c.minute);
    EXPECT_EQ(entry.EntryTwoSecs, c.two_secs);
    EXPECT_EQ(entry.EntryYear, c.year);
    EXPECT_EQ(entry.EntryMonth, c.month);
    EXPECT_EQ(entry.EntryDay, c.day);
    EXPECT_EQ(entry.EntryAttr, 0x21);
    EXPECT_EQ(entry.EntrySize, 7);
  }
}

TEST(DecodeFindRecord, AttributeAndSizeAreUnsignedAndSignedAsGiven) {
  FileEntry entry;
  // Attribute 0xFF must not turn into -1, while size 0x80000001 has its top bit set and reads as
  // -2147483648 + 1.
  DecodeFindRecord(RecordWith(0, 0, 0x80000001u, "X", 0xFF), entry);
  EXPECT_EQ(entry.EntryAttr, 255);
  EXPECT_EQ(entry.EntrySize, -2147483647);
}

TEST(DecodeFindRecord, NameIsCutAtTheNulAndFilledTo12) {
  struct Case {
    std::string tail, name;
  } cases[] = {
      {"ABCDEFGHIJ", "ABCDEFGHIJ  "},
      {"README.TXT", "README.TXT  "},
      {std::string("A\0BCDEFG", 8), "A           "},
      {"12345678.123", "12345678.123"},
      {"1234567890ABCDE", "1234567890AB"},  // no NUL within the text
      {"", "            "},                 // exactly 30 characters
  };
  for (const Case& c : cases) {
    // The first 30 characters are everything before the name, so the tail stands in for the name
    // field without its padding. The records therefore run from 30 to 45 characters, and none of
    // these lengths may raise.
    std::string record = RecordWith(0, 0, 0, "").substr(0, 30) + c.tail;
    FileEntry entry;
    DecodeFindRecord(record, entry);
    EXPECT_EQ(entry.EntryName, c.name);
  }
}

TEST(DecodeFindRecord, ShortRecordRaisesFiveAfterTheFieldsItHolds) {
  const std::string full = RecordWith(0xBF7D, 0x206F, 99, "NAME");
  // 30 is the shortest length that decodes, so every length below it must raise.
  for (std::size_t length = 0; length < 30; ++length) {
    FileEntry entry;
    entry.EntryAttr = entry.EntryHour = entry.EntryDay = -1;
    entry.EntrySize = -1;
    entry.EntryName = "untouched";
    try {
      DecodeFindRecord(full.substr(0, length), entry);
      ADD_FAILURE() << "no error at length " << length;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kErrorIllegalFunctionCall);
    }
    // A field is written once its last character is present: the attribute needs 22 characters,
    // the time 24, the date 26. At length 23 the attribute is set and the hour still -1. The size
    // would need 30, so it never changes here.
    EXPECT_EQ(entry.EntryAttr, length >= 22 ? 0x20 : -1) << length;
    EXPECT_EQ(entry.EntryHour, length >= 24 ? 23 : -1) << length;
    EXPECT_EQ(entry.EntryDay, length >= 26 ? 15 : -1) << length;
    EXPECT_EQ(entry.EntrySize, -1) << length;
    EXPECT_EQ(entry.EntryName, "untouched") << length;
  }
}

}  // namespace
}  // namespace tev

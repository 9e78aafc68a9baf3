// GetFileAttrs and SetFileAttrs against the scripted fake DOS.
#include "utility/file_attrs.h"

#include <gtest/gtest.h>

#include "platform/dos/memory.h"
#include "tests/support/fake_dos.h"

namespace tev {
namespace {

using dos::Memory;
using dos::RegistersLong;
using testing::ClearCarry;
using testing::FakeDos;
using testing::SetCarry;

// Checks how the attribute word in CX and the flags of FileAttrs turn into each other, through
// functions 4300h and 4301h of a scripted FakeDos. ExpectName runs inside the answer, while the
// registers still hold what the routine sent, and checks the name at DS:DX with its closing NUL.
// The carry flag left by the answer decides whether AttrError becomes 0 or the DOS code.
void ExpectName(const RegistersLong& r, const std::string& name) {
  EXPECT_EQ(r.ds, dos::kLibraryDataSegment);
  EXPECT_EQ(Memory().Load({r.ds, r.dx}, name.size() + 1), name + '\0');
}

TEST(GetFileAttrs, SplitsTheAttributeWordIntoFlags) {
  // Bit 01h is read-only, 02h hidden, 04h system and 20h archive: 0x16 shows 02h and 04h, while
  // its 10h has no flag. 0xFFD8 holds all the bits outside 0x27.
  struct Case {
    std::uint16_t word;
    std::int16_t read_only, hidden, system, archive;
  } cases[] = {
      {0x21, 1, 0, 0, 1}, {0x00, 0, 0, 0, 0},   {0x27, 1, 1, 1, 1},
      {0x16, 0, 1, 1, 0}, {0xFFD8, 0, 0, 0, 0},  // other bits show nothing
  };
  for (const Case& c : cases) {
    FakeDos fake;
    fake.Expect(0x4300, [&](RegistersLong& r) {
      ExpectName(r, "C:\\DOCS\\A.TXT");
      r.cx = c.word;
      ClearCarry(r);
    });
    FileAttrs attrs;
    attrs.AttrError = 2;  // from an earlier call: a success clears it
    GetFileAttrs("C:\\DOCS\\A.TXT", attrs);
    EXPECT_EQ(attrs.AttrReadOnly, c.read_only);
    EXPECT_EQ(attrs.AttrHidden, c.hidden);
    EXPECT_EQ(attrs.AttrSystem, c.system);
    EXPECT_EQ(attrs.AttrArchive, c.archive);
    EXPECT_EQ(attrs.AttrError, 0);
    EXPECT_TRUE(fake.calls()[0].long_form);
  }
}

TEST(GetFileAttrs, FailureGivesDosCodeAndClearFlags) {
  for (std::uint16_t code : {2, 3, 5}) {
    FakeDos fake;
    fake.Expect(0x4300, [&](RegistersLong& r) {
      r.cx = 0x27;  // not an attribute word after a failure
      SetCarry(r, code);
    });
    // The flags start at 1, so the zero sum below shows that a failure clears them.
    FileAttrs attrs{1, 1, 1, 1, 0};
    GetFileAttrs("NOFILE", attrs);
    EXPECT_EQ(attrs.AttrError, code);
    EXPECT_EQ(attrs.AttrReadOnly + attrs.AttrHidden + attrs.AttrSystem +
                  attrs.AttrArchive,
              0);
  }
}

TEST(SetFileAttrs, BuildsTheWordFromNonZeroFlags) {
  struct Case {
    // Any non-zero flag sets its bit: 7, -3, 1 and 2 give 01h + 02h + 04h + 20h = 0x27. The 5 in
    // AttrError does not enter the word.
    FileAttrs attrs;
    std::uint16_t word;
  } cases[] = {
      {{0, 0, 0, 0, 0}, 0x00}, {{0, -1, 0, 0, 0}, 0x02},
      {{1, 0, 0, 1, 0}, 0x21}, {{7, -3, 1, 2, 0}, 0x27},
      {{0, 0, 1, 0, 5}, 0x04},
  };
  for (const Case& c : cases) {
    FakeDos fake;
    fake.Expect(0x4301, [&](RegistersLong& r) {
      EXPECT_EQ(r.ax, 0x4301);
      EXPECT_EQ(r.cx, c.word);
      ExpectName(r, "FILE.DAT");
      ClearCarry(r);
    });
    // SetFileAttrs writes AttrError into its argument, so it gets a copy and the case stays as the
    // reference.
    FileAttrs attrs = c.attrs;
    SetFileAttrs("FILE.DAT", attrs);
    EXPECT_EQ(attrs.AttrError, 0);
    EXPECT_EQ(attrs.AttrReadOnly, c.attrs.AttrReadOnly);
    EXPECT_EQ(attrs.AttrHidden, c.attrs.AttrHidden);
    EXPECT_EQ(attrs.AttrSystem, c.attrs.AttrSystem);
    EXPECT_EQ(attrs.AttrArchive, c.attrs.AttrArchive);
  }
}

TEST(SetFileAttrs, FailureGivesDosCode) {
  FakeDos fake;
  fake.Expect(0x4301, [](RegistersLong& r) { SetCarry(r, 3); });
  FileAttrs attrs{1, 0, 0, 0, 0};
  SetFileAttrs("NODIR\\FILE", attrs);
  EXPECT_EQ(attrs.AttrError, 3);
  // Unlike a failed GetFileAttrs, a failed set leaves the flag as the caller gave it.
  EXPECT_EQ(attrs.AttrReadOnly, 1);
}

}  // namespace
}  // namespace tev

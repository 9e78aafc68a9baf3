// The verify flag, program directory and handle output routines against the
// scripted fake DOS, with PSPs and environment blocks laid out by the test.
#include "utility/system.h"

#include <gtest/gtest.h>

#include "platform/dos/memory.h"
#include "platform/dos/psp.h"
#include "platform/error.h"
#include "tests/support/fake_dos.h"

namespace tev {
namespace {

using dos::RegistersLong;
using testing::FakeDos;

TEST(SystemRoutines, SetVerifyFlagSendsZeroOrOne) {
  const struct {
    std::int16_t flag;
    // Nonzero flags collapse to 1 in AL rather than passing their low byte through: -1 must give
    // 2E01h, not 2EFFh, and 2 must not give 2E02h.
    std::uint16_t ax;
  } cases[] = {{0, 0x2E00}, {1, 0x2E01}, {-1, 0x2E01}, {2, 0x2E01}};
  for (const auto& c : cases) {
    // A fresh fake for each case keeps calls()[0] the call made by that case.
    FakeDos fake;
    fake.Expect(0x2E, [&](RegistersLong& r) {
      EXPECT_EQ(r.ax, c.ax) << c.flag;
      EXPECT_EQ(r.dx, 0);
    });
    SetVerifyFlag(c.flag);
    EXPECT_FALSE(fake.calls()[0].long_form);
  }
}

TEST(SystemRoutines, GetVerifyFlagIsAl) {
  for (std::uint8_t al : {0, 1}) {
    FakeDos fake;
    fake.Expect(0x54, [&](RegistersLong& r) {
      EXPECT_EQ(r.ax, 0x5400);
      // AH still holds 54h on return, so a result taken from the whole of AX would be 5400h or
      // 5401h and fail the comparison with 0 or 1.
      r.ax = dos::Word(0x54, al);
    });
    EXPECT_EQ(GetVerifyFlag(), al);
    EXPECT_FALSE(fake.calls()[0].long_form);
  }
}

// Lays out a PSP at 3000h whose environment block at 3100h holds `block`,
// and answers function 62h with that PSP.
constexpr std::uint16_t kTestPsp = 0x3000;
constexpr std::uint16_t kTestEnvironment = 0x3100;

void ExpectProgramSegments(FakeDos& fake, const std::string& block) {
  // The filler goes in first, so that bytes an earlier case left in this range cannot pass for the
  // NULs that end the strings. Storing it after the block would wipe the block out.
  dos::Memory().Store({kTestEnvironment, 0}, std::string(0x100, 'x'));
  dos::Memory().Store({kTestEnvironment, 0}, block);
  dos::ProgramSegmentPrefix(kTestPsp).SetEnvironmentSegment(kTestEnvironment);
  fake.Expect(0x62, [](RegistersLong& r) {
    EXPECT_EQ(r.ax, 0x6200);
    r.bx = kTestPsp;
  });
}

std::string Block(const std::vector<std::string>& variables,
                  const std::string& path) {
  return dos::EnvironmentBlockBytes(variables, path, dos::kEnvironmentBytes);
}

TEST(SystemRoutines, GetProgramDirCutsAfterTheLastBackslash) {
  const struct {
    // The expected directory keeps its final backslash, so a program in the root gives "A:\" and
    // not "A:". The differing numbers of variables move the path to different offsets, so it has
    // to be found by walking the list.
    std::vector<std::string> variables;
    std::string path;
    std::string expected;
  } cases[] = {
      {{"COMSPEC=C:\\COMMAND.COM"}, "C:\\UTIL\\TEV.EXE", "C:\\UTIL\\"},
      {{"PATH=C:\\DOS", "PROMPT=$P$G", "TEMP=C:\\TMP"},
       "C:\\UTIL\\TEV.EXE",
       "C:\\UTIL\\"},
      {{"A=1"}, "A:\\X.EXE", "A:\\"},
      {{"A=1"}, "C:\\USR\\LOCAL\\BIN\\DOSFREE", "C:\\USR\\LOCAL\\BIN\\"},
      // No variables at all: the list's one NUL, then the count word.
      {{}, "C:\\BIN\\X", "C:\\BIN\\"},
  };
  for (const auto& c : cases) {
    FakeDos fake;
    ExpectProgramSegments(fake, Block(c.variables, c.path));
    EXPECT_EQ(GetProgramDir(), c.expected) << c.path;
    EXPECT_TRUE(fake.calls()[0].long_form);
  }
}

TEST(SystemRoutines, GetProgramDirReadsTheEnvironmentSegmentBytewise) {
  FakeDos fake;
  ExpectProgramSegments(fake, Block({"X=Y"}, "B:\\GAMES\\RUN.COM"));
  // The segment 3100h is stored low byte first: 00h at offset 2Ch and 31h at 2Dh. The zero low
  // byte means that a reader which dropped the high byte would look in segment 0.
  EXPECT_EQ(dos::Memory().Byte({kTestPsp, 0x2C}), 0x00);
  EXPECT_EQ(dos::Memory().Byte({kTestPsp, 0x2D}), 0x31);
  EXPECT_EQ(GetProgramDir(), "B:\\GAMES\\");
}

TEST(SystemRoutines, GetProgramDirWithoutBackslashRaisesFive) {
  for (const std::string& path : {std::string("TEV.EXE"), std::string()}) {
    FakeDos fake;
    ExpectProgramSegments(fake, Block({"A=1"}, path));
    try {
      GetProgramDir();
      // Reached only when nothing was thrown. The failure is not fatal, so the other path is still
      // tried.
      ADD_FAILURE() << "no error for \"" << path << '"';
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kErrorIllegalFunctionCall);
    }
  }
}

TEST(SystemRoutines, WriteToHandleSendsTheText) {
  FakeDos fake;
  fake.Expect(0x40, [](RegistersLong& r) {
    EXPECT_EQ(r.ax, 0x4000);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 5);
    EXPECT_EQ(r.ds, dos::kLibraryDataSegment);
    // The text is read back through DS:DX while the call is in progress, which proves that it was
    // in DOS memory before the call.
    EXPECT_EQ(dos::Memory().Load({r.ds, r.dx}, 5), "HELLO");
    testing::ClearCarry(r);
    r.ax = 5;
  });
  // 99 is neither result, 0 or -1, so a status left unwritten shows up.
  std::int16_t status = 99;
  WriteToHandle(1, "HELLO", status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fake.calls()[0].long_form);
}

TEST(SystemRoutines, WriteToHandleFailures) {
  // Carry set means failure whatever the code in AX. With carry clear, AX is the count written,
  // and 3 or 0 of the 5 bytes is a failure too. The caller sees -1 in each case, not the DOS code.
  const struct {
    bool carry;
    std::uint16_t ax;
  } cases[] = {{true, 6}, {true, 5}, {false, 3}, {false, 0}};
  for (const auto& c : cases) {
    FakeDos fake;
    fake.Expect(0x40, [&](RegistersLong& r) {
      if (c.carry) {
        testing::SetCarry(r, c.ax);
      } else {
        testing::ClearCarry(r);
        r.ax = c.ax;  // fewer bytes than asked: the disk was full
      }
    });
    std::int16_t status = 99;
    WriteToHandle(7, "HELLO", status);
    EXPECT_EQ(status, -1) << c.carry << " " << c.ax;
  }
}

TEST(SystemRoutines, WriteToHandleWithEmptyTextCallsNoDos) {
  FakeDos fake;  // any call would fail the test
  std::int16_t status = 99;
  WriteToHandle(5, "", status);
  // Success has to be stored even though no call is made; otherwise the caller would keep the old
  // 99.
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fake.calls().empty());
}

}  // namespace
}  // namespace tev

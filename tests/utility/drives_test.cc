// The drive routines against the scripted fake DOS: the registers each
// sends, the drive numbers it forms, and what it makes of the answers.
#include "utility/drives.h"

#include <gtest/gtest.h>

#include "platform/dos/memory.h"
#include "tests/support/fake_dos.h"

namespace tev {
namespace {

using dos::RegistersLong;
using testing::FakeDos;

// Each test scripts a FakeDos with the DOS function it expects and a lambda that plays DOS: the
// lambda checks the registers that arrive, then writes the answer into the same registers. The
// drive routine runs while that fake is alive, and the test then checks the string, structure or
// status it made of the answer. The fake's call record also tells which form of call was used: the
// long form for 1Ch, 47h and 3Bh, whose answers work with DS, and the other form for 19h, 0Eh and
// 36h.
TEST(Drives, GetCurrentDriveAddsSixtyFiveToAl) {
  for (std::uint8_t al : {0, 2, 25}) {
    FakeDos fake;
    fake.Expect(0x19, [&](RegistersLong& r) {
      EXPECT_EQ(r.ax, 0x1900);
      r.ax = dos::Word(0x19, al);
    });
    EXPECT_EQ(GetCurrentDrive(), std::string(1, char('A' + al)) + ":");
    EXPECT_FALSE(fake.calls()[0].long_form);
  }
}

TEST(Drives, SelectDriveCountsFromAEqualsZero) {
  // The first character alone decides, in either case, as its upper-case code minus 65. Results
  // below zero become 0, as for '@' (-1) and '1' (-16), but nothing is cut off above Z: '[' gives
  // 91 - 65 = 26.
  const struct {
    std::string drive;
    std::uint8_t dl;
  } cases[] = {{"", 0},   {"A", 0},  {"a:", 0}, {"C", 2}, {"C:\\", 2},
               {"d:", 3}, {"z", 25}, {"@", 0},  {"1", 0}, {"[", 26}};
  for (const auto& c : cases) {
    FakeDos fake;
    fake.Expect(0x0E, [&](RegistersLong& r) {
      EXPECT_EQ(dos::High(r.ax), 0x0E);
      EXPECT_EQ(r.dx, c.dl) << '"' << c.drive << '"';
      r.ax = 0x0E05;
    });
    SelectDrive(c.drive);
    EXPECT_FALSE(fake.calls()[0].long_form);
  }
}

// Functions 36h and 1Ch count A = 1, with 0 for the default drive.
const struct {
  // Here '[' gives 91 - 64 = 27, and '7' (55 - 64 = -9) falls back to 0, the default drive.
  std::string drive;
  std::uint8_t dl;
} kDriveFromOne[] = {{"", 0},      {"A", 1}, {"c", 3}, {"d:", 4},
                     {"Z:\\", 26}, {"7", 0}, {"@", 0}, {"[", 27}};

TEST(Drives, GetDiskSpaceDriveNumbers) {
  for (const auto& c : kDriveFromOne) {
    FakeDos fake;
    fake.Expect(0x36, [&](RegistersLong& r) {
      EXPECT_EQ(r.ax, 0x3600);
      EXPECT_EQ(r.dx, c.dl) << '"' << c.drive << '"';
      r.ax = 1;
    });
    DiskSpace space;
    GetDiskSpace(c.drive, space);
    EXPECT_FALSE(fake.calls()[0].long_form);
  }
}

// GetDiskSpace on `drive` with function 36h answering AX, BX, CX and DX.
DiskSpace SpaceFromAnswer(const std::string& drive, std::uint16_t ax,
                          std::uint16_t bx, std::uint16_t cx,
                          std::uint16_t dx) {
  FakeDos fake;
  fake.Expect(0x36, [=](RegistersLong& r) {
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
  });
  DiskSpace space;
  GetDiskSpace(drive, space);
  return space;
}

TEST(Drives, GetDiskSpaceReadsRegistersAndMultiplies) {
  const DiskSpace space = SpaceFromAnswer("C", 4, 1000, 512, 65535);
  EXPECT_EQ(space.SectorsPerCluster, 4);
  EXPECT_EQ(space.BytesPerSector, 512);
  EXPECT_EQ(space.TotalClusters, 65535);  // unsigned, not -1
  EXPECT_EQ(space.FreeClusters, 1000);
  // 4 sectors * 512 bytes * 1000 free clusters; the total in DX plays no part.
  EXPECT_EQ(space.FreeBytes, 2048000);
}

TEST(Drives, GetDiskSpaceLargestFatDriveStaysPositive) {
  const DiskSpace space = SpaceFromAnswer("", 64, 65535, 512, 65535);
  EXPECT_EQ(space.FreeClusters, 65535);
  // 64 * 512 * 65535, which is only 32,767 below the largest signed 32-bit number.
  EXPECT_EQ(space.FreeBytes, 2147450880);
}

TEST(Drives, GetDiskSpaceInvalidDriveIsMinusOne) {
  const DiskSpace space = SpaceFromAnswer("Q", 0xFFFF, 0, 0, 0);
  // AX 0xFFFF comes out as a signed word, unlike the cluster counts; the zero factors keep
  // FreeBytes at 0.
  EXPECT_EQ(space.SectorsPerCluster, -1);
  EXPECT_EQ(space.FreeBytes, 0);
}

TEST(Drives, GetDriveAllocDriveNumbersAndMediaByte) {
  for (const auto& c : kDriveFromOne) {
    FakeDos fake;
    fake.Expect(0x1C, [&](RegistersLong& r) {
      EXPECT_EQ(r.ax, 0x1C00);
      EXPECT_EQ(r.dx, c.dl) << '"' << c.drive << '"';
      // The media byte lies in DOS memory at the DS:BX of the answer, so MediaId comes out right
      // only if the routine follows that pointer.
      dos::Memory().SetByte({0x0070, 0x0123}, 0xF8);
      r.ax = 0x1C08;
      r.cx = 512;
      r.dx = 40000;
      r.ds = 0x0070;
      r.bx = 0x0123;
    });
    DriveAlloc allocation;
    GetDriveAlloc(c.drive, allocation);
    EXPECT_TRUE(fake.calls()[0].long_form);
    EXPECT_EQ(allocation.SectorsPerCluster, 8);
    EXPECT_EQ(allocation.BytesPerSector, 512);
    EXPECT_EQ(allocation.MediaId, 0xF8);
  }
}

TEST(Drives, GetDriveAllocInvalidDriveIs255) {
  FakeDos fake;
  fake.Expect(0x1C, [](RegistersLong& r) {
    r.ax = 0x1CFF;
    r.cx = 0;
  });
  DriveAlloc allocation;
  GetDriveAlloc("X", allocation);
  // AL is taken as an unsigned byte, so FFh stays 255 where GetDiskSpace reports -1.
  EXPECT_EQ(allocation.SectorsPerCluster, 255);
  EXPECT_EQ(allocation.BytesPerSector, 0);
  EXPECT_EQ(allocation.MediaId, 0);
}

// A 47h answer that checks the 64-space buffer at DS:SI and writes `path`.
FakeDos::Answer CurrentDirAnswer(std::uint8_t expected_dl, std::string path) {
  // Captures by copy, because the answer runs after this function has returned.
  return [=](RegistersLong& r) {
    EXPECT_EQ(dos::High(r.ax), 0x47);
    EXPECT_EQ(r.dx, expected_dl);
    EXPECT_EQ(r.ds, dos::kLibraryDataSegment);
    EXPECT_EQ(dos::Memory().Load({r.ds, r.si}, 64), std::string(64, ' '));
    // Only the path and its NUL replace the leading spaces, so the result has to end at the NUL.
    dos::Memory().Store({r.ds, r.si}, path + '\0');
  };
}

TEST(Drives, GetCurrentDirOfCurrentDriveAtRoot) {
  FakeDos fake;
  // An empty name first asks 19h for the current drive: AL 2 is C, which 47h counts as 2 + 1 = 3.
  fake.Expect(0x19, [](RegistersLong& r) { r.ax = 0x1902; })
      .Expect(0x47, CurrentDirAnswer(3, ""));
  EXPECT_EQ(GetCurrentDir(""), "C:\\");
  EXPECT_TRUE(fake.calls()[1].long_form);
}

TEST(Drives, GetCurrentDirUpperCasesTheLetter) {
  FakeDos fake;
  fake.Expect(0x47, CurrentDirAnswer(4, "DOS\\UTIL"));
  EXPECT_EQ(GetCurrentDir("d:"), "D:\\DOS\\UTIL");
}

TEST(Drives, GetCurrentDirInvalidDriveIsEmpty) {
  FakeDos fake;
  fake.Expect(0x47, [](RegistersLong& r) { testing::SetCarry(r, 0x0F); });
  EXPECT_EQ(GetCurrentDir("Q"), "");
}

// Unlike 36h and 1Ch, 47h gets no fallback to 0 for a character below 'A': the negative number
// goes out in DL, with DH clear.
TEST(Drives, GetCurrentDirSendsLowByteOfANegativeNumber) {
  FakeDos fake;
  fake.Expect(0x47, [](RegistersLong& r) {
    EXPECT_EQ(r.dx, 0x00F1);  // '1' - 64 = -15
    testing::SetCarry(r, 0x0F);
  });
  EXPECT_EQ(GetCurrentDir("1"), "");
}

TEST(Drives, ChangeDirSendsNulTerminatedPathAndReportsAx) {
  for (bool fails : {false, true}) {
    FakeDos fake;
    fake.Expect(0x3B, [&](RegistersLong& r) {
      EXPECT_EQ(r.ax, 0x3B00);
      EXPECT_EQ(r.ds, dos::kLibraryDataSegment);
      // Eight characters and the NUL; the explicit length below keeps std::string from stopping at
      // that NUL.
      EXPECT_EQ(dos::Memory().Load({r.ds, r.dx}, 9),
                std::string("C:\\DOS\\X\0", 9));
      if (fails) {
        testing::SetCarry(r, 3);
      } else {
        testing::ClearCarry(r);
        r.ax = 0x1234;  // no meaning on success
      }
    });
    // Starting from 99 shows that a success writes 0 and does not just leave the status alone.
    std::int16_t status = 99;
    ChangeDir("C:\\DOS\\X", status);
    EXPECT_EQ(status, fails ? 3 : 0);
    EXPECT_TRUE(fake.calls()[0].long_form);
  }
}

}  // namespace
}  // namespace tev

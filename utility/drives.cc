// The drive routines over INT 21h functions 0Eh, 19h, 1Ch, 36h, 3Bh, 47h.
#include "utility/drives.h"

#include "platform/ascii.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"

namespace tev {
namespace {

constexpr std::size_t kCurrentDirBytes = 64;

// The drive number that functions 36h and 1Ch take: A = 1, with 0 (the
// default drive) for an empty text or anything below A.
std::uint8_t DriveNumberFromOne(const std::string& drive) {
  if (drive.empty()) return 0;
  const int number =
      static_cast<unsigned char>(UpperAscii(drive[0])) - ('A' - 1);
  return static_cast<std::uint8_t>(number < 0 ? 0 : number);
}

}  // namespace

std::string GetCurrentDrive() {
  dos::Registers r;
  r.ax = 0x1900;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
  return std::string{static_cast<char>(dos::Low(r.ax) + 'A'), ':'};
}

void SelectDrive(const std::string& drive) {
  int number = drive.empty()
                   ? 0
                   : static_cast<unsigned char>(UpperAscii(drive[0])) - 'A';
  if (number < 0) number = 0;
  dos::Registers r;
  r.ax = 0x0E00;
  r.dx = static_cast<std::uint8_t>(number);
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
}

std::string GetCurrentDir(const std::string& drive) {
  std::string d = drive.empty() ? GetCurrentDrive() : drive;
  d = UpperAscii(d);
  const int number = static_cast<unsigned char>(d[0]) - ('A' - 1);

  dos::ScratchBlock buffer(std::string(kCurrentDirBytes, ' '));
  dos::RegistersLong r;
  r.ax = 0x4700;
  r.dx = static_cast<std::uint8_t>(number & 0xFF);
  r.ds = buffer.pointer().segment;
  r.si = buffer.pointer().offset;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
  if (dos::Carry(r)) return std::string();
  return d.substr(0, 1) + ":\\" +
         dos::Memory().LoadAsciiz(buffer.pointer(), kCurrentDirBytes);
}

void ChangeDir(const std::string& path, std::int16_t& status) {
  dos::ScratchBlock name(path, 1);
  dos::RegistersLong r;
  r.ax = 0x3B00;
  r.ds = name.pointer().segment;
  r.dx = name.pointer().offset;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
  status = dos::Carry(r) ? static_cast<std::int16_t>(r.ax) : 0;
}

void GetDiskSpace(const std::string& drive, DiskSpace& space) {
  dos::Registers r;
  r.ax = 0x3600;
  r.dx = DriveNumberFromOne(drive);
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
  space.SectorsPerCluster = static_cast<std::int16_t>(r.ax);
  space.BytesPerSector = static_cast<std::int16_t>(r.cx);
  space.TotalClusters = r.dx;
  space.FreeClusters = r.bx;
  // 32-bit arithmetic as the record holds it; an invalid drive's -1 must
  // not make the product undefined, so it wraps as the machine's would.
  const std::int64_t product = std::int64_t{space.FreeClusters} *
                               space.SectorsPerCluster * space.BytesPerSector;
  space.FreeBytes = static_cast<std::int32_t>(product);
}

void GetDriveAlloc(const std::string& drive, DriveAlloc& allocation) {
  dos::RegistersLong r;
  r.ax = 0x1C00;
  r.dx = DriveNumberFromOne(drive);
  r.ds = dos::kLibraryDataSegment;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
  allocation.SectorsPerCluster = dos::Low(r.ax);
  allocation.BytesPerSector = static_cast<std::int16_t>(r.cx);
  // An invalid drive comes with no media address to read.
  allocation.MediaId =
      dos::Low(r.ax) == 0xFF ? 0 : dos::Memory().Byte({r.ds, r.bx});
}

}  // namespace tev

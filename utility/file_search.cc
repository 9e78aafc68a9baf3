// The directory search routines over INT 21h functions 1Ah, 2Fh, 4Eh, 4Fh.
#include "utility/file_search.h"

#include "platform/dos/dos_structures.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"
#include "platform/error.h"

namespace tev {
namespace {

constexpr std::uint16_t kSetTransferAddress = 0x1A00;
constexpr std::uint16_t kGetTransferAddress = 0x2F00;
constexpr std::uint16_t kFindFirst = 0x4E00;
constexpr std::uint16_t kFindNext = 0x4F00;

// The record is DOS's find data, read as text.
using dos::find_data::kAttributeOffset;
using dos::find_data::kDateOffset;
using dos::find_data::kNameOffset;
using dos::find_data::kSizeOffset;
using dos::find_data::kTimeOffset;
static_assert(dos::find_data::kBytes == kFindRecordChars);

dos::RegistersLong LibraryCall(std::uint16_t ax) {
  dos::RegistersLong registers;
  registers.ax = ax;
  registers.ds = dos::kLibraryDataSegment;
  registers.es = dos::kLibraryDataSegment;
  return registers;
}

dos::FarPointer GetTransferAddress() {
  dos::RegistersLong registers = LibraryCall(kGetTransferAddress);
  dos::CallInterrupt(dos::kDosInterrupt, registers, registers);
  return {registers.es, registers.bx};
}

void SetTransferAddress(dos::FarPointer address) {
  dos::RegistersLong registers = LibraryCall(kSetTransferAddress);
  registers.ds = address.segment;
  registers.dx = address.offset;
  dos::CallInterrupt(dos::kDosInterrupt, registers, registers);
}

// Points the transfer address at `record_block` for one find call (with
// `registers` already set), then puts the kept address back.
std::int16_t FindCall(dos::RegistersLong registers,
                      const dos::ScratchBlock& record_block,
                      dos::FarPointer kept) {
  SetTransferAddress(record_block.pointer());
  dos::CallInterrupt(dos::kDosInterrupt, registers, registers);
  const std::int16_t status = dos::Carry(registers) ? 1 : 0;
  SetTransferAddress(kept);
  return status;
}

std::uint16_t Word(const std::string& record, std::size_t offset) {
  return static_cast<std::uint16_t>(
      static_cast<unsigned char>(record[offset]) |
      (static_cast<unsigned char>(record[offset + 1]) << 8));
}

void Require(const std::string& record, std::size_t chars) {
  if (record.size() < chars) Raise(kErrorIllegalFunctionCall);
}

}  // namespace

void FindFirstEntry(const std::string& pattern, std::string& record,
                    std::int16_t& status) {
  const dos::ScratchBlock pattern_block(pattern, 1);
  const dos::FarPointer kept = GetTransferAddress();
  record.assign(kFindRecordChars, ' ');
  const dos::ScratchBlock record_block(record);
  dos::RegistersLong registers = LibraryCall(kFindFirst);
  registers.cx = 0;
  registers.dx = pattern_block.pointer().offset;
  status = FindCall(registers, record_block, kept);
  record = record_block.Load();
}

void FindNextEntry(std::string& record, std::int16_t& status) {
  if (record.size() != kFindRecordChars) {
    status = 2;
    return;
  }
  const dos::FarPointer kept = GetTransferAddress();
  const dos::ScratchBlock record_block(record);
  status = FindCall(LibraryCall(kFindNext), record_block, kept);
  record = record_block.Load();
}

void DecodeFindRecord(const std::string& record, FileEntry& entry) {
  Require(record, kAttributeOffset + 1);
  entry.EntryAttr = static_cast<unsigned char>(record[kAttributeOffset]);

  Require(record, kTimeOffset + 2);
  const std::uint16_t time = Word(record, kTimeOffset);
  entry.EntryTwoSecs = static_cast<std::int16_t>(time & 0x1F);
  entry.EntryMinute = static_cast<std::int16_t>((time >> 5) & 0x3F);
  entry.EntryHour = static_cast<std::int16_t>((time >> 11) & 0x1F);

  Require(record, kDateOffset + 2);
  const std::uint16_t date = Word(record, kDateOffset);
  entry.EntryDay = static_cast<std::int16_t>(date & 0x1F);
  entry.EntryMonth = static_cast<std::int16_t>((date >> 5) & 0x0F);
  entry.EntryYear = static_cast<std::int16_t>(1980 + (date >> 9));

  Require(record, kSizeOffset + 4);
  const std::uint32_t size =
      static_cast<std::uint32_t>(Word(record, kSizeOffset)) |
      (static_cast<std::uint32_t>(Word(record, kSizeOffset + 2)) << 16);
  entry.EntrySize = static_cast<std::int32_t>(size);

  std::string name = record.substr(kNameOffset);
  name.push_back('\0');
  name.resize(name.find('\0'));
  name.resize(kEntryNameChars, ' ');
  entry.EntryName = std::move(name);
}

}  // namespace tev

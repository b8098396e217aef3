/*
 * Turns raw bytes of RA's files into plain structs, and area totals to and from their index form.
 * Each decoder picks fields at fixed offsets and skips the rest. None of them reports an error:
 * missing bytes read as 0 and missing texts as empty, so a caller that cares about a short read
 * has to compare sizes itself.
 */
#include "records/ra_records.h"

#include "records/little_endian.h"

namespace vanto {

SystemConfigRecord DecodeSystemConfig(std::span<const uint8_t> bytes) {
  SystemConfigRecord record;
  // RA stores the menu directory as a counted text; its length byte alone bounds it.
  record.MenuDirectory = ReadCountedString(bytes, kConfigMenuPathOffset, 255);
  // A length byte above 60 is held to 60, so the text ends at byte 3149 at the latest.
  record.FileBaseDirectory =
      ReadCountedString(bytes, kConfigFileBaseOffset, kConfigFileBaseCapacity);
  return record;
}

ModemRecord DecodeModemRecord(std::span<const uint8_t> bytes) {
  return ModemRecord{ReadU8(bytes, 0), ReadI32(bytes, 6)};
}

CallerState DecodeExitInfo(std::span<const uint8_t> bytes) {
  CallerState c;
  c.ConnectSpeed = ReadU16(bytes, 0);
  c.CallerName = ReadCountedString(bytes, 241, 35);
  c.CallerLocation = ReadCountedString(bytes, 277, 255);
  c.DataPhone = ReadCountedString(bytes, 628, 15);
  c.VoicePhone = ReadCountedString(bytes, 644, 15);
  c.LastCallTime = ReadCountedString(bytes, 660, 5);
  c.LastCallDate = ReadCountedString(bytes, 666, 8);
  // The two graphics settings sit in neighbouring bytes under different masks: 08h is bit 3 of
  // byte 675, 02h is bit 1 of byte 676.
  c.AnsiGraphics = (ReadU8(bytes, 675) & 0x08) != 0;
  c.AvatarGraphics = (ReadU8(bytes, 676) & 0x02) != 0;
  for (size_t i = 0; i < 4; ++i) c.Flags[i] = ReadU8(bytes, 677 + i);
  c.SecurityLevel = ReadU16(bytes, 691);
  c.TimesCalled = ReadI32(bytes, 697);
  c.Uploads = ReadI32(bytes, 701);
  c.Downloads = ReadI32(bytes, 705);
  c.UploadKilobytes = ReadI32(bytes, 709);
  c.DownloadKilobytes = ReadI32(bytes, 713);
  c.FirstCallDate = ReadCountedString(bytes, 1128, 8);
  c.BirthDate = ReadCountedString(bytes, 1137, 255);
  c.MessageArea = ReadU16(bytes, 1194);
  c.FileArea = ReadU16(bytes, 1196);
  c.FileGroup = ReadU16(bytes, 1199);
  c.MessageGroup = ReadU16(bytes, 1207);
  c.TimeLimit = ReadU16(bytes, 1293);
  return c;
}

GroupRecord DecodeGroupRecord(std::span<const uint8_t> bytes) {
  GroupRecord g;
  g.Name = ReadCountedString(bytes, 2, 40);
  g.SecurityLevel = ReadU16(bytes, 43);
  for (size_t i = 0; i < 4; ++i) {
    g.RequiredFlags[i] = ReadU8(bytes, 45 + i);
    g.ForbiddenFlags[i] = ReadU8(bytes, 49 + i);
  }
  return g;
}

AreaRecord DecodeFileAreaRecord(std::span<const uint8_t> bytes) {
  AreaRecord a;
  a.Name = ReadCountedString(bytes, 4, 40);
  // A file area keeps its first group at 111, apart from the other three at 148 to 153, with the
  // attribute byte between them at 113. A message area has all four in a row from 206; both end up
  // in the same order in Groups.
  a.Groups = {ReadU16(bytes, 111), ReadU16(bytes, 148), ReadU16(bytes, 150),
              ReadU16(bytes, 152)};
  a.Attributes = ReadU8(bytes, 113);
  return a;
}

AreaRecord DecodeMessageAreaRecord(std::span<const uint8_t> bytes) {
  AreaRecord a;
  a.Name = ReadCountedString(bytes, 4, 40);
  a.Groups = {ReadU16(bytes, 206), ReadU16(bytes, 208), ReadU16(bytes, 210),
              ReadU16(bytes, 212)};
  a.Attributes = ReadU8(bytes, 214);
  return a;
}

FileHeaderRecord DecodeFileHeaderRecord(std::span<const uint8_t> bytes) {
  // The name takes a length byte and 12 characters, bytes 0 to 12, so the size follows at 13.
  return FileHeaderRecord{ReadCountedString(bytes, 0, 12), ReadI32(bytes, 13)};
}

AreaStats DecodeAreaStats(std::span<const uint8_t> bytes) {
  return AreaStats{ReadI32(bytes, 0), ReadI32(bytes, 4)};
}

// Must mirror DecodeAreaStats: the count goes in bytes 0 to 3, the total in bytes 4 to 7, low byte
// first.
std::array<uint8_t, kAreaStatsSize> EncodeAreaStats(const AreaStats& stats) {
  std::array<uint8_t, kAreaStatsSize> bytes{};
  WriteI32(bytes, 0, stats.FileCount);
  WriteI32(bytes, 4, stats.TotalBytes);
  return bytes;
}

// record_size must not be 0, as it is the divisor. A file of 1000 bytes with 464-byte records
// counts 2, and the 72 bytes left over are ignored.
uint16_t RecordCount(uint32_t file_size, size_t record_size) {
  // The count is 16-bit; a file of more records is held at the largest count rather
  // than wrapped to a small one.
  uint32_t count = file_size / static_cast<uint32_t>(record_size);
  return static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count);
}

}  // namespace vanto

/*
 * Translates raw record bytes into plain structs, and area totals back into bytes. The decoders
 * copy fields from fixed offsets through the little-endian readers, so a short buffer gives zeros
 * and empty strings instead of an error, and a caller that must tell the two apart has to check
 * the length itself. The functions share no state and can be called in any order.
 */
#include "records/ra_records.h"

#include "records/little_endian.h"

namespace vanto {

SystemConfigRecord DecodeSystemConfig(std::span<const uint8_t> bytes) {
  SystemConfigRecord record;
  // RA stores the menu directory as a counted text; its length byte alone bounds it.
  record.MenuDirectory = ReadCountedString(bytes, kConfigMenuPathOffset, 255);
  // Unlike the menu path, this text is held to 60 characters: a length byte of 200 still yields
  // bytes 3090 to 3149 only.
  record.FileBaseDirectory =
      ReadCountedString(bytes, kConfigFileBaseOffset, kConfigFileBaseCapacity);
  return record;
}

ModemRecord DecodeModemRecord(std::span<const uint8_t> bytes) {
  return ModemRecord{ReadU8(bytes, 0), ReadI32(bytes, 6)};
}

CallerState DecodeExitInfo(std::span<const uint8_t> bytes) {
  CallerState c;
  using namespace exit_info;
  c.ConnectSpeed = ReadU16(bytes, kConnectSpeed);
  c.CallerName = ReadCountedString(bytes, kCallerName);
  c.CallerLocation = ReadCountedString(bytes, kCallerLocation);
  c.DataPhone = ReadCountedString(bytes, kDataPhone);
  c.VoicePhone = ReadCountedString(bytes, kVoicePhone);
  c.LastCallTime = ReadCountedString(bytes, kLastCallTime);
  c.LastCallDate = ReadCountedString(bytes, kLastCallDate);
  c.AnsiGraphics = (ReadU8(bytes, kAttribute) & kAttributeAnsi) != 0;
  c.AvatarGraphics = (ReadU8(bytes, kAttribute2) & kAttribute2Avatar) != 0;
  for (size_t i = 0; i < c.Flags.size(); ++i) c.Flags[i] = ReadU8(bytes, kFlags + i);
  c.SecurityLevel = ReadU16(bytes, kSecurityLevel);
  c.TimesCalled = ReadI32(bytes, kTimesCalled);
  c.Uploads = ReadI32(bytes, kUploads);
  c.Downloads = ReadI32(bytes, kDownloads);
  c.UploadKilobytes = ReadI32(bytes, kUploadKilobytes);
  c.DownloadKilobytes = ReadI32(bytes, kDownloadKilobytes);
  c.FirstCallDate = ReadCountedString(bytes, kFirstCallDate);
  c.BirthDate = ReadCountedString(bytes, kBirthDate);
  c.MessageArea = ReadU16(bytes, kMessageArea);
  c.FileArea = ReadU16(bytes, kFileArea);
  c.FileGroup = ReadU16(bytes, kFileGroup);
  c.MessageGroup = ReadU16(bytes, kMessageGroup);
  c.TimeLimit = ReadU16(bytes, kTimeLimit);
  return c;
}

GroupRecord DecodeGroupRecord(std::span<const uint8_t> bytes) {
  GroupRecord g;
  // The length byte is at 2 and the text at 3 to 42, so the security level follows directly at 43.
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
  // The first group number stands apart from the other three, with the attribute byte right behind
  // it at 113.
  a.Groups = {ReadU16(bytes, 111), ReadU16(bytes, 148), ReadU16(bytes, 150),
              ReadU16(bytes, 152)};
  a.Attributes = ReadU8(bytes, 113);
  return a;
}

AreaRecord DecodeMessageAreaRecord(std::span<const uint8_t> bytes) {
  AreaRecord a;
  a.Name = ReadCountedString(bytes, 4, 40);
  // Here the four group numbers are adjacent, at 206 to 213, so the file area offsets cannot be
  // reused.
  a.Groups = {ReadU16(bytes, 206), ReadU16(bytes, 208), ReadU16(bytes, 210),
              ReadU16(bytes, 212)};
  a.Attributes = ReadU8(bytes, 214);
  return a;
}

FileHeaderRecord DecodeFileHeaderRecord(std::span<const uint8_t> bytes) {
  return FileHeaderRecord{ReadCountedString(bytes, kFileHeaderName),
                          ReadI32(bytes, kFileHeaderSizeOffset)};
}

AreaStats DecodeAreaStats(std::span<const uint8_t> bytes) {
  return AreaStats{ReadI32(bytes, 0), ReadI32(bytes, 4)};
}

std::array<uint8_t, kAreaStatsSize> EncodeAreaStats(const AreaStats& stats) {
  std::array<uint8_t, kAreaStatsSize> bytes{};
  // The offsets must match those in DecodeAreaStats. A FileCount of 258 is stored as 02 01 00 00.
  WriteI32(bytes, 0, stats.FileCount);
  WriteI32(bytes, 4, stats.TotalBytes);
  return bytes;
}

// record_size must not be 0, as it is the divisor. With 194-byte records a 1000-byte file counts
// 5, and the last 30 bytes are ignored.
uint16_t RecordCount(uint32_t file_size, size_t record_size) {
  // The count is 16-bit; a file of more records is held at the largest count rather
  // than wrapped to a small one.
  uint32_t count = file_size / static_cast<uint32_t>(record_size);
  // With 8-byte records, 600000 bytes make 75000, returned as 65535; the bare cast would give
  // 9464.
  return static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count);
}

}  // namespace vanto

// The RA records both programs read, decoded field by field at their offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "records/little_endian.h"

namespace vanto {

// CONFIG.RA: the programs read its first 6331 bytes.
inline constexpr size_t kSystemConfigSize = 6331;
inline constexpr size_t kConfigMenuPathOffset = 751;
inline constexpr size_t kConfigFileBaseOffset = 3089;
inline constexpr size_t kConfigFileBaseCapacity = 60;

struct SystemConfigRecord {
  std::string MenuDirectory;    // offset 751, as stored (no backslash added)
  std::string FileBaseDirectory;  // offset 3089, CountedString[60], as stored
};
// A shorter span reads as if the missing bytes were zero.
SystemConfigRecord DecodeSystemConfig(std::span<const uint8_t> bytes);

// MODEM.RA: the door reads its first 1159 bytes.
inline constexpr size_t kModemRecordSize = 1159;
struct ModemRecord {
  uint8_t Port = 0;   // 0 none, n the n-th port (FOSSIL port n - 1)
  int32_t Speed = 0;  // bits per second
};
ModemRecord DecodeModemRecord(std::span<const uint8_t> bytes);

// EXITINFO.BBS: exactly 2363 bytes are read. Where the fields read lie: 16-bit and
// 32-bit numbers, flag bytes, and CountedString fields with their capacity.
inline constexpr size_t kExitInfoSize = 2363;
namespace exit_info {
inline constexpr size_t kConnectSpeed = 0;                // 16-bit
inline constexpr CountedField kCallerName{241, 35};
inline constexpr CountedField kCallerLocation{277, 255};
inline constexpr CountedField kDataPhone{628, 15};
inline constexpr CountedField kVoicePhone{644, 15};
inline constexpr CountedField kLastCallTime{660, 5};
inline constexpr CountedField kLastCallDate{666, 8};
inline constexpr size_t kAttribute = 675;                 // bit 3: ANSI graphics
inline constexpr uint8_t kAttributeAnsi = 0x08;
inline constexpr size_t kAttribute2 = 676;                // bit 1: AVATAR graphics
inline constexpr uint8_t kAttribute2Avatar = 0x02;
inline constexpr size_t kFlags = 677;                     // 4 bytes: flag sets A to D
inline constexpr size_t kSecurityLevel = 691;             // 16-bit
inline constexpr size_t kTimesCalled = 697;               // 32-bit, as the four after it
inline constexpr size_t kUploads = 701;
inline constexpr size_t kDownloads = 705;
inline constexpr size_t kUploadKilobytes = 709;
inline constexpr size_t kDownloadKilobytes = 713;
inline constexpr CountedField kFirstCallDate{1128, 8};
inline constexpr CountedField kBirthDate{1137, 255};
inline constexpr size_t kMessageArea = 1194;              // 16-bit, as the four after it
inline constexpr size_t kFileArea = 1196;
inline constexpr size_t kFileGroup = 1199;
inline constexpr size_t kMessageGroup = 1207;
inline constexpr size_t kTimeLimit = 1293;
}  // namespace exit_info
struct CallerState {
  uint16_t ConnectSpeed = 0;
  std::string CallerName;
  std::string CallerLocation;
  std::string DataPhone;
  std::string VoicePhone;
  std::string LastCallTime;
  std::string LastCallDate;
  bool AnsiGraphics = false;
  bool AvatarGraphics = false;
  std::array<uint8_t, 4> Flags{};  // flag sets A, B, C, D; bit 0 is the first flag
  uint16_t SecurityLevel = 0;
  int32_t TimesCalled = 0;
  int32_t Uploads = 0;
  int32_t Downloads = 0;
  int32_t UploadKilobytes = 0;
  int32_t DownloadKilobytes = 0;
  std::string FirstCallDate;
  std::string BirthDate;
  uint16_t MessageArea = 0;
  uint16_t FileArea = 0;
  uint16_t FileGroup = 0;
  uint16_t MessageGroup = 0;
  uint16_t TimeLimit = 0;
};
CallerState DecodeExitInfo(std::span<const uint8_t> bytes);

// FGROUPS.RA and MGROUPS.RA share this 153-byte layout.
inline constexpr size_t kGroupRecordSize = 153;
struct GroupRecord {
  std::string Name;  // CountedString[40]; empty marks an empty record
  uint16_t SecurityLevel = 0;
  std::array<uint8_t, 4> RequiredFlags{};
  std::array<uint8_t, 4> ForbiddenFlags{};
};
GroupRecord DecodeGroupRecord(std::span<const uint8_t> bytes);

// FILES.RA (168 bytes) and MESSAGES.RA (224 bytes) decode to the same fields.
inline constexpr size_t kFileAreaRecordSize = 168;
inline constexpr size_t kMessageAreaRecordSize = 224;
struct AreaRecord {
  std::string Name;                   // CountedString[40]; empty marks an empty record
  std::array<uint16_t, 4> Groups{};   // first, second, third, fourth group number
  uint8_t Attributes = 0;             // bit 0: the area belongs to every group
};
AreaRecord DecodeFileAreaRecord(std::span<const uint8_t> bytes);
AreaRecord DecodeMessageAreaRecord(std::span<const uint8_t> bytes);

// HDR\FDB<n>.HDR: 194-byte records of which two fields are read.
inline constexpr size_t kFileHeaderRecordSize = 194;
inline constexpr CountedField kFileHeaderName{0, 12};
inline constexpr size_t kFileHeaderSizeOffset = 13;  // 32-bit
struct FileHeaderRecord {
  std::string FileName;  // CountedString[12]
  int32_t Size = 0;
};
FileHeaderRecord DecodeFileHeaderRecord(std::span<const uint8_t> bytes);

// VANTO.IDX: a plain sequence of 8-byte records, record k for file area k.
inline constexpr size_t kAreaStatsSize = 8;
struct AreaStats {
  int32_t FileCount = 0;
  int32_t TotalBytes = 0;
};
AreaStats DecodeAreaStats(std::span<const uint8_t> bytes);
std::array<uint8_t, kAreaStatsSize> EncodeAreaStats(const AreaStats& stats);

// A record file's count: its size divided by the record size, the rest dropped,
// held in 16 bits.
uint16_t RecordCount(uint32_t file_size, size_t record_size);

}  // namespace vanto

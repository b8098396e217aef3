// RA's records from spans of any length: a short span decodes as if zero-filled and
// bytes past the record change nothing, every text stays within its field, and a
// record count never claims more records than the file holds.
#include <algorithm>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "records/menu_records.h"
#include "records/ra_records.h"

namespace vanto {
namespace {

// Each Fields overload ties the compared members of one record into a tuple of references, so
// DecodeChecked can compare two decodings with a single ==. A member left out of its overload goes
// uncompared there. The fuzz entry first takes a file size and a record size from the front of the
// input to test RecordCount, then hands what is left to each decoder in turn and checks text
// lengths on the records that come back.
auto Fields(const SystemConfigRecord& r) { return std::tie(r.MenuDirectory, r.FileBaseDirectory); }
auto Fields(const ModemRecord& r) { return std::tie(r.Port, r.Speed); }
auto Fields(const GroupRecord& r) {
  return std::tie(r.Name, r.SecurityLevel, r.RequiredFlags, r.ForbiddenFlags);
}
auto Fields(const AreaRecord& r) { return std::tie(r.Name, r.Groups, r.Attributes); }
auto Fields(const FileHeaderRecord& r) { return std::tie(r.FileName, r.Size); }
auto Fields(const AreaStats& r) { return std::tie(r.FileCount, r.TotalBytes); }
auto Fields(const CallerState& c) {
  return std::tie(c.ConnectSpeed, c.CallerName, c.CallerLocation, c.DataPhone, c.VoicePhone,
                  c.LastCallTime, c.LastCallDate, c.AnsiGraphics, c.AvatarGraphics, c.Flags,
                  c.SecurityLevel, c.TimesCalled, c.Uploads, c.Downloads, c.UploadKilobytes,
                  c.DownloadKilobytes, c.FirstCallDate, c.BirthDate, c.MessageArea, c.FileArea,
                  c.FileGroup, c.MessageGroup, c.TimeLimit);
}

// The record decoded from the bytes as given equals the one decoded from exactly
// record_size bytes, the missing ones zero.
template <typename Decode>
auto DecodeChecked(std::span<const uint8_t> bytes, size_t record_size, Decode decode) {
  // With a record size of 10, a span of 4 bytes is copied whole and the resize adds 6 zeros; a
  // span of 25 is cut to 10 and the resize changes nothing.
  std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                              std::min(bytes.size(), record_size)));
  exact.resize(record_size, 0);
  auto record = decode(bytes);
  // The tuple on the right refers into a temporary record, which lives just to the end of this
  // expression, so it must not be stored.
  FUZZ_CHECK(Fields(record) == Fields(decode(std::span<const uint8_t>(exact))));
  return record;
}

}  // namespace
}  // namespace vanto

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  // The file size is a number from the input, not the input's length, so a few bytes can stand for
  // a huge file.
  const uint32_t file_size = input.Long();
  constexpr size_t kSizes[] = {kGroupRecordSize, kFileAreaRecordSize, kMessageAreaRecordSize,
                               kFileHeaderRecordSize, kAreaStatsSize, kMenuRecordSize, 1};
  const size_t record_size = kSizes[input.Byte() % std::size(kSizes)];
  const uint32_t count = RecordCount(file_size, record_size);
  FUZZ_CHECK(count * record_size <= file_size);
  // With the check above, this pins the count: for size 10 and a file of 25, 2 passes as 20 <= 25
  // < 30, but 1 fails. A count of 0xFFFF is exempt, since more records may follow it.
  FUZZ_CHECK(count == 0xFFFF || (count + 1) * uint64_t{record_size} > file_size);

  // The decoders share this view and none advances it, so their order does not matter.
  const std::span<const uint8_t> bytes = input.bytes;
  SystemConfigRecord config = DecodeChecked(bytes, kSystemConfigSize, DecodeSystemConfig);
  FUZZ_CHECK(config.MenuDirectory.size() <= 255 && config.FileBaseDirectory.size() <= 60);
  DecodeChecked(bytes, kModemRecordSize, DecodeModemRecord);
  CallerState caller = DecodeChecked(bytes, kExitInfoSize, DecodeExitInfo);
  FUZZ_CHECK(caller.CallerName.size() <= 35 && caller.CallerLocation.size() <= 255);
  FUZZ_CHECK(caller.DataPhone.size() <= 15 && caller.VoicePhone.size() <= 15);
  FUZZ_CHECK(caller.LastCallTime.size() <= 5 && caller.LastCallDate.size() <= 8);
  FUZZ_CHECK(caller.FirstCallDate.size() <= 8 && caller.BirthDate.size() <= 255);
  FUZZ_CHECK(DecodeChecked(bytes, kGroupRecordSize, DecodeGroupRecord).Name.size() <= 40);
  FUZZ_CHECK(DecodeChecked(bytes, kFileAreaRecordSize, DecodeFileAreaRecord).Name.size() <= 40);
  FUZZ_CHECK(DecodeChecked(bytes, kMessageAreaRecordSize, DecodeMessageAreaRecord).Name.size() <=
             40);
  FUZZ_CHECK(DecodeChecked(bytes, kFileHeaderRecordSize, DecodeFileHeaderRecord).FileName.size() <=
             12);
  // VANTO.IDX records go back to the bytes they came from.
  const AreaStats stats = DecodeChecked(bytes, kAreaStatsSize, DecodeAreaStats);
  std::array<uint8_t, kAreaStatsSize> again = EncodeAreaStats(stats);
  // Just the bytes the input supplied are compared; for an empty span this holds trivially.
  FUZZ_CHECK(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min(bytes.size(), kAreaStatsSize)),
                        again.begin()));
  return 0;
}

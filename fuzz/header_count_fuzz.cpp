// The indexer's count of one file database header file over any records, a partial
// record at the end, and across read blocks: the file count is the number of whole
// records, the byte total the sum of their size fields in 32 bits, and the progress
// line changes no other row of the screen.
#include "fuzz/fuzz_support.h"
#include "fuzz/memory_file_platform.h"
#include "indexer/file_base_walk.h"
#include "indexer/progress_line.h"
#include "records/little_endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  const uint32_t count = input.Word() % 1500u;
  std::vector<uint8_t> file(count * kFileHeaderRecordSize + input.Byte() % kFileHeaderRecordSize);
  const std::string_view name = input.TakeText(input.Byte() % 16);
  uint32_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const std::span<uint8_t> record = std::span(file).subspan(i * kFileHeaderRecordSize, kFileHeaderRecordSize);
    WriteCountedString(record, 0, 12, name);
    const uint32_t bytes = input.Long();
    WriteU32(record, 13, bytes);
    total += bytes;
  }
  fuzz::MemoryFilePlatform platform;
  platform.files["FDB1.HDR"] = file;
  IndexerRun run{platform, Terminal{platform}, "", "", ""};
  DosHandle handle = -1;
  FUZZ_CHECK(platform.DosOpen("FDB1.HDR", OpenMode::ReadOnly, handle) == dos::kOk);
  const ScreenModel before = platform.screen;
  HeaderBlock block;
  const AreaStats stats = CountHeaderFile(run, handle, "FDB1.HDR", block);
  FUZZ_CHECK(stats.FileCount == static_cast<int32_t>(count) && stats.TotalBytes == static_cast<int32_t>(total));
  for (size_t row = 0; row < kScreenRows; ++row)
    if (row + 1 != kProgressRow) FUZZ_CHECK(platform.screen.cells[row] == before.cells[row]);
  return 0;
}

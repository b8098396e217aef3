#include "indexer/file_base_walk.h"

#include <algorithm>
#include <memory>
#include <span>

#include "indexer/progress_line.h"
#include "records/little_endian.h"

namespace vanto {
namespace {

inline constexpr size_t kBlockAlignment = 64;
inline constexpr size_t kBlockBytes = size_t{kHeaderBlockRecords} * kFileHeaderRecordSize;
// Reports of a failed walk stand where the finished walk leaves the cursor.
inline constexpr uint8_t kReportRow = 8;

// The size fields of a block of whole records, added in 32 bits. The walk's inner loop:
// the bytes are known to be there, so they are read without a bounds test.
uint32_t SumOfSizes(const uint8_t* records, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    sum += LoadU32(records + i * kFileHeaderRecordSize + kFileHeaderSizeOffset);
  }
  return sum;
}

}  // namespace

uint8_t* HeaderBlock::Data() {
  if (storage.empty()) storage.resize(kBlockBytes + kBlockAlignment);
  void* start = storage.data();
  size_t space = storage.size();
  return static_cast<uint8_t*>(std::align(kBlockAlignment, kBlockBytes, start, space));
}

std::string HeaderFilePath(const std::string& file_base_path, uint32_t area) {
  return file_base_path + "HDR\\FDB" + std::to_string(area) + ".HDR";
}

AreaStats CountHeaderFile(IndexerRun& run, DosHandle handle, const std::string& path,
                          HeaderBlock& block) {
  uint32_t size = 0;
  int error = run.platform.DosFileSize(handle, size);
  if (error != dos::kOk) {
    run.platform.DosClose(handle);
    IndexerFileError(run, error, path, kReportRow);
  }
  uint32_t remaining = size / static_cast<uint32_t>(kFileHeaderRecordSize);
  uint8_t* buffer = block.Data();

  // The sum is kept in 32 bits and wraps, as the index record holds it.
  uint32_t total_bytes = 0;
  int32_t file_count = 0;
  while (remaining > 0) {
    const uint32_t records = std::min(remaining, kHeaderBlockRecords);
    const uint32_t wanted = records * static_cast<uint32_t>(kFileHeaderRecordSize);
    uint32_t got = 0;
    error = run.platform.DosRead(handle, buffer, wanted, got);
    // A file that shrank under the walk comes up short: a read error, not a guess.
    if (error == dos::kOk && got != wanted) error = dos::kReadError;
    if (error != dos::kOk) {
      run.platform.DosClose(handle);
      IndexerFileError(run, error, path, kReportRow);
    }
    const std::span<const uint8_t> bytes(buffer, wanted);
    total_bytes += SumOfSizes(buffer, records);
    file_count += static_cast<int32_t>(records);
    remaining -= records;
    const FileHeaderRecord last = DecodeFileHeaderRecord(
        bytes.subspan((records - 1) * kFileHeaderRecordSize, kFileHeaderRecordSize));
    ShowProgress(run.platform, last.FileName, static_cast<int32_t>(total_bytes), file_count);
  }
  return AreaStats{file_count, static_cast<int32_t>(total_bytes)};
}

std::vector<uint8_t> WalkFileBase(IndexerRun& run) {
  std::vector<uint8_t> index;
  HeaderBlock block;
  for (uint32_t area = 1;; ++area) {
    const std::string path = HeaderFilePath(run.FileBasePath, area);
    DosHandle handle = -1;
    // Any reason a header file does not open ends the walk: it is the normal end.
    if (run.platform.DosOpen(path, OpenMode::ReadOnly, handle) != dos::kOk) break;
    ShowAreaNumber(run.platform, area);
    const AreaStats stats = CountHeaderFile(run, handle, path, block);
    const int error = run.platform.DosClose(handle);
    if (error != dos::kOk) IndexerFileError(run, error, path, kReportRow);
    const auto record = EncodeAreaStats(stats);
    index.insert(index.end(), record.begin(), record.end());
  }
  return index;
}

}  // namespace vanto

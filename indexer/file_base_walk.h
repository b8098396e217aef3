// The walk over HDR\FDB1.HDR, HDR\FDB2.HDR, ... in the file-base directory: one
// AreaStats record per header file, until a header file cannot be opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indexer/indexer.h"
#include "records/ra_records.h"

namespace vanto {

// Header records read per request: blocks of about 128 KiB keep the walk as fast as
// copying the files, and the screen follows the walk once per block.
inline constexpr uint32_t kHeaderBlockRecords = 675;

// The read buffer of the walk, one for the run. Its start is aligned to 64 bytes: the
// host's copy into a buffer a few bytes past such a boundary can be several times slower.
struct HeaderBlock {
  std::vector<uint8_t> storage;
  uint8_t* Data();
};

std::string HeaderFilePath(const std::string& file_base_path, uint32_t area);

// Counts one open header file: its size divided by 194 records, each read and added.
// A record that cannot be read whole is a fatal read error.
AreaStats CountHeaderFile(IndexerRun& run, DosHandle handle, const std::string& path,
                          HeaderBlock& block);

// The content of VANTO.IDX: the records of areas 1 to N, where header file N + 1 is the
// first that cannot be opened.
std::vector<uint8_t> WalkFileBase(IndexerRun& run);

}  // namespace vanto

// What the benchmarks run on: the largest catalogue a door shows (255 groups, 2048
// areas, a description for every group, VANTO.IDX) and a file base of header records
// for the indexer, generated once and reused while its stamp matches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ra_writer.h"

namespace vanto::bench {

inline constexpr uint16_t kLargestGroups = 255;
inline constexpr uint16_t kLargestAreas = 2048;
// Each area belongs to four groups, so every group lists about 32 areas and fills
// its pane.
inline constexpr uint8_t kPaneRows = 17;
// The caller starts in the middle of both lists, so a move either way changes group.
inline constexpr uint16_t kStartGroup = 128;

// Fills bbs with the largest catalogue and writes it; the door runs in bbs.NodeDir()
// with RA=bbs.RaDir() and its program linked into bbs.HomeDir().
void WriteLargestBbs(testing::RaInstallation& bbs);
// The same shape with areas areas and as many groups, at most 255.
void WriteBbsOfAreas(testing::RaInstallation& bbs, uint16_t areas);

struct FileBase {
  std::filesystem::path ra_directory;  // holds CONFIG.RA naming the file base
  std::vector<std::filesystem::path> header_files;
  uint64_t records = 0;
  uint64_t bytes = 0;
};

// areas header files of records_per_area records each under root. Files left by an
// earlier run with the same shape are reused; anything else is written afresh.
FileBase EnsureFileBase(const std::filesystem::path& root, uint32_t areas,
                        uint32_t records_per_area);

}  // namespace vanto::bench

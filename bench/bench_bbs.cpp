/*
 * Builds the data the benchmarks read: an installation whose names, group links and counters
 * follow from the group and area numbers, and a tree of header files for the indexer.
 * WriteBbsOfAreas fills the fields of bbs, lets bbs.Write() store them, then adds the description
 * texts and VANTO.IDX under the home directory. EnsureFileBase works out paths and totals before
 * it looks at the disk, so a reused tree and a new one are described alike.
 */
#include "bench/bench_bbs.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vanto::bench {
namespace {

namespace fs = std::filesystem;

// Names as long as the panes are wide, so every row carries a full field.
std::string GroupName(uint16_t number) {
  std::string name = "Group " + std::to_string(number) + " - programs, sources and texts";
  name.resize(40, '.');
  return name;
}

std::string AreaName(uint16_t number) {
  std::string name = "Area " + std::to_string(number) + " - uploads checked by the sysop";
  // Area 2048 gives exactly 40 characters; shorter numbers are padded with dots and a five-digit
  // one loses its last letter.
  name.resize(40, '.');
  return name;
}

std::string DescriptionText(uint16_t group) {
  std::string text;
  for (int line = 1; line <= 5; ++line) {
    std::string row = "Group " + std::to_string(group) + ", line " + std::to_string(line) + ":";
    row.resize(30, '=');
    text += row + "\r\n";
  }
  return text;
}

std::string Stamp(uint32_t areas, uint32_t records_per_area) {
  return "header files " + std::to_string(areas) + " x " + std::to_string(records_per_area) +
         " records of " + std::to_string(kFileHeaderRecordSize) + " bytes\n";
}

// A file that cannot be opened reads as empty text, which never equals a stamp.
std::string ReadSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void WriteLargestBbs(testing::RaInstallation& bbs) { WriteBbsOfAreas(bbs, kLargestAreas); }

void WriteBbsOfAreas(testing::RaInstallation& bbs, uint16_t areas) {
  const uint16_t groups = std::min(areas, kLargestGroups);
  bbs.modem_port = 1;
  bbs.file_groups.clear();
  for (uint16_t g = 1; g <= groups; ++g) bbs.file_groups.push_back({GroupName(g)});
  bbs.file_areas.clear();
  for (uint16_t a = 1; a <= areas; ++a) {
    // The + 1 after the remainder keeps the result in 1 to groups. With 255 groups, area 1 joins
    // groups 2, 66, 130 and 194; with 64 groups the four offsets fall on the same group.
    auto group = [a, groups](int offset) { return static_cast<uint16_t>((a + offset) % groups + 1); };
    bbs.file_areas.push_back({AreaName(a), {group(0), group(64), group(128), group(192)}});
  }
  testing::CfgSpec& cfg = bbs.cfg;
  cfg.group_x = 1;
  cfg.group_y = 1;
  cfg.area_x = 41;
  cfg.area_y = 1;
  cfg.group_rows = kPaneRows;
  cfg.area_rows = kPaneRows;
  cfg.description_x = 2;
  cfg.description_y = 18;
  cfg.stats_x = 42;
  cfg.stats_y = 20;
  cfg.stats_width = 38;
  bbs.caller.FileGroup = std::min(kStartGroup, groups);
  // An area of the start group: area a is in group (a % groups) + 1.
  bbs.caller.FileArea = static_cast<uint16_t>(bbs.caller.FileGroup - 1);
  bbs.Write();

  for (uint16_t g = 1; g <= groups; ++g)
    testing::WriteText(bbs.HomeDir() / "DESCRIPT" / ("FG" + std::to_string(g) + ".TXT"),
                       DescriptionText(g));
  testing::Bytes index;
  for (uint16_t a = 1; a <= areas; ++a) {
    auto record = EncodeAreaStats(AreaStats{a * 7, a * 123457});
    index.insert(index.end(), record.begin(), record.end());
  }
  testing::WriteBytes(bbs.HomeDir() / "VANTO.IDX", index);
}

FileBase EnsureFileBase(const fs::path& root, uint32_t areas, uint32_t records_per_area) {
  FileBase base;
  base.ra_directory = root / "RA";
  const fs::path headers = root / "FDB" / "HDR";
  for (uint32_t n = 1; n <= areas; ++n)
    base.header_files.push_back(headers / ("FDB" + std::to_string(n) + ".HDR"));
  base.records = uint64_t{areas} * records_per_area;
  base.bytes = base.records * kFileHeaderRecordSize;

  const fs::path stamp = root / "STAMP";
  const std::string wanted = Stamp(areas, records_per_area);
  std::error_code ignored;
  // Only the stamp's text is compared; the header files themselves are not looked at.
  if (fs::exists(stamp) && ReadSmallFile(stamp) == wanted) return base;

  // Everything under root goes, so the caller must name a directory that holds nothing else.
  fs::remove_all(root, ignored);
  fs::create_directories(headers);
  fs::create_directories(base.ra_directory);
  testing::WriteBytes(
      base.ra_directory / "CONFIG.RA",
      testing::EncodeSystemConfig((root / "MENUS").string() + "/", (root / "FDB").string() + "/"));
  // Counts on across the files, so a name is not repeated from one area to the next.
  uint32_t serial = 0;
  for (const fs::path& file : base.header_files) {
    testing::Bytes bytes;
    bytes.reserve(size_t{records_per_area} * kFileHeaderRecordSize);
    for (uint32_t r = 0; r < records_per_area; ++r, ++serial) {
      std::string name = std::to_string(serial);
      // Seven digits keep the name in 8.3 form up to serial 9999999: serial 42 becomes
      // F0000042.ZIP.
      name = "F" + std::string(name.size() < 7 ? 7 - name.size() : 0, '0') + name + ".ZIP";
      // The product may wrap, being unsigned; the remainder keeps the value within 1000 to
      // 4000999, and serial 1 gives 8919.
      testing::Bytes record =
          testing::EncodeFileHeader(name, static_cast<int32_t>(1000 + (serial * 7919u) % 4000000u));
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    testing::WriteBytes(file, bytes);
  }
  // Written last, so a run that stops among the header files leaves no stamp and the next one
  // starts afresh.
  testing::WriteText(stamp, wanted);
  return base;
}

}  // namespace vanto::bench

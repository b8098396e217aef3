/*
 * Fills a test installation with enough content to try the example door. WriteExampleDoor first
 * sets the groups, areas and caller in the RaInstallation and has it written out, then copies the
 * example files over it, and last writes the description texts and the index. The later steps use
 * the group and area numbers set up in the first.
 */
#include "support/example_door.h"

#include <filesystem>
#include <string>

namespace vanto::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kGroups = 8;

// Five lines of up to 30 characters, different for every group and area.
std::string Description(const std::string& what, uint16_t number) {
  std::string text;
  for (int line = 1; line <= 5; ++line) {
    text += what + " " + std::to_string(number) + ", line " + std::to_string(line) + ": " +
            std::string(static_cast<size_t>((number * 7 + line * 3) % 9), '*') + "\r\n";
  }
  return text;
}

void AppendLittleEndian(Bytes& out, uint32_t value) {
  // Lowest byte first, always four bytes: 123457 (1E241h) becomes 41 E2 01 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

void WriteExampleDoor(RaInstallation& bbs, const fs::path& examples) {
  bbs.file_groups = {{"Utilities"},   {"Communications"}, {"Games"}, {"Graphics & Art"},
                     {"Programming"}, {"Demoscene"},      {"Amiga"}, {"Internet Tools"}};
  bbs.file_areas.clear();
  // Groups of 20, 19, ... 13 areas: every pane of the examples (13 rows) scrolls.
  for (uint16_t group = 1; group <= kGroups; ++group) {
    for (uint16_t n = 1; n <= 21 - group; ++n) {
      bbs.file_areas.push_back({bbs.file_groups[group - 1u].name + " area " + std::to_string(n),
                                {group, 0, 0, 0}});
    }
  }
  bbs.caller.FileGroup = 1;
  bbs.caller.FileArea = 1;
  bbs.modem_port = 1;
  bbs.Write();
  for (const fs::directory_entry& entry : fs::directory_iterator(examples)) {
    // Names that begin with a dot are left out of the copy.
    if (entry.path().filename().string().starts_with(".")) continue;
    fs::copy(entry.path(), bbs.HomeDir() / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  const fs::path descriptions = bbs.HomeDir() / "DESCRIPT";
  for (uint16_t group = 1; group <= kGroups; ++group) {
    WriteText(descriptions / ("FG" + std::to_string(group) + ".TXT"), Description("Group", group));
  }
  Bytes index;
  // Areas are numbered straight through all the groups, 1 to 132, and not afresh in each.
  for (uint16_t area = 1; area <= bbs.file_areas.size(); ++area) {
    WriteText(descriptions / ("FA" + std::to_string(area) + ".TXT"), Description("Area", area));
    // Two values of four bytes for each area, in area order, so the entry of area n starts at
    // offset (n - 1) * 8; area 2 holds 6 and 246914.
    AppendLittleEndian(index, area * 3u);
    AppendLittleEndian(index, area * 123457u);
  }
  WriteBytes(bbs.HomeDir() / "VANTO.IDX", index);
}

}  // namespace vanto::testing

// An installation of the examples' files (layout, colours, backdrop, descriptions) as a
// new door has them, with a catalogue of eight file groups and an index for the
// statistics line; a test may then change a line of VANTO.CFG or VANTO.COL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ra_writer.h"

namespace vanto::e2e {

// areas_per_group areas in each of the eight groups; with descriptions set, every group
// and area has a description file of its own.
inline void InstallExamples(testing::RaInstallation& bbs, int areas_per_group = 8,
                            bool descriptions = false) {
  namespace fs = std::filesystem;
  bbs.file_groups = {{"Utilities"}, {"Communications"}, {"Games"},   {"Graphics & Art"},
                     {"Programming"}, {"Demoscene"},    {"Amiga"},   {"Internet Tools"}};
  bbs.file_areas.clear();
  for (uint16_t g = 1; g <= 8; ++g)
    for (int a = 1; a <= areas_per_group; ++a)
      bbs.file_areas.push_back({"Area " + std::to_string(g) + "." + std::to_string(a), {g}});
  bbs.caller.FileGroup = 1;
  bbs.caller.FileArea = 3;
  bbs.modem_port = 1;  // the caller on FOSSIL port 0
  bbs.Write();
  for (const fs::directory_entry& entry : fs::directory_iterator(VANTO_SOURCE_DIR "/examples")) {
    if (entry.path().filename().string().starts_with(".")) continue;
    fs::copy(entry.path(), bbs.HomeDir() / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  if (descriptions) {
    for (size_t n = 1; n <= bbs.file_groups.size(); ++n)
      testing::WriteText(bbs.HomeDir() / "DESCRIPT" / ("FG" + std::to_string(n) + ".TXT"),
                         "All about " + bbs.file_groups[n - 1].name + "\r\nline two\r\n");
    for (size_t n = 1; n <= bbs.file_areas.size(); ++n)
      testing::WriteText(bbs.HomeDir() / "DESCRIPT" / ("FA" + std::to_string(n) + ".TXT"),
                         "Area " + std::to_string(n) + " holds\r\nfiles of " + std::to_string(n) +
                             " kinds\r\nand more\r\n");
  }
  testing::Bytes index;
  for (uint32_t n = 1; n <= bbs.file_areas.size(); ++n) {
    for (uint32_t value : {n * 3, n * 123456}) {
      for (int shift = 0; shift < 32; shift += 8) index.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  testing::WriteBytes(bbs.HomeDir() / "VANTO.IDX", index);
}

// Line `line` (from 1) of one of the door's settings files replaced by value.
inline void SetLine(const std::filesystem::path& file, size_t line, const std::string& value) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  std::string each;
  while (std::getline(text, each)) lines.push_back(each);
  lines.at(line - 1) = value + "\r";
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  testing::WriteText(file, out);
}

}  // namespace vanto::e2e

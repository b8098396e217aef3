// Writes the demo BBS: RA's files, a node directory, the door's home with its settings,
// descriptions and an ANSI backdrop, and a file base for the indexer.
//   make_demo_bbs <directory>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/ra_writer.h"

namespace {

using vanto::testing::AreaSpec;
using vanto::testing::GroupSpec;
using vanto::testing::RaInstallation;

const char* const kGroups[] = {
    "Utilities",        "Communications",   "Games",           "Graphics & Art",
    "Programming",      "Sysop's Corner",   "Music Trackers",  "Demoscene",
    "Text Files",       "Amiga Corner",     "Coming Soon",     "Internet Tools",
};

std::string Esc(const std::string& sequence) { return "\x1B[" + sequence; }

// A backdrop in CP437 box characters with ANSI colours: a title bar, rules above and
// below the two 40-column panes, and a help line. The panes and the panel are drawn
// over it.
std::string Backdrop() {
  std::string ans = Esc("0m") + Esc("2J") + Esc("1;1H");
  ans += Esc("0;1;37;44m") + std::string(80, ' ');
  ans += Esc("1;26H") + "\xFE VANTO Area Selection \xFE";
  ans += Esc("2;1H") + Esc("0;36;40m") + std::string(79, '\xC4');
  ans += Esc("2;3H") + Esc("1;33m") + " File groups ";
  ans += Esc("2;43H") + " File areas ";
  ans += Esc("0;36;40m") + Esc("16;1H") + std::string(79, '\xC4');
  ans += Esc("18;36H") + Esc("0;35m") + "\xB0\xB1\xB2\xDB\xB2\xB1\xB0";
  ans += Esc("23;1H") + Esc("0;37;44m") + std::string(79, ' ');
  ans += Esc("23;3H") + "\x18\x19 move  \x11\x10 pane  PgUp/PgDn page  Enter pick  Esc Esc leave";
  ans += Esc("0m");
  return ans;
}

}  // namespace

int main(int argc, char** argv) {
  bool caller_on_line = argc == 3 && std::string(argv[2]) == "--caller";
  if (argc != 2 && !caller_on_line) {
    std::fprintf(stderr, "usage: make_demo_bbs <directory> [--caller]\n");
    return 2;
  }
  std::filesystem::path root = argv[1];
  std::filesystem::remove_all(root);
  RaInstallation bbs(root);

  bbs.file_groups.clear();
  for (const char* name : kGroups) bbs.file_groups.push_back(GroupSpec{name});
  bbs.file_groups[5].security = 32000;  // Sysop's Corner: the caller may not enter
  bbs.file_groups[10].name = "Coming Soon";  // a group that no area names

  bbs.file_areas.clear();
  const char* const topics[] = {"Archivers", "Disk tools", "Editors", "Viewers", "Shells",
                                "Anti-virus", "Backup", "Memory managers", "Fonts",
                                "Screen savers", "Benchmarks", "Installers"};
  for (uint16_t g = 1; g <= 12; ++g) {
    if (g == 11) continue;
    int count = g == 1 ? 30 : 4 + (g * 3) % 9;
    for (int k = 0; k < count; ++k) {
      std::string name = std::string(kGroups[g - 1]) + ": " + topics[k % 12];
      if (k >= 12) name += " " + std::to_string(k / 12 + 1);
      bbs.file_areas.push_back(AreaSpec{name.substr(0, 40), {g, 0, 0, 0}});
    }
  }
  bbs.file_areas.push_back(AreaSpec{"New uploads (every group)", {0, 0, 0, 0}, 0x01});

  bbs.message_groups = {{"Local"}, {"FidoNet"}, {"Sysops only", 32000}};
  bbs.message_areas = {{"Local chat", {1}},  {"Buy & sell", {1}},  {"FidoNet: Netmail", {2}},
                       {"FidoNet: BBS ads", {2}}, {"Announcements", {0}, 0x01}};

  bbs.caller = RaInstallation::DefaultCaller();
  bbs.caller.CallerName = "Grace Hopper";
  bbs.caller.CallerLocation = "Arlington, VA";
  bbs.caller.AvatarGraphics = true;
  bbs.caller.Flags = {0x81, 0x05, 0x00, 0xF0};
  bbs.caller.Uploads = 17;
  bbs.caller.UploadKilobytes = 4312;
  bbs.caller.Downloads = 203;
  bbs.caller.DownloadKilobytes = 88120;
  bbs.caller.FileGroup = 1;
  bbs.caller.FileArea = 5;

  bbs.cfg.group_x = 1;
  bbs.cfg.group_y = 2;
  bbs.cfg.area_x = 41;
  bbs.cfg.area_y = 2;
  bbs.cfg.group_rows = 13;
  bbs.cfg.area_rows = 13;
  bbs.cfg.description_x = 3;
  bbs.cfg.description_y = 16;
  bbs.cfg.stats_x = 42;
  bbs.cfg.stats_y = 19;
  bbs.cfg.stats_template = "$FILES:4 files, $KBYTES KB in $AREANAME";
  bbs.cfg.stats_width = 38;
  bbs.ans_text = Backdrop();

  // A file base for the indexer: a few files in every area.
  for (size_t n = 1; n <= bbs.file_areas.size(); ++n) {
    std::vector<std::pair<std::string, int32_t>> files;
    for (size_t k = 0; k < (n * 7) % 23; ++k)
      files.push_back({"FILE" + std::to_string(k) + ".ZIP", static_cast<int32_t>(1024 * (k + 1) * n)});
    bbs.file_headers.push_back(files);
  }
  bbs.Write();

  auto description = [&](const std::string& name, const std::string& text) {
    vanto::testing::WriteText(bbs.HomeDir() / "DESCRIPT" / name, text);
  };
  description("FG1.TXT", "Tools that keep a PC running:\r\narchivers, editors, disk\r\n"
                         "utilities and more.\r\n\r\nUpdated every week.\r\n");
  description("FG3.TXT", "Shareware and freeware games,\r\nfrom text adventures to\r\n"
                         "VGA platformers.\r\n");
  description("FG8.TXT", "Demos and intros from the\r\nscene. Best viewed with a\r\n"
                         "Sound Blaster.\r\n");
  description("FA1.TXT", "ARJ, LHA, PKZIP, RAR, ZOO:\r\nevery archiver a sysop\r\nneeds.\r\n");
  description("FA3.TXT", "Text editors big and small.\r\n");
  // With a caller on the line, the node's own MODEM.RA (read before RA's) names port 1.
  if (caller_on_line)
    vanto::testing::WriteBytes(bbs.NodeDir() / "MODEM.RA", vanto::testing::EncodeModem(1, 38400));
  std::printf("%s\n", root.c_str());
  return 0;
}

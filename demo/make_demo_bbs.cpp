// Writes the demo BBS: RA's files, a node directory and a file base for the indexer,
// and the door's home with the installed examples (settings, colours, backdrop,
// descriptions) copied in, so the demo shows what a sysop starts from. The node menu
// is left to vanto-menu, as on a real BBS. CONFIG.RA holds the host's own paths (C:\...
// with backslashes in the Windows build, which the Windows zip ships).
//   make_demo_bbs <directory> <examples> [--caller]
// A relative <examples> is taken from the current directory, as any path; one that
// leads to no examples is named before anything is written. The directory is written
// afresh: it must be absent, empty or an earlier demo BBS, so that a mistyped name can
// never wipe a real BBS.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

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

// Where the examples are: beside the program in the Windows zip; in the source tree or
// under an install's share/vanto elsewhere.
#ifdef _WIN32
constexpr const char* kExamplesHint = "the examples folder of the unzipped door";
#else
constexpr const char* kExamplesHint =
    "the source tree's examples, " VANTO_EXAMPLES_DIR ", or an install's share/vanto/examples";
#endif

// The directory of the examples, made absolute, or empty with the reason on standard
// error.
std::filesystem::path ExamplesDir(const char* given) {
  std::error_code error;
  std::filesystem::path dir = std::filesystem::absolute(given, error);
  if (error) dir = given;
  if (!std::filesystem::is_directory(dir, error)) {
    std::fprintf(stderr,
                 "make_demo_bbs: %s is no directory of examples (%s); give %s\n",
                 dir.string().c_str(), error ? error.message().c_str() : "not a directory", kExamplesHint);
    return {};
  }
  if (!std::filesystem::is_regular_file(dir / "VANTO.CFG", error)) {
    std::fprintf(stderr, "make_demo_bbs: %s holds no VANTO.CFG: it is not the examples; give %s\n",
                 dir.string().c_str(), kExamplesHint);
    return {};
  }
  return dir;
}

// An earlier demo holds its three directories and nothing else.
bool MayBeWrittenAfresh(const std::filesystem::path& root) {
  std::error_code error;
  if (!std::filesystem::exists(root, error)) return !error;
  if (!std::filesystem::is_directory(root, error)) return false;
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    names.insert(entry.path().filename().string());
  }
  if (error) return false;
  return names.empty() || (names == std::set<std::string>{"DOOR", "NODE1", "RA"} &&
                           std::filesystem::exists(root / "DOOR" / "VANTO.CFG", error));
}

int Run(const std::filesystem::path& root, const std::filesystem::path& examples, bool caller_on_line);

}  // namespace

int main(int argc, char** argv) {
  bool caller_on_line = argc == 4 && std::string(argv[3]) == "--caller";
  if (argc != 3 && !caller_on_line) {
    std::fprintf(stderr, "usage: make_demo_bbs <directory> <examples> [--caller]\n");
    return 2;
  }
  std::filesystem::path examples = ExamplesDir(argv[2]);
  if (examples.empty()) return 1;
  try {
    std::filesystem::path root = std::filesystem::absolute(argv[1]).make_preferred();
    if (!MayBeWrittenAfresh(root)) {
      std::fprintf(stderr, "make_demo_bbs: %s is not empty and not a demo BBS: name a new directory\n",
                   root.string().c_str());
      return 1;
    }
    return Run(root, examples, caller_on_line);
  } catch (const std::filesystem::filesystem_error& error) {
    std::fprintf(stderr, "make_demo_bbs: %s\n", error.what());
    return 1;
  }
}

namespace {

int Run(const std::filesystem::path& root, const std::filesystem::path& examples, bool caller_on_line) {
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

  // A file base for the indexer: a few files in every area.
  for (size_t n = 1; n <= bbs.file_areas.size(); ++n) {
    std::vector<std::pair<std::string, int32_t>> files;
    for (size_t k = 0; k < (n * 7) % 23; ++k)
      files.push_back({"FILE" + std::to_string(k) + ".ZIP", static_cast<int32_t>(1024 * (k + 1) * n)});
    bbs.file_headers.push_back(files);
  }
  bbs.Write();
  // The host's own separators throughout, as a sysop's CONFIG.RA holds them.
  const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
  vanto::testing::WriteBytes(bbs.RaDir() / "CONFIG.RA",
                             vanto::testing::EncodeSystemConfig(bbs.MenuDir().string(),
                                                                bbs.FileBaseDir().string() + separator));

  // The door's own files are the examples, VANTO.CFG included, as they are installed:
  // the source tree's dot files (.gitattributes) are not.
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().filename().string().starts_with(".")) continue;
    // Removed first: mingw's copy refuses to overwrite an existing file.
    const std::filesystem::path target = bbs.HomeDir() / entry.path().filename();
    std::filesystem::remove_all(target);
    std::filesystem::copy(entry.path(), target, std::filesystem::copy_options::recursive);
  }
  std::filesystem::remove(bbs.NodeMenu());
  // With a caller on the line, the node's own MODEM.RA (read before RA's) names port 1.
  if (caller_on_line)
    vanto::testing::WriteBytes(bbs.NodeDir() / "MODEM.RA", vanto::testing::EncodeModem(1, 38400));
  std::printf("%s\n", root.string().c_str());
  return 0;
}

}  // namespace

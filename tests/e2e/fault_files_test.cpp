// Files that change under a running door: the node menu's file system filling up or
// turning read-only before the hand-back, and the indexer replacing VANTO.IDX while
// doors read it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/fault_checks.h"
#include "support/process_runner.h"

namespace vanto::e2e {
namespace {

namespace fs = std::filesystem;

// A small tmpfs mounted over a directory for the life of the object; what the directory
// held is copied onto it. Mounting needs root; without it the test is skipped.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& directory) : directory_(directory) {
    std::vector<std::pair<fs::path, testing::Bytes>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
      files.emplace_back(entry.path().filename(), testing::ReadBytes(entry.path()));
    if (geteuid() != 0) {
      error_ = "mounting a tmpfs needs root";
      return;
    }
    if (mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") != 0) {
      error_ = std::string("mount failed: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
    for (const auto& [name, bytes] : files) testing::WriteBytes(directory / name, bytes);
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  const std::string& Error() const { return error_; }

  // Writes a filler file until the file system has no byte left.
  void Fill() const {
    FILE* filler = std::fopen((directory_ / "FILLER").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::string block(4096, 'F');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    while (std::fputc('F', filler) != EOF) {
    }
    std::fclose(filler);
  }

  bool RemountReadOnly() const {
    return mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }

 private:
  fs::path directory_;
  bool mounted_ = false;
  std::string error_;
};

std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct DiskCase {
  const char* name;
  bool read_only;  // else full
  int status;      // 0: the choice landed
};

// A full disk has no room for the replace's temporary file, but record 2 needs no new
// block where it lies: the hand-back rewrites it in place. A read-only file system
// takes neither, and the old menu stays.
TEST(FaultFiles, AHandBackOnAFullOrReadOnlyDisk) {
  const std::vector<DiskCase> cases = {
      {"menu directory full", false, 0},
      // A read-only file system refuses the temporary file as DOS refuses a write to a
      // write-protected disk: access denied.
      {"menu directory read-only", true, 5},
  };
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    fixture.bbs.modem_port = 1;
    fixture.bbs.Write();
    SmallFileSystem disk(fixture.bbs.MenuDir());
    if (!disk.Error().empty()) GTEST_SKIP() << disk.Error();
    if (!c.read_only) disk.Fill();
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    const std::vector<std::string> names_before = Names(fixture.bbs.MenuDir());

    SessionOptions options;
    options.write_installation = false;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
    if (c.read_only) {
      ASSERT_TRUE(disk.RemountReadOnly()) << std::strerror(errno);
    }
    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), c.status) << door.Dump();
    const fs::path menus = fixture.bbs.MenuDir();
    if (c.status == 0) {
      EXPECT_EQ(door.Stderr(), "vanto: the hand-back rewrote " + (menus / "VANTO-1.MNU").string() +
                                   " in place: the temporary file in " + menus.string() +
                                   " cannot be written (No space left on device)\n");
      EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()),
                RewrittenMenu(menu_before, "FILEMENU /FG=1 /F=1"));
    } else {
      const std::string report = "\xE2\x96\xA0 Error - File error " + std::to_string(c.status) +
                                 " on " + menus.string() + "\\VANTO-1.MNU\n";
      EXPECT_NE(door.Stderr().find(report), std::string::npos) << door.Dump();
      EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
    }
    EXPECT_EQ(Names(fixture.bbs.MenuDir()), names_before) << "no temporary file is left behind";
    ExpectHostTerminalRestored(door);
  }
}

// Three areas in one group; the statistics line shows "<files> files, <KB> KB".
void IndexedBase(testing::RaInstallation& bbs, int32_t scale) {
  bbs.file_areas = {{"Uploads", {1, 0, 0, 0}}, {"Games", {1, 0, 0, 0}}, {"Tools", {1, 0, 0, 0}}};
  bbs.file_headers.clear();
  for (int area = 1; area <= 3; ++area) {
    std::vector<std::pair<std::string, int32_t>> headers;
    for (int file = 1; file <= area * scale; ++file)
      headers.emplace_back("F" + std::to_string(file) + ".ZIP", 2048);
    bbs.file_headers.push_back(headers);
  }
}

testing::ProcessResult RunIndexer(const testing::RaInstallation& bbs) {
  testing::ProcessSpec spec;
  spec.program = bbs.HomeDir() / "vantoidx";
  spec.environment = {{"RA", bbs.RaDir().string()}, {"PATH", "/usr/bin:/bin"}};
  spec.directory = bbs.HomeDir();
  return testing::RunProcess(spec);
}

testing::Bytes IndexBytes(const std::vector<std::pair<int32_t, int32_t>>& records) {
  testing::Bytes bytes;
  for (const auto& [files, size] : records)
    for (int32_t value : {files, size})
      for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
  return bytes;
}

TEST(FaultFiles, TheIndexerReplacesTheIndexWhileDoorsKeepReadingTheOneTheyOpened) {
  E2eBbs fixture;
  IndexedBase(fixture.bbs, 1);
  fixture.bbs.modem_port = 1;
  fixture.bbs.Write();
  fs::create_symlink(testing::VantoIdxBinary(), fixture.bbs.HomeDir() / "vantoidx");
  testing::ProcessResult first = RunIndexer(fixture.bbs);
  ASSERT_EQ(first.status, 0) << first.err;

  SessionOptions options;
  options.write_installation = false;
  DoorSession door(fixture.bbs, options);
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Tools")) << door.Dump();
  door.SendCaller("\r");  // into the area pane, which shows the statistics line
  ASSERT_TRUE(door.WaitFor(Side::Caller, "1 files,     2 KB")) << door.Dump();

  // The file base grows tenfold; the indexer runs over and over while the caller moves.
  IndexedBase(fixture.bbs, 10);
  fixture.bbs.Write();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    testing::ProcessResult again = RunIndexer(fixture.bbs);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(testing::ReadBytes(fixture.bbs.HomeDir() / "VANTO.IDX"),
              IndexBytes({{10, 20480}, {20, 40960}, {30, 61440}}));
    door.SendCaller("\x1B[B");
    ASSERT_TRUE(door.WaitFor(Side::Caller, "2 files,     4 KB")) << door.Dump();
    door.SendCaller("\x1B[B");
    ASSERT_TRUE(door.WaitFor(Side::Caller, "3 files,     6 KB")) << door.Dump();
    door.SendCaller("\x1B[A\x1B[A");
    ASSERT_TRUE(door.WaitFor(Side::Caller, "1 files,     2 KB")) << door.Dump();
  }
  door.SendCaller("\x1B\x1B");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(door.Stderr(), "");
  ExpectHostTerminalRestored(door);

  // A door started now reads the new index.
  DoorSession next(fixture.bbs, options);
  ASSERT_TRUE(next.WaitFor(Side::Caller, "Tools")) << next.Dump();
  next.SendCaller("\r");
  ASSERT_TRUE(next.WaitFor(Side::Caller, "10 files,    20 KB")) << next.Dump();
  next.SendCaller("\x1B\x1B");
  ASSERT_EQ(next.WaitExit(), 0) << next.Dump();
}

}  // namespace
}  // namespace vanto::e2e

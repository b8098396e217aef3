// The replace sequence of the DOS file layer over a file system in memory whose calls
// fail as a host's do: whichever call fails, the old file stays whole and the temporary
// goes, except where the host says the temporary holds the only copy left.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_file_system.h"

namespace vanto::testing {
namespace {

// Files under "/d", the whole disk; every call named in fail_at fails with a host error.
class MemoryFiles final : public HostFiles {
 public:
  // Maps a full path to its content; directories have no entry, so a leftover temporary shows up
  // as an extra key.
  std::map<std::string, std::string> disk;
  // Compared with the literals in the methods below, so it must be spelled as there; an empty name
  // fails nothing. CreateReplacement hands over to CreateUnique and fails under that name.
  std::string fail_at;
  bool rename_half_way = false;  // the failing rename has already removed the target
  // Raised by CreateUnique and lowered by Close; it must be back at 0 after the replace, whichever
  // call failed.
  int open_files = 0;

  std::optional<std::string> UnmappedDrive(char) const override { return std::nullopt; }
  size_t Root(std::string_view, std::string&) const override { return 0; }
  std::string Join(const std::string& directory, std::string_view name) const override {
    return directory + "/" + std::string(name);
  }
  bool IsDirectory(const std::string& path) const override { return path == "/d"; }
  // Matches the exact spelling without folding case, so the test's DOS path has to be in the
  // disk's upper case.
  int FindName(const std::string& directory, std::string_view name, bool,
               std::string& spelling) const override {
    spelling = name;
    return disk.contains(Join(directory, name)) ? dos::kOk : dos::kFileNotFound;
  }
  std::string FromRoot(const std::string& path) const override { return path; }
  std::string AsWritten(const std::string& path) const override { return path; }
  std::string DirectoryOf(const std::string& path) const override { return path.substr(0, path.rfind('/')); }
  std::string ResolveWords(int) const override { return "not there"; }

  HostResult Open(const std::string&, OpenMode, HostFile&) override { return Refuse("Open"); }
  HostResult OpenToAppend(const std::string&, HostFile&) override { return Refuse("OpenToAppend"); }
  HostResult CreateReplacement(const std::string&, const std::string& directory, HostFile& file,
                               std::string& path) override {
    return CreateUnique(directory, file, path);
  }
  HostResult CreateUnique(const std::string& directory, HostFile& file, std::string& path) override {
    if (fail_at == "CreateUnique") return Failure();
    // paths_ is only appended to, and a file's index in it serves both as its handle and as the
    // number in its name: the first temporary is handle 0 and "/d/.vanto-0".
    path = directory + "/.vanto-" + std::to_string(paths_.size());
    disk[path] = "";
    file = static_cast<HostFile>(paths_.size());
    paths_.push_back(path);
    ++open_files;
    return {};
  }
  int Read(HostFile, uint8_t*, uint32_t, uint32_t&) override { return dos::kReadError; }
  HostResult Write(HostFile file, const uint8_t* data, size_t count) override {
    if (fail_at == "Write") return Failure();
    disk[paths_[static_cast<size_t>(file)]].append(reinterpret_cast<const char*>(data), count);
    return {};
  }
  HostResult WriteOnce(HostFile, const uint8_t*, size_t, size_t&) override { return Failure(); }
  void CutBack(HostFile, size_t) override {}
  bool Seek(HostFile, uint32_t) override { return false; }
  int SetEnd(HostFile) override { return dos::kWriteError; }
  std::optional<bool> IsDiskFile(HostFile) override { return true; }
  bool Size(HostFile, uint64_t&) override { return false; }
  HostResult Sync(HostFile) override { return Refuse("Sync"); }
  HostResult Close(HostFile) override {
    // Lowered before the outcome is decided: a failing close still gives up the handle, and a
    // second Close after it would leave -1.
    --open_files;
    return Refuse("Close");
  }
  HostResult CheckReplaceable(std::string& target, bool& existed) override {
    existed = disk.contains(target);
    return Refuse("CheckReplaceable");
  }
  HostResult TakeOverMode(HostFile, const std::string&, bool) override { return Refuse("TakeOverMode"); }
  HostResult Rename(std::string& from, const std::string& to, bool) override {
    if (fail_at == "Rename") {
      // The disk {MENU.MNU: old, .vanto-0: new} becomes {.vanto-0: new}. Clearing from tells the
      // caller that the temporary is the only copy and must stay; a plain failure leaves both the
      // name and the disk alone, so the temporary can be removed.
      if (rename_half_way) {
        disk.erase(to);
        from.clear();
      }
      return Failure();
    }
    disk[to] = disk[from];
    disk.erase(from);
    return {};
  }
  HostResult SyncDirectory(const std::string&) override { return Refuse("SyncDirectory"); }
  HostResult Remove(const std::string& path) override {
    disk.erase(path);
    return {};
  }
  HostResult FreeSpace(const std::string&, uint64_t&) override { return Failure(); }

 private:
  // One host error for all failures: code 5, cause Refused. Where a case expects 101 or another
  // cause, the replace sequence has put its own in place.
  static HostResult Failure() { return {dos::kAccessDenied, DosErrorCause::Refused, "the host refused"}; }
  HostResult Refuse(const char* call) const { return fail_at == call ? Failure() : HostResult{}; }

  std::vector<std::string> paths_;
};

TEST(DosReplaceSequence, AFailingHostCallLeavesTheOldFileWhole) {
  struct Case {
    const char* fail_at;
    bool rename_half_way;
    int error;
    DosErrorCause cause;
    std::string host_path;  // of the error
    std::map<std::string, std::string> left;
  };
  const std::map<std::string, std::string> old_file = {{"/d/MENU.MNU", "old"}};
  // A refused target is named itself in the error; once a temporary is attempted, the directory is
  // named instead. Failing to write, sync or close gives 101 although the host said 5, while
  // creating, taking over the mode and renaming keep the host's 5.
  const std::vector<Case> cases = {
      {"", false, 0, DosErrorCause::None, "", {{"/d/MENU.MNU", "new"}}},
      {"CheckReplaceable", false, 5, DosErrorCause::Refused, "/d/MENU.MNU", old_file},
      {"CreateUnique", false, 5, DosErrorCause::TemporaryNotMade, "/d", old_file},
      {"TakeOverMode", false, 5, DosErrorCause::TemporaryNotMade, "/d", old_file},
      {"Write", false, 101, DosErrorCause::TemporaryNotWritten, "/d", old_file},
      {"Sync", false, 101, DosErrorCause::TemporaryNotWritten, "/d", old_file},
      {"Close", false, 101, DosErrorCause::TemporaryNotWritten, "/d", old_file},
      // The rename's own DOS error, as the host puts it.
      {"Rename", false, 5, DosErrorCause::TemporaryNotRenamed, "/d", old_file},
      // Half-way, the old file gone: the new content stays under the temporary's name.
      {"Rename", true, 5, DosErrorCause::TemporaryNotRenamed, "/d", {{"/d/.vanto-0", "new"}}},
      // After the rename the new file is in place; only its last step to the disk failed.
      {"SyncDirectory", false, 101, DosErrorCause::Other, "/d", {{"/d/MENU.MNU", "new"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fail_at) + (c.rename_half_way ? " half-way" : ""));
    auto memory = std::make_unique<MemoryFiles>();
    // Taken before the move: ownership goes to files, but the object's address stays the same, so
    // host is valid as long as files lives.
    MemoryFiles& host = *memory;
    host.disk = old_file;
    host.fail_at = c.fail_at;
    host.rename_half_way = c.rename_half_way;
    // The lookup answers "/d" for whatever name it is asked, which puts C:\MENU.MNU at
    // /d/MENU.MNU. The console callback can be null, as no device is written to.
    DosFileSystem files(std::move(memory),
                        [](const std::string&) { return std::optional<std::string>("/d"); }, nullptr);
    const std::string content = "new";
    EXPECT_EQ(files.ReplaceFile("C:\\MENU.MNU", {reinterpret_cast<const uint8_t*>(content.data()), 3}),
              c.error);
    EXPECT_EQ(files.LastError().cause, c.cause);
    EXPECT_EQ(files.LastError().host_path, c.host_path);
    // The host's wording comes through even where its code or cause was replaced.
    EXPECT_EQ(files.LastError().reason, c.error != 0 ? "the host refused" : "");
    EXPECT_EQ(host.disk, c.left);
    EXPECT_EQ(host.open_files, 0);
  }
}

}  // namespace
}  // namespace vanto::testing

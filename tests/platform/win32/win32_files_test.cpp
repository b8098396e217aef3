// The Windows file layer: DOS paths on Windows drives, the devices, open modes and
// their DOS errors, and a replace that an open reader does not stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_file_system.h"
#include "platform/dos_path.h"
#include "platform/win32/win32_files.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

class Win32FilesTest : public ::testing::Test {
 protected:
  Win32FilesTest() : root(temp.path().string()) {
    std::filesystem::create_directories(temp.path() / "RA" / "MENUS");
    WriteText(temp.path() / "RA" / "Config.Ra", "config");
    WriteText(temp.path() / "PLAIN.TXT", "plain");
    environment["VANTO_DRIVE_M"] = root;
    environment["VANTO_DRIVE_N"] = "";
  }

  EnvironmentLookup Lookup() {
    return [this](const std::string& name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
  }

  std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir temp;
  std::string root;
  std::map<std::string, std::string> environment;
};

TEST_F(Win32FilesTest, PathsLeadWhereWindowsWouldOpenThem) {
  struct Case {
    std::string dos_path;
    int error;
    std::string host_path;  // "" when error is not 0
    DosDevice device = DosDevice::None;
  };
  const std::vector<Case> cases = {
      // A mapped drive joins its directory with "\", keeping the names' own spelling.
      {"M:\\RA\\CONFIG.RA", 0, root + "\\RA\\Config.Ra"},
      {"m:/ra/menus/", 0, root + "\\RA\\MENUS"},
      {"M:\\RA\\NEW.MNU", 0, root + "\\RA\\NEW.MNU"},
      // A host path as Windows writes it, absolute on its own drive.
      {root + "\\RA\\config.ra", 0, root + "\\RA\\Config.Ra"},
      {"M:\\NOWHERE\\CONFIG.RA", 3, ""},
      {"M:\\PLAIN.TXT\\X", 3, ""},  // a file used as a directory
      {"N:\\RA\\CONFIG.RA", 3, ""},  // a mapping that is empty
      {"M:\\RA\\NUL", 0, root + "\\RA\\NUL", DosDevice::Nul},
      {"M:\\RA\\con.txt", 0, root + "\\RA\\con.txt", DosDevice::Con},
      {"M:\\NOWHERE\\NUL", 3, ""},  // DIR\NUL exists exactly when DIR does
      {"", 2, ""},
      {std::string("M:\\RA\\CONFIG.RA\0X", 17), 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_path);
    const ResolvedPath got = ResolveDosPath(c.dos_path, Lookup());
    EXPECT_EQ(got.error, c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(got.host_path, c.host_path);
    EXPECT_EQ(got.device, c.device);
  }
  // An unset drive letter is the real drive.
  const std::string drive(1, root[0]);
  const ResolvedPath real = ResolveDosPath(drive + ":" + root.substr(2) + "\\PLAIN.TXT", Lookup());
  EXPECT_EQ(real.error, 0);
  EXPECT_EQ(real.host_path, root + "\\PLAIN.TXT");
  EXPECT_EQ(ResolveDosPath("N:\\X", Lookup()).drive_problem, "VANTO_DRIVE_N is empty");
}

TEST_F(Win32FilesTest, OpenModesAndTheirErrors) {
  DosFileSystem files(Lookup(), nullptr);
  DosHandle handle = 0;
  EXPECT_EQ(files.Open("M:\\MISSING.TXT", OpenMode::ReadOnly, handle), dos::kFileNotFound);
  EXPECT_EQ(files.LastError().cause, DosErrorCause::NotFound);
  EXPECT_EQ(files.Open("M:\\RA", OpenMode::ReadOnly, handle), dos::kAccessDenied);  // a directory

  // The read-only attribute refuses writing, and says so.
  std::filesystem::permissions(temp.path() / "PLAIN.TXT", std::filesystem::perms(0444));
  EXPECT_EQ(files.Open("M:\\PLAIN.TXT", OpenMode::ReadWrite, handle), dos::kAccessDenied);
  EXPECT_EQ(files.LastError().cause, DosErrorCause::Refused);
  EXPECT_EQ(files.LastError().reason, "the read-only attribute is set");
  EXPECT_EQ(files.LastError().host_path, root + "\\PLAIN.TXT");
  ASSERT_EQ(files.Open("M:\\PLAIN.TXT", OpenMode::ReadOnly, handle), 0);
  uint32_t size = 0;
  EXPECT_EQ(files.FileSize(handle, size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(files.Write(handle, reinterpret_cast<const uint8_t*>("x"), 1), dos::kAccessDenied);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.Close(handle), dos::kInvalidHandle);

  // Create cuts an existing file; a zero-byte write cuts at the position.
  ASSERT_EQ(files.Open("M:\\RA\\CONFIG.RA", OpenMode::Create, handle), 0);
  EXPECT_EQ(files.Write(handle, reinterpret_cast<const uint8_t*>("abcdef"), 6), 0);
  EXPECT_EQ(files.Seek(handle, 2), 0);
  EXPECT_EQ(files.Write(handle, nullptr, 0), 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(Read(temp.path() / "RA" / "Config.Ra"), "ab");
}

TEST_F(Win32FilesTest, AReplaceGoesThroughWhileAReaderHasTheFileOpen) {
  DosFileSystem files(Lookup(), nullptr);
  DosHandle reader = 0;
  ASSERT_EQ(files.Open("M:\\RA\\CONFIG.RA", OpenMode::ReadOnly, reader), 0);
  const std::string content(100000, 'n');
  ASSERT_EQ(files.ReplaceFile("M:\\RA\\CONFIG.RA",
                              {reinterpret_cast<const uint8_t*>(content.data()), content.size()}),
            0);
  // The reader keeps the file it opened; the name has the new content, whole, and no
  // temporary file is left beside it.
  std::array<uint8_t, 16> buffer{};
  uint32_t got = 0;
  EXPECT_EQ(files.Read(reader, buffer.data(), 16, got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), got), "config");
  EXPECT_EQ(files.Close(reader), 0);
  EXPECT_EQ(Read(temp.path() / "RA" / "Config.Ra"), content);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path() / "RA")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Config.Ra", "MENUS"}));

  // A failed step leaves the old file and no temporary one.
  files.SetReplaceFault([](ReplaceStep step) { return step == ReplaceStep::Rename ? EACCES : 0; });
  EXPECT_EQ(files.ReplaceFile("M:\\RA\\CONFIG.RA", {}), dos::kAccessDenied);
  EXPECT_EQ(files.LastError().cause, DosErrorCause::TemporaryNotRenamed);
  EXPECT_EQ(files.LastError().host_path, root + "\\RA");
  EXPECT_EQ(Read(temp.path() / "RA" / "Config.Ra"), content);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path() / "RA"), {}), 2);
}

// A replace that Windows fails half-way, as ReplaceFileW documents it can, leaves the
// target holding the old file or the new one, and nothing else beside it.
TEST_F(Win32FilesTest, AReplaceThatFailsHalfWayLeavesTheOldFileOrTheNew) {
  struct Case {
    const char* name;
    // What the replace does before it fails with `error`.
    std::function<void(const std::wstring& replaced, const std::wstring& backup)> partly;
    unsigned long error;
    std::string left;  // the target's content afterwards
    int status;
  };
  const auto nothing = [](const std::wstring&, const std::wstring&) {};
  const std::vector<Case> cases = {
      {"the old file not removed", nothing, ERROR_UNABLE_TO_REMOVE_REPLACED, "config", dos::kAccessDenied},
      // With a backup name both keep their names ...
      {"the new file not renamed", nothing, ERROR_UNABLE_TO_MOVE_REPLACEMENT, "config", dos::kAccessDenied},
      // ... without one the old file is gone, and the new one is moved in once more.
      {"the old file gone, the new not renamed",
       [](const std::wstring& replaced, const std::wstring&) { DeleteFileW(replaced.c_str()); },
       ERROR_UNABLE_TO_MOVE_REPLACEMENT, "new", 0},
      {"the old file under the backup name, the new not moved",
       [](const std::wstring& replaced, const std::wstring& backup) {
         MoveFileW(replaced.c_str(), backup.c_str());
       },
       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, "config", dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(temp.path() / "RA" / "Config.Ra", "config");
    HostReplaceCalls calls = WindowsReplaceCalls();
    // The target is held open as a scanner would, so no move can go over it.
    calls.move = [real = calls.move](const std::wstring& from, const std::wstring& to) -> unsigned long {
      if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) return ERROR_SHARING_VIOLATION;
      return real(from, to);
    };
    calls.replace = [&c](const std::wstring& replaced, const std::wstring&, const std::wstring& backup) {
      EXPECT_FALSE(backup.empty());
      c.partly(replaced, backup);
      return c.error;
    };
    DosFileSystem files(MakeWin32Files(calls), Lookup(), nullptr);
    EXPECT_EQ(files.ReplaceFile("M:\\RA\\CONFIG.RA", {reinterpret_cast<const uint8_t*>("new"), 3}), c.status);
    if (c.status != 0) {
      EXPECT_EQ(files.LastError().cause, DosErrorCause::TemporaryNotRenamed);
    }
    EXPECT_EQ(Read(temp.path() / "RA" / "Config.Ra"), c.left);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path() / "RA")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Config.Ra", "MENUS"}));
  }
}

TEST_F(Win32FilesTest, TemporaryFilesAndDeleting) {
  DosFileSystem files(Lookup(), nullptr);
  DosHandle first = 0;
  DosHandle second = 0;
  std::string first_name;
  std::string second_name;
  ASSERT_EQ(files.CreateTemporaryFile("M:\\RA", first, first_name), 0);
  ASSERT_EQ(files.CreateTemporaryFile("M:\\RA\\", second, second_name), 0);
  EXPECT_NE(first_name, second_name);
  EXPECT_TRUE(first_name.starts_with("M:\\RA\\.vanto-")) << first_name;
  EXPECT_EQ(files.Close(first), 0);
  EXPECT_EQ(files.Close(second), 0);
  EXPECT_EQ(files.DeleteFile(first_name), 0);
  EXPECT_EQ(files.DeleteFile(first_name), dos::kFileNotFound);
  EXPECT_EQ(files.DeleteFile("M:\\RA\\MENUS"), dos::kAccessDenied);
  EXPECT_EQ(files.DeleteFile("M:\\RA\\NUL"), dos::kAccessDenied);
  EXPECT_EQ(files.DeleteFile(second_name), 0);
}

}  // namespace
}  // namespace vanto::testing

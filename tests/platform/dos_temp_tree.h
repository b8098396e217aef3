// A scratch directory tree for the DOS file tests, removed again afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_path.h"

namespace vanto::testing {

// Names passed to the methods are relative to the root and use host slashes. A file system or
// resolver sees the tree through Lookup.
class DosTempTree {
 public:
  DosTempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vanto-dos-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the buffer must be writable and holds the
    // real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
    environment["VANTO_DRIVE_C"] = root_;
  }
  ~DosTempTree() {
    std::error_code ignored;
    // Tests take permissions away, such as 0311 or 0555 on a directory. The owner's rights are
    // added back first, or the removal could not list or empty those directories.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(root_, ignored);
  }
  // A copy would remove the same directory a second time.
  DosTempTree(const DosTempTree&) = delete;
  DosTempTree& operator=(const DosTempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Missing parents are made too, so "ra/menus" also makes "ra".
  void MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
  }
  void WriteFile(const std::string& relative, const std::string& content,
                 mode_t mode = 0644) const {
    // The unnamed stream closes at the end of this statement, so the content is on file before the
    // mode changes. The chmod sets the exact mode whatever the umask, and allows read-only files.
    std::ofstream(Path(relative), std::ios::binary | std::ios::trunc) << content;
    chmod(Path(relative).c_str(), mode);
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  mode_t Mode(const std::string& relative) const {
    struct stat status {};
    stat(Path(relative).c_str(), &status);
    // Drops the file type: 0100640 becomes 0640.
    return status.st_mode & 07777;
  }
  // The names in a directory, sorted, so a test sees stray temporary files too.
  std::vector<std::string> List(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(relative.empty() ? root_ : Path(relative))) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // VANTO_DRIVE_C is the tree's root.
  std::map<std::string, std::string> environment;
  // The function refers to this object, so the tree must outlive its users, and later changes to
  // environment are seen. An unset name gives nullopt, an empty value gives an empty string.
  EnvironmentLookup Lookup() {
    return [this](const std::string& name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
  }

 private:
  std::string root_;
};

// Runs a test body in another current directory and goes back afterwards.
class CurrentDirectoryScope {
 public:
  // The old directory is read in the initializer, before the change.
  explicit CurrentDirectoryScope(const std::string& directory)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~CurrentDirectoryScope() { std::filesystem::current_path(previous_); }
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace vanto::testing

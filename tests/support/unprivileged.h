// Running a real program as another user (nobody), as a BBS runs the door as its own
// unprivileged user: only root can switch, and setpriv does it. A test that needs it
// skips cleanly elsewhere.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vanto::testing {

inline constexpr uid_t kNobody = 65534;
inline const std::filesystem::path kSetpriv = "/usr/bin/setpriv";

// Empty when the tests can run a program as nobody, else why not.
inline std::string WhyNotAsNobody() {
  if (geteuid() != 0) return "changing to another user needs root";
  if (!std::filesystem::exists(kSetpriv)) return "setpriv is not installed";
  return {};
}

// nobody's name as the programs report it: the passwd name, else the number.
inline std::string NobodyName() {
  const passwd* entry = getpwuid(kNobody);
  return entry != nullptr ? entry->pw_name : std::to_string(kNobody);
}

// setpriv's arguments that run program as nobody with no other group.
inline std::vector<std::string> AsNobodyArguments(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"--reuid=" + std::to_string(kNobody),
                                  "--regid=" + std::to_string(kNobody), "--clear-groups", "--",
                                  program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

// Everything under root becomes nobody's, and root itself may be entered by all, as a
// BBS's tree belongs to the BBS's user. False when a change of owner failed.
inline bool GiveToNobody(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  if (lchown(root.c_str(), kNobody, kNobody) != 0) return false;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  return true;
}

// A file or directory taken back by root, as a sysop's root-run copy leaves it: nobody
// may still read it (and enter a directory), but not write it.
inline bool GiveToRoot(const std::filesystem::path& path) {
  if (lchown(path.c_str(), 0, 0) != 0) return false;
  std::error_code error;
  const bool directory = std::filesystem::is_directory(path, error);
  std::filesystem::permissions(path, directory ? std::filesystem::perms(0755)
                                               : std::filesystem::perms(0644), error);
  return !error;
}

}  // namespace vanto::testing

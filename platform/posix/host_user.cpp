/*
 * Looks a user id up in the password database and falls back to its decimal digits.
 */
#include "platform/posix/host_user.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vanto {

std::string EffectiveUserName() { return UserName(geteuid()); }

std::string UserName(uid_t uid) {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no limit to suggest.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // An unknown id also returns 0, but leaves found null.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  return std::to_string(uid);
}

}  // namespace vanto

// Who the program runs as on the host, for messages that tell a sysop why a file was
// refused.
#pragma once

#include <sys/types.h>

#include <string>

namespace vanto {

// The passwd name of the effective user, else its number.
std::string EffectiveUserName();
// The passwd name of a user, else its number.
std::string UserName(uid_t uid);

}  // namespace vanto

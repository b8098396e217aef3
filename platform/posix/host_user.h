// Who the program runs as on the host, for messages that tell a sysop why a file was
// refused.
#pragma once

#include <string>

namespace vanto {

// The passwd name of the effective user, else its number.
std::string EffectiveUserName();

}  // namespace vanto

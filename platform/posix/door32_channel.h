// VANTO_PORT<n>=door32:<path>: the caller's line that the BBS names in a DOOR32.SYS,
// read when the port opens, as a telnet socket, a serial line on an inherited
// descriptor, or no line at all for a local call.
#pragma once

#include <optional>
#include <string>

#include "platform/posix/serial_channel.h"

namespace vanto {

// The channel the file at `path` (relative to the current directory) names: Telnet,
// Descriptor or Local. Nothing, with the reason, when the file cannot be read, is
// malformed or names no descriptor this process can have.
std::optional<ChannelAddress> ReadDoor32Channel(const std::string& path, std::string& reason);

}  // namespace vanto

// The FOSSIL driver's channels on POSIX: what VANTO_PORT<n> names (a serial device or
// pty by path, an inherited descriptor, standard I/O, a telnet socket, a DOOR32.SYS),
// and what the program's poll watches on the line.
#pragma once

#include <poll.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dos_names.h"
#include "platform/fossil_driver.h"

namespace vanto {

// True when request 04h on the port would use standard input or output, so the
// console can stop drawing and reading there before the driver puts the terminal into
// raw mode (ending curses resets the terminal's modes).
bool PortUsesStandardIo(const EnvironmentLookup& environment, uint16_t port);

// What a wait watches on the line: the receive side for input and hang-up while the
// receive buffer has room, the transmit side while bytes wait to go out. Returns how
// many it filled (none once the carrier is gone).
size_t FossilPollDescriptors(const FossilDriver& driver, std::array<pollfd, 2>& fds);

}  // namespace vanto

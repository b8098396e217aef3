// Host errors in words for messages: Winsock's own numbers, which the system's message
// table (wine's above all) may not know, and the host's line end for text written out.
#pragma once

#include <string>
#include <string_view>

namespace vanto {

// The words and the name of a Winsock error ("An operation was attempted on something
// that is not a socket (WSAENOTSOCK)"); "" for a number that is not one of Winsock's.
std::string WinsockErrorText(unsigned long error);

// Text with Windows' line ends: every LF that has no CR before it gets one.
std::string WithWindowsLineEnds(std::string_view text);

}  // namespace vanto

#include "platform/win32/host_error_text.h"

#include <algorithm>
#include <array>

namespace vanto {
namespace {

struct WinsockError {
  unsigned long number;
  const char* name;
  const char* words;
};

// Sorted by number, in Microsoft's words for each.
constexpr std::array kWinsockErrors = {
    WinsockError{10004, "WSAEINTR", "A blocking operation was interrupted"},
    WinsockError{10009, "WSAEBADF", "The file handle supplied is not valid"},
    WinsockError{10013, "WSAEACCES",
                 "An attempt was made to access a socket in a way forbidden by its access permissions"},
    WinsockError{10014, "WSAEFAULT", "The system detected an invalid pointer address"},
    WinsockError{10022, "WSAEINVAL", "An invalid argument was supplied"},
    WinsockError{10024, "WSAEMFILE", "Too many open sockets"},
    WinsockError{10035, "WSAEWOULDBLOCK",
                 "A non-blocking socket operation could not be completed immediately"},
    WinsockError{10036, "WSAEINPROGRESS", "A blocking operation is currently executing"},
    WinsockError{10038, "WSAENOTSOCK", "An operation was attempted on something that is not a socket"},
    WinsockError{10041, "WSAEPROTOTYPE", "A protocol was specified that does not support the socket type"},
    WinsockError{10043, "WSAEPROTONOSUPPORT", "The requested protocol is not supported"},
    WinsockError{10045, "WSAEOPNOTSUPP",
                 "The attempted operation is not supported for the type of object referenced"},
    WinsockError{10047, "WSAEAFNOSUPPORT",
                 "An address incompatible with the requested protocol was used"},
    WinsockError{10050, "WSAENETDOWN", "A socket operation encountered a dead network"},
    WinsockError{10052, "WSAENETRESET",
                 "The connection has been broken due to keep-alive activity detecting a failure"},
    WinsockError{10053, "WSAECONNABORTED",
                 "An established connection was aborted by the software in your host machine"},
    WinsockError{10054, "WSAECONNRESET", "An existing connection was forcibly closed by the remote host"},
    WinsockError{10055, "WSAENOBUFS", "No buffer space is available for a socket operation"},
    WinsockError{10057, "WSAENOTCONN",
                 "A request to send or receive data was disallowed because the socket is not connected"},
    WinsockError{10058, "WSAESHUTDOWN",
                 "A request to send or receive data was disallowed because the socket had already been "
                 "shut down"},
    WinsockError{10060, "WSAETIMEDOUT",
                 "The connected party did not properly respond after a period of time"},
    WinsockError{10061, "WSAECONNREFUSED",
                 "No connection could be made because the target machine actively refused it"},
    WinsockError{10091, "WSASYSNOTREADY", "The network subsystem is unavailable"},
    WinsockError{10092, "WSAVERNOTSUPPORTED", "The Windows Sockets version requested is not supported"},
    WinsockError{10093, "WSANOTINITIALISED", "Windows Sockets has not been started (WSAStartup)"},
    WinsockError{10101, "WSAEDISCON", "The remote side has gracefully closed the connection"},
};

}  // namespace

std::string WinsockErrorText(unsigned long error) {
  const auto found = std::lower_bound(kWinsockErrors.begin(), kWinsockErrors.end(), error,
                                      [](const WinsockError& entry, unsigned long n) { return entry.number < n; });
  if (found == kWinsockErrors.end() || found->number != error) return {};
  return std::string(found->words) + " (" + found->name + ")";
}

std::string WithWindowsLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace vanto

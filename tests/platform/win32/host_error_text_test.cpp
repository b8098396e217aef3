// Host errors in words and the host's line ends, as the Windows programs write them.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/host_error_text.h"
#include "platform/win32/wide_text.h"

namespace vanto {
namespace {

TEST(HostErrorText, WinsockErrorsAreNamedInWords) {
  // Wine's message table knows no Winsock numbers; the words are the door's own.
  EXPECT_EQ(SystemErrorText(WSAENOTSOCK), "An operation was attempted on something that is not a socket (WSAENOTSOCK)");
  EXPECT_EQ(SystemErrorText(WSAECONNRESET),
            "An existing connection was forcibly closed by the remote host (WSAECONNRESET)");
  EXPECT_EQ(WinsockErrorText(WSANOTINITIALISED), "Windows Sockets has not been started (WSAStartup) (WSANOTINITIALISED)");
  EXPECT_EQ(WinsockErrorText(ERROR_FILE_NOT_FOUND), "");
  EXPECT_EQ(WinsockErrorText(10039), "");  // between two of Winsock's numbers
  // Other errors keep the system's words, or the number where it has none.
  EXPECT_NE(SystemErrorText(ERROR_FILE_NOT_FOUND), "Windows error 2");
  EXPECT_EQ(SystemErrorText(0x2FFFFFFF), "Windows error 805306367");
}

TEST(HostErrorText, LinesEndInCrLf) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"one\n", "one\r\n"},
      {"one\ntwo\n", "one\r\ntwo\r\n"},
      {"kept\r\n", "kept\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"no end", "no end"},
      {"a lone \r stays\n", "a lone \r stays\r\n"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(WithWindowsLineEnds(text), expected);
  }
}

}  // namespace
}  // namespace vanto

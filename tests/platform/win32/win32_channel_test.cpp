// VANTO_PORT<n> on Windows: the forms a value may take, and what each names.
#include "platform/win32/win32_channel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

// Checks how the text of a port setting becomes an address, and how an address that names no
// socket is refused. The first two tests feed tables of values to ParseWin32ChannelAddress: the
// optional it returns must be set exactly where the row has a kind, and where it is empty the
// reason string explains the refusal. The last test goes past the parser, fills in an address by
// hand and passes it to Win32Channel::Open, which must answer with a null pointer and a reason.
TEST(Win32ChannelAddress, ValuesNameASocketAComPortOrADoor32Sys) {
  struct Case {
    std::optional<std::string> value;
    std::optional<Win32ChannelKind> kind;  // nothing: malformed
    uint64_t handle = 0;
    std::string name;
  };
  const std::vector<Case> cases = {
      {std::nullopt, Win32ChannelKind::ComName, 0, "\\\\.\\COM3"},  // port 2
      {"telnet:1234", Win32ChannelKind::Telnet, 1234, ""},
      // A handle is pointer-sized: no smaller ceiling.
      {"telnet:" + std::to_string(UINTPTR_MAX), Win32ChannelKind::Telnet, UINTPTR_MAX, ""},
      {"fd:88", Win32ChannelKind::Socket, 88, ""},
      {"COM1", Win32ChannelKind::ComName, 0, "\\\\.\\COM1"},
      {"com12", Win32ChannelKind::ComName, 0, "\\\\.\\COM12"},
      {"\\\\.\\COM10", Win32ChannelKind::ComName, 0, "\\\\.\\COM10"},
      {"telnet:", std::nullopt, 0, ""},
      {"telnet:12x", std::nullopt, 0, ""},
      {"fd:-1", std::nullopt, 0, ""},
      {"telnet:99999999999999999999999", std::nullopt, 0, ""},
      {"COM0", std::nullopt, 0, ""},
      {"COM", std::nullopt, 0, ""},
      {"/dev/ttyS0", std::nullopt, 0, ""},
      {"stdio", std::nullopt, 0, ""},
      {"", std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    std::string reason;
    // Port 2 shows in the unset row alone, whose default is COM3: the port number counts from 0,
    // the COM name from 1.
    const std::optional<Win32ChannelAddress> got = ParseWin32ChannelAddress(c.value, 2, reason);
    // A mismatch ends the test here, since *c.kind below would read an empty optional if a
    // malformed value were accepted.
    ASSERT_EQ(got.has_value(), c.kind.has_value());
    if (!got) {
      EXPECT_EQ(reason, "not COM<n>, \\\\.\\COM<n>, fd:<handle>, telnet:<handle> or door32:<path>");
      continue;
    }
    EXPECT_EQ(got->kind, *c.kind);
    EXPECT_EQ(got->handle, c.handle);
    EXPECT_EQ(got->name, c.name);
  }
}

TEST(Win32ChannelAddress, ADoor32SysGivesItsLineOrSaysWhyNot) {
  TempDir temp;
  const std::string file = (temp.path() / "DOOR32.SYS").string();
  struct Case {
    const char* name;
    std::string contents;
    std::optional<Win32ChannelKind> kind;
    uint64_t handle = 0;
  };
  const std::vector<Case> cases = {
      {"telnet", "2\r\n1234\r\nEleBBS\r\n", Win32ChannelKind::Telnet, 1234},
      {"a COM port's handle", "1\r\n420\r\n", Win32ChannelKind::ComHandle, 420},
      {"a local call", "0\r\n0\r\n", Win32ChannelKind::Local, 0},
      {"malformed", "7\r\n", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(file, c.contents);
    std::string reason;
    const std::optional<Win32ChannelAddress> got = ParseWin32ChannelAddress("door32:" + file, 0, reason);
    ASSERT_EQ(got.has_value(), c.kind.has_value()) << reason;
    if (!got) {
      EXPECT_TRUE(reason.starts_with(file + " line 1")) << reason;
      continue;
    }
    EXPECT_EQ(got->kind, *c.kind);
    EXPECT_EQ(got->handle, c.handle);
    EXPECT_TRUE(got->door32);
  }
  std::string reason;
  const std::string missing = (temp.path() / "NONE.SYS").string();
  EXPECT_FALSE(ParseWin32ChannelAddress("door32:" + missing, 0, reason));
  EXPECT_NE(reason.find(missing), std::string::npos) << reason;
}

TEST(Win32Channel, AHandleThatIsNoSocketIsRefusedWithTheReason) {
  Win32ChannelAddress address;
  address.kind = Win32ChannelKind::Telnet;
  address.handle = 123456;
  std::string reason;
  EXPECT_EQ(Win32Channel::Open(address, reason), nullptr);
  // Only the start is compared; the text after the colon is left open.
  EXPECT_TRUE(reason.starts_with("handle 123456 is not a socket: ")) << reason;
}

}  // namespace
}  // namespace vanto::testing

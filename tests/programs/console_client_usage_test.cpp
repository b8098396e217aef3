// vanto-console without a socket to attach to: the usage on standard error, status 2;
// with a socket no door serves: why, status 1.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "support/process_runner.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

namespace fs = std::filesystem;

TEST(VantoConsoleUsage, AMissingSocketPrintsTheUsage) {
  // No argument, an empty one and one too many are all answered with the usage.
  const std::vector<std::vector<std::string>> cases = {{}, {""}, {"a", "b"}};
  for (const std::vector<std::string>& arguments : cases) {
    // The list is tested first because the case without arguments has no element 0 to name.
    SCOPED_TRACE(arguments.empty() ? "no argument" : arguments[0]);
    ProcessSpec process;
    process.program = std::filesystem::path(VANTO_BINARY_DIR) / "vanto-console";
    process.arguments = arguments;
    process.environment = {{"PATH", "/usr/bin:/bin"}};
    process.directory = "/";
    ProcessResult result = RunProcess(process);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the output.
    EXPECT_EQ(result.err.rfind("usage: vanto-console <socket>\nAttaches this terminal", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("Ctrl-] detaches"), std::string::npos);
  }
}

// Nothing answers on the socket: the system's reason, then that no door serves it.
TEST(VantoConsoleUsage, ASocketNoDoorServesSaysSo) {
  TempDir temp;
  const fs::path missing = temp.path() / "none.sock";
  const fs::path stale = temp.path() / "stale.sock";
  const fs::path plain = temp.path() / "plain";
  {
    // Bound and closed without being removed, as a door that was killed leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and one byte is left over, so the copied path always ends in a NUL.
    std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    // bind creates the socket file and close does not remove it. As nothing listens behind it,
    // connecting to it is refused.
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
    std::ofstream(plain) << "not a socket";
  }
  // The reason is the system's error text, and it is the same for the stale socket and the plain
  // file, so the last part of the message has to tell those two apart by more than the error.
  const struct {
    fs::path path;
    std::string reason;
    std::string why;
  } cases[] = {
      {missing, "No such file or directory",
       "a door started with VANTO_CONSOLE=" + missing.string() +
           " makes the socket while it runs and removes it when it ends"},
      {stale, "Connection refused", "the socket is left from a door that has ended"},
      {plain, "Connection refused", "it is not a socket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    ProcessSpec process;
    process.program = fs::path(VANTO_BINARY_DIR) / "vanto-console";
    process.arguments = {c.path.string()};
    process.environment = {{"PATH", "/usr/bin:/bin"}};
    process.directory = "/";
    ProcessResult result = RunProcess(process);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared: one line with the system's reason and one with the
    // explanation, both naming the path.
    EXPECT_EQ(result.err, "vanto-console: cannot attach to " + c.path.string() + ": " + c.reason +
                              "\nvanto-console: no door is serving " + c.path.string() + ": " +
                              c.why + "\n");
  }
}

}  // namespace
}  // namespace vanto::testing

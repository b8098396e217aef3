// vanto-console without a socket to attach to: the usage on standard error, status 2.
#include <gtest/gtest.h>

#include "support/process_runner.h"

namespace vanto::testing {
namespace {

TEST(VantoConsoleUsage, HelpAndAMissingSocketPrintTheUsage) {
  const std::vector<std::vector<std::string>> cases = {{}, {"--help"}, {""}, {"a", "b"}};
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.empty() ? "no argument" : arguments[0]);
    ProcessSpec process;
    process.program = std::filesystem::path(VANTO_BINARY_DIR) / "vanto-console";
    process.arguments = arguments;
    process.environment = {{"PATH", "/usr/bin:/bin"}};
    process.directory = "/";
    ProcessResult result = RunProcess(process);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("usage: vanto-console <socket>\nAttaches this terminal", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("Ctrl-] detaches"), std::string::npos);
  }
}

}  // namespace
}  // namespace vanto::testing

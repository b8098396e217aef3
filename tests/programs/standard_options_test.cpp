// --help and --version of the four programs, as GNU programs answer them, and the
// command lines around them that keep what they did before.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "programs/door_process.h"
#include "programs/version.h"
#include "support/process_runner.h"

namespace vanto::testing {
namespace {

namespace fs = std::filesystem;

ProcessResult RunProgram(const std::string& name, const std::vector<std::string>& arguments) {
  ProcessSpec process;
  process.program = fs::path(VANTO_BINARY_DIR) / name;
  process.arguments = arguments;
  process.environment = {{"PATH", "/usr/bin:/bin"}};
  process.directory = "/";
  return RunProcess(process);
}

const char* const kPrograms[] = {"vanto", "vantoidx", "vanto-menu", "vanto-console"};

TEST(StandardOptions, HelpPrintsTheUsageAndVersionTheVersionOnStandardOutput) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const ProcessResult help = RunProgram(program, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: " + std::string(program), 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  --version  "), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const ProcessResult version = RunProgram(program, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(program) + " " + std::string(kVantoVersion) +
                               "\nCopyright the vanto authors\nLicense MIT\n");
    EXPECT_EQ(version.err, "");
  }
  EXPECT_EQ(RunProgram("vanto-menu", {"1", "--version"}).out.rfind("vanto-menu ", 0), 0u)
      << "an option of vanto-menu, wherever it stands";
}

// Only the one argument --help or --version changes anything: the door's syntax message
// and the indexer, which reads no arguments, stay as they were.
TEST(StandardOptions, OtherCommandLinesKeepWhatTheyDo) {
  const std::string syntax = Utf8Message("\xFE Error - Syntax:  VANTO <node> [<message?>]");
  const std::string range = "\" is not a number from 0 to 65535, decimal or \"$\" and hexadecimal digits\n";
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help", "M"}, {"-h"}, {"--version", "1"}}) {
    SCOPED_TRACE(arguments[0]);
    DoorRun run;
    run.Write();
    const ProcessResult result = run.Run(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, syntax + "vanto: node \"" + arguments[0] + range);
  }
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help", "x"}, {"-V"}}) {
    SCOPED_TRACE(arguments[0]);
    const ProcessResult indexer = RunProgram("vantoidx", arguments);  // RA is not set
    EXPECT_EQ(indexer.status, 1);
    EXPECT_NE(indexer.err.find("Die RA-Environment-Variable muss gesetzt sein"), std::string::npos)
        << indexer.err;
  }
}

// The man pages name the version the build has.
TEST(StandardOptions, TheManPagesNameTheBuildsVersion) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    // The page as the build makes it for installing, the version stamped in.
    std::ifstream page(fs::path(VANTO_BINARY_DIR) / "man" / (std::string(program) + ".1"));
    std::string first_line;
    ASSERT_TRUE(std::getline(page, first_line));
    EXPECT_NE(first_line.find("\"vanto " + std::string(kVantoVersion) + "\""), std::string::npos)
        << first_line;
    // The source's page too, for a sysop who reads it from the clone.
    std::ifstream source(fs::path(VANTO_SOURCE_DIR) / "man" / (std::string(program) + ".1"));
    ASSERT_TRUE(std::getline(source, first_line));
    EXPECT_NE(first_line.find("\"vanto " + std::string(kVantoVersion) + "\""), std::string::npos)
        << "the source's man page names another version than project(): " << first_line;
  }
}

}  // namespace
}  // namespace vanto::testing

/*
 * Pins down what ParseDoor32Sys takes from the first two lines of a DOOR32.SYS text, and the exact
 * wording of its failures. Two tests walk tables of inputs: one expects a kind and a handle with
 * an empty failure, the other no line and a full message. Contents are passed in as strings, so no
 * test needs a file on disk.
 */
#include "records/door32_sys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

using namespace std::string_literals;

struct LineCase {
  std::string name;
  std::string contents;
  Door32LineKind kind;
  // Zero in the Local rows, even where the second line holds text such as "abc".
  uint64_t handle;
};

TEST(Door32Sys, ReadsTheKindAndTheHandleOfTheFirstTwoLines) {
  const std::vector<LineCase> cases = {
      {"telnet, CR LF, the rest of a real file", "2\r\n7\r\nMy BBS\r\n1\r\nJohn Doe\r\n", Door32LineKind::Telnet, 7},
      {"serial, LF only", "1\n5\n", Door32LineKind::Serial, 5},
      {"the last line without a line end", "2\n33", Door32LineKind::Telnet, 33},
      {"blanks around the numbers", " 2 \t\r\n\t 44  \r\n", Door32LineKind::Telnet, 44},
      {"leading zeros", "02\n0009\n", Door32LineKind::Telnet, 9},
      {"a 64-bit handle", "2\n18446744073709551615\n", Door32LineKind::Telnet, 18446744073709551615u},
      {"local: the handle line is not read", "0\r\nabc\r\n", Door32LineKind::Local, 0},
      {"local with nothing after", "0", Door32LineKind::Local, 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Door32Reading reading = ParseDoor32Sys(c.contents, "DOOR32.SYS");
    // ASSERT, because the next lines dereference line; a failing row therefore ends the test and
    // later rows do not run.
    ASSERT_TRUE(reading.line) << reading.failure;
    EXPECT_EQ(reading.line->kind, c.kind);
    EXPECT_EQ(reading.line->handle, c.handle);
    EXPECT_EQ(reading.failure, "");
  }
}

TEST(Door32Sys, AMalformedFileNamesTheFileTheLineAndWhatWasExpected) {
  // "2\r\n" has no second line, while "2\r\n\r\n" has an empty one, hence the different messages.
  // A lone CR does not end a line: "2\r5\r" is one line, its last CR dropped and the inner one
  // escaped. Forty nines and an x count as malformed, not too large, and the quote stops after 24
  // characters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "DOOR32.SYS line 1: missing, expected the line kind (0 local, 1 serial, 2 telnet)"},
      {"\n5\n", "DOOR32.SYS line 1: \"\" is not a line kind (0 local, 1 serial, 2 telnet)"},
      {"3\n5\n", "DOOR32.SYS line 1: \"3\" is not a line kind (0 local, 1 serial, 2 telnet)"},
      {"2 5\n", "DOOR32.SYS line 1: \"2 5\" is not a line kind (0 local, 1 serial, 2 telnet)"},
      {"2\r5\r", "DOOR32.SYS line 1: \"2\\x0D5\" is not a line kind (0 local, 1 serial, 2 telnet)"},
      {"2\r\n", "DOOR32.SYS line 2: missing, expected the handle number"},
      {"1", "DOOR32.SYS line 2: missing, expected the handle number"},
      {"2\r\n\r\n", "DOOR32.SYS line 2: \"\" is not a handle number"},
      {"2\nabc\n", "DOOR32.SYS line 2: \"abc\" is not a handle number"},
      {"2\n-1\n", "DOOR32.SYS line 2: \"-1\" is not a handle number"},
      {"2\n+1\n", "DOOR32.SYS line 2: \"+1\" is not a handle number"},
      {"2\n0x1F\n", "DOOR32.SYS line 2: \"0x1F\" is not a handle number"},
      {"2\n12 34\n", "DOOR32.SYS line 2: \"12 34\" is not a handle number"},
      {"2\n18446744073709551616\n",
       "DOOR32.SYS line 2: \"18446744073709551616\" is too large for a handle"},
      // Bytes from the file never reach the sysop's terminal as they are, nor at length.
      {"2\n\x1B[2J\"\\\xFE\n", "DOOR32.SYS line 2: \"\\x1B[2J\\x22\\x5C\\xFE\" is not a handle number"},
      {"2\n" + std::string(40, '9') + "x\n",
       "DOOR32.SYS line 2: \"" + std::string(24, '9') + "...\" is not a handle number"},
  };
  for (const auto& [contents, failure] : cases) {
    SCOPED_TRACE(contents);
    const Door32Reading reading = ParseDoor32Sys(contents, "DOOR32.SYS");
    EXPECT_FALSE(reading.line);
    EXPECT_EQ(reading.failure, failure);
  }
  EXPECT_EQ(ParseDoor32Sys("x", "node1/door32.sys").failure.substr(0, 24), "node1/door32.sys line 1:");
}

TEST(Door32Sys, AFileThatCannotBeReadNamesTheDirectoryItIsLookedUpIn) {
  // The system's reason and the directory are arguments, so the wording is checked without a
  // failing open.
  EXPECT_EQ(Door32UnreadableReason("DOOR32.SYS", "No such file or directory", "/srv/bbs/node1"),
            "DOOR32.SYS cannot be read: No such file or directory (current directory /srv/bbs/node1)");
}

}  // namespace
}  // namespace vanto::testing

// The call log: the line each way out of the door leaves, and the file it is appended to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/call_log.h"
#include "door/idle_limit.h"
#include "selection_fixture.h"

namespace vanto::testing {
namespace {

// Month, day, hour, minute and second all have one digit, so the expected 2027-03-09 07:05:04 also
// checks the leading zeros.
const DosDateTime kAt{2027, 3, 9, 7, 5, 4};

// Read in binary, so that line ends are compared as they were written. A file that does not open
// gives empty text, so a missing log shows up as a failed comparison.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CallLogLine, EachEndingItsWords) {
  struct Case {
    const char* name;
    int status;
    CallEnding ending;
    std::string stop_message;
    std::string handed_back;
    const char* tail;  // after the caller's name
  };
  // A non-zero status outranks the ending: 101 after Enter is logged as file-error 101, with the
  // hand-back kept behind it. 143 is 128 + 15, the usual status for an end by signal 15, and is
  // logged as that signal. With status 0 the ending picks the words, and Running gives no-caller.
  const std::vector<Case> cases = {
      {"Enter", 0, CallEnding::Enter, "", "FILEMENU /FG=3 /F=17", "enter FILEMENU /FG=3 /F=17 42s"},
      {"Esc Esc", 0, CallEnding::EscEsc, "", "MSGMENU /MG=1 /M=2", "esc-esc MSGMENU /MG=1 /M=2 42s"},
      {"idle limit", 0, CallEnding::IdleLimit, "", "FILEMENU /F=9", "idle-limit FILEMENU /F=9 42s"},
      {"carrier lost", 0, CallEnding::CarrierLost, "", "", "carrier-lost 42s"},
      {"start-up, its message without the prefix", 0, CallEnding::StartUpStopped,
       "\xFE Error - /srv/door/VANTO.CFG does not exist", "",
       "start-up \"/srv/door/VANTO.CFG does not exist\" 42s"},
      {"nobody there", 0, CallEnding::Running, "", "", "no-caller 42s"},
      {"fatal file error", 5, CallEnding::Running, "", "", "file-error 5 42s"},
      {"fatal file error after the hand-back", 101, CallEnding::Enter, "", "FILEMENU /FG=1 /F=1",
       "file-error 101 FILEMENU /FG=1 /F=1 42s"},
      {"signal", 143, CallEnding::Running, "", "", "signal 15 42s"},
  };
  FakePlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new door for each case, so that no ending, message or hand-back is left over from the case
    // before.
    DoorContext door(platform);
    door.caller.CallerName = "Jo Caller";
    door.call.Ending = c.ending;
    door.call.StopMessage = c.stop_message;
    door.call.HandedBack = c.handed_back;
    EXPECT_EQ(CallLogLine(door, {"vanto", "7"}, c.status, kAt, 42),
              std::string("2027-03-09 07:05:04 node 7 \"Jo Caller\" ") + c.tail);
  }
}

TEST(CallLogLine, NodeAndNameAsTheyCanBeKnown) {
  FakePlatform platform;
  DoorContext door(platform);
  // The two bytes above 7Fh stay as they are, while each quote, control byte and DEL becomes a
  // question mark: the quote, CR, LF and ESC after "ger" give the four in a row. Such a name can
  // neither close its quoted field early nor break the line in two.
  door.caller.CallerName = "J\xF6rg \"Kr\xFC" "ger\"\r\n\x1B[2J\x7F";
  // A dollar sign marks a hexadecimal node: $1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(CallLogLine(door, {"vanto", "$1F"}, 0, kAt, 0),
            "2027-03-09 07:05:04 node 31 \"J\xF6rg ?Kr\xFC" "ger????[2J?\" no-caller 0s");
  door.caller.CallerName.clear();
  EXPECT_EQ(CallLogLine(door, {"vanto"}, 0, kAt, 0),
            "2027-03-09 07:05:04 node - \"\" no-caller 0s");
  // The whole parameter has to be a number: 3x gives a dash, as a missing one does, and not node
  // 3.
  EXPECT_EQ(CallLogLine(door, {"vanto", "3x"}, 0, kAt, 0),
            "2027-03-09 07:05:04 node - \"\" no-caller 0s");
}

struct CallLogFile : ::testing::Test {
  FakePlatform platform;
  TempDir temp;
  // Declared after temp because members are initialised in the order they stand. Only the path is
  // made here; each test decides what stands at it.
  std::filesystem::path log = temp.path() / "calls.log";
};

TEST_F(CallLogFile, UnsetWritesNothing) {
  DoorContext door(platform);
  LogCall(door, {"vanto", "1"}, 0);
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_TRUE(platform.standard_error.empty());
}

TEST_F(CallLogFile, EachCallAppendsOneLineWithItsSeconds) {
  platform.environment["VANTO_LOG"] = log.string();
  {
    DoorContext door(platform);
    platform.clock_ms = 1000;
    BeginCall(door);
    door.caller.CallerName = "Ada";
    door.call.Ending = CallEnding::CarrierLost;
    // 62999 - 1000 = 61999 ms is logged as 61s: the part of a second is dropped, not rounded.
    platform.clock_ms = 62999;
    LogCall(door, {"vanto", "2"}, 0);
  }
  {
    DoorContext door(platform);
    // The clock still stands at 62999, so this call lasts 0s, counted from its own BeginCall.
    // Status 130 is 128 + 2, hence signal 2.
    BeginCall(door);
    LogCall(door, {"vanto", "2"}, 130);
  }
  EXPECT_EQ(FileText(log),
            "2027-01-01 12:00:00 node 2 \"Ada\" carrier-lost 61s\n"
            "2027-01-01 12:00:00 node 2 \"\" signal 2 0s\n");
}

// A start-up that stops before EXITINFO.BBS is read still names the caller, from the
// file where it is whole.
TEST_F(CallLogFile, StartUpStopNamesTheCallerFromExitInfo) {
  RaInstallation bbs(temp.path());
  bbs.Write();
  const std::filesystem::path before = std::filesystem::current_path();
  // The door's caller name is left empty, so the name in the log has to come from the node
  // directory, made the current one here.
  std::filesystem::current_path(bbs.NodeDir());
  platform.environment["VANTO_LOG"] = log.string();
  DoorContext door(platform);
  door.call.Ending = CallEnding::StartUpStopped;
  door.call.StopMessage = "\xFE Error - No ANSi-Driver installed";
  LogCall(door, {"vanto", "1"}, 0);
  EXPECT_EQ(FileText(log), "2027-01-01 12:00:00 node 1 \"Ada Lovelace\" start-up "
                           "\"No ANSi-Driver installed\" 0s\n");
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow. A failed EXPECT still gets here; an ASSERT above would return first and skip it.
  std::filesystem::current_path(before);
}

TEST_F(CallLogFile, ALogThatCannotBeWrittenIsNamedAndChangesNothing) {
  // A directory in the log's place cannot be opened for writing even by root, so the failure does
  // not depend on who runs the tests.
  std::filesystem::create_directory(log);
  platform.environment["VANTO_LOG"] = log.string();
  DoorContext door(platform);
  LogCall(door, {"vanto", "1"}, 0);
  ASSERT_EQ(platform.standard_error.size(), 1u);
  EXPECT_EQ(platform.standard_error[0], "vanto: the call log " + log.string() +
                                            " is not written, as user bbs: Is a directory");
}

// The ways out of the selection screen leave their ending and what went back.
struct CallEndingTest : ::testing::Test {
  FakePlatform platform;
  SelectionDoor s{platform};
  void SetUp() override {
    s.AddGroup(4, "Four");
    s.AddArea(6, "Four six", 4);
    // The caller arrives from group 12, area 34, neither of which is the listed group 4 or area 6,
    // so the hand-back shows which pair was used: Enter returns the chosen one, Esc Esc and the
    // idle limit the one from arrival.
    s.door.caller.FileGroup = 12;
    s.door.caller.FileArea = 34;
    s.WriteMenu(NodeMenuBytes("MAIN"));
    s.Select(1);
  }
};

TEST_F(CallEndingTest, Enter) {
  EXPECT_EQ(s.Run({{"\r\r", ""}}), LoopEnd::HandedBack);
  EXPECT_EQ(s.door.call.Ending, CallEnding::Enter);
  EXPECT_EQ(s.door.call.HandedBack, "FILEMENU /FG=4 /F=6");
}

TEST_F(CallEndingTest, EscEsc) {
  EXPECT_EQ(s.Run({{"\x1B\x1B", ""}, {}}), LoopEnd::HandedBack);
  EXPECT_EQ(s.door.call.Ending, CallEnding::EscEsc);
  EXPECT_EQ(s.door.call.HandedBack, "FILEMENU /FG=12 /F=34");
}

TEST_F(CallEndingTest, IdleLimit) {
  platform.environment["VANTO_IDLE_LIMIT"] = "2";
  // Takes the limit from the environment into the door, so the variable has to be set before this
  // and this has to come before Run.
  ReadIdleLimit(s.door);
  EXPECT_EQ(s.Run({{}, {}, {}}), LoopEnd::HandedBack);
  EXPECT_EQ(s.door.call.Ending, CallEnding::IdleLimit);
  EXPECT_EQ(s.door.call.HandedBack, "FILEMENU /FG=12 /F=34");
}

TEST_F(CallEndingTest, CarrierLostHandsNothingBack) {
  platform.fossil.carrier = false;
  EXPECT_EQ(s.Run({{}}), LoopEnd::CarrierLost);
  EXPECT_EQ(s.door.call.Ending, CallEnding::CarrierLost);
  EXPECT_EQ(s.door.call.HandedBack, "");
}

}  // namespace
}  // namespace vanto::testing

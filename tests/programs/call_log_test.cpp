// The call log of the real door: doors that end at once each append one whole line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "programs/door_process.h"

namespace vanto::testing {
namespace {

// Starts eight real doors at once against one installation without VANTO.CFG, so that each stops
// during start-up and appends to the same call log, then reads the log back. Lines torn or merged
// by simultaneous appends would fail the pattern or the count.
TEST(CallLog, DoorsEndingAtOnceAppendWholeLines) {
  DoorRun run;
  run.Write();
  std::filesystem::remove(run.bbs.HomeDir() / "VANTO.CFG");
  const std::filesystem::path log = run.temp.path() / "calls.log";
  run.environment["VANTO_LOG"] = log.string();

  constexpr int kDoors = 8;
  std::vector<std::future<ProcessResult>> doors;
  // Run copies run.environment in each thread, so the map must be complete before the first door
  // starts and stay unchanged until the last has ended.
  for (int i = 0; i < kDoors; ++i)
    doors.push_back(std::async(std::launch::async, [&run] { return run.Run({"1"}); }));
  for (auto& door : doors) EXPECT_EQ(door.get().status, 0);

  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::regex line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d node 1 \"Ada Lovelace\" start-up \"" +
                        run.bbs.HomeDir().string() + "/VANTO.CFG does not exist\" \"" +
                        run.bbs.HomeDir().string() +
                        "/VANTO.CFG: No such file or directory\" \\ds");
  std::string one;
  int lines = 0;
  while (std::getline(text, one)) {
    ++lines;
    EXPECT_TRUE(std::regex_match(one, line)) << one;
  }
  EXPECT_EQ(lines, kDoors);
}

}  // namespace
}  // namespace vanto::testing

// What a key costs on the caller's line, on the examples' files with eight groups of
// twenty areas, each group and area with a description: only the cells that changed,
// at most 300 bytes for a move in the area pane and 700 for a move to the next group
// (which brings in a new list of areas and its description).
#include <gtest/gtest.h>

#include <string>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/example_door.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

constexpr size_t kAreaDownBudget = 300;
constexpr size_t kGroupDownBudget = 700;

// The highlight stands on name on both screens, and they agree.
bool Moved(DoorSession& door, const std::string& name) {
  return door.WaitUntil([&] {
    const auto [row, col] = door.Caller().Find(name);
    return row != 0 && door.Caller().CellAt(row, col).bg == 4 &&
           FirstDifference(door.Caller(), door.Sysop()).empty();
  });
}

TEST(CallerBytes, AKeyCostsOnlyWhatChanged) {
  E2eBbs fixture;
  InstallExamples(fixture.bbs, 20, true);
  SessionOptions options;
  options.write_installation = false;
  DoorSession door(fixture.bbs, options);
  ASSERT_TRUE(Moved(door, "Utilities")) << door.Dump();
  // Down to the highlight on name, within budget bytes.
  const auto down = [&door](const std::string& name, size_t budget) {
    SCOPED_TRACE(name);
    const size_t before = door.RawBytesReceived().size();
    door.SendCaller("\x1B[B");
    ASSERT_TRUE(Moved(door, name)) << door.Dump();
    const std::string move = door.RawBytesReceived().substr(before);
    EXPECT_LE(move.size(), budget) << Escaped(move);
  };
  for (const char* group : {"Communications", "Games", "Graphics & Art", "Programming"})
    down(group, kGroupDownBudget);
  door.SendCaller("\x1B[C");
  ASSERT_TRUE(Moved(door, "Area 5.1")) << door.Dump();
  for (int area = 2; area <= 16; ++area) down("Area 5." + std::to_string(area), kAreaDownBudget);
  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

}  // namespace
}  // namespace vanto::e2e

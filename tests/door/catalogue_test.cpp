// The catalogue: which groups the caller may enter, which areas each group shows, and
// where both highlights start.
#include <gtest/gtest.h>

#include "door/catalogue.h"
#include "support/fake_platform.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

// Tests change the records and the caller in bbs first and then call Build, which writes them out
// and reads them back through the catalogue. The member order matters: bbs needs temp's path and
// door needs platform.
class CatalogueTest : public ::testing::Test {
 protected:
  TempDir temp;
  RaInstallation bbs{temp.path()};
  FakePlatform platform;
  DoorContext door{platform};

  // The pane heights are set before BuildCatalogue because the first window is worked out from
  // them. A test may call this again after changing bbs: the same door is then built afresh from
  // the new records.
  void Build(uint8_t group_rows = 10, uint8_t area_rows = 10) {
    bbs.Write();
    door.paths.RaDirectory = bbs.RaDir().string() + "/";
    door.caller = bbs.caller;
    door.settings.GroupPaneRows = group_rows;
    door.settings.AreaPaneRows = area_rows;
    BuildCatalogue(door);
  }
  std::vector<uint16_t> GroupNumbers() const {
    std::vector<uint16_t> numbers;
    for (const auto& g : door.catalogue.GroupList) numbers.push_back(g.Number);
    return numbers;
  }
  std::vector<uint16_t> VisibleNumbers() const {
    std::vector<uint16_t> numbers;
    // VisibleList holds positions in AreaList counted from 1, not record numbers. The two part as
    // soon as an empty record is skipped: with record 3 empty, record 4 stands at position 3.
    for (uint16_t i : door.catalogue.VisibleList) numbers.push_back(door.catalogue.AreaList[i - 1].Number);
    return numbers;
  }
};

TEST(GroupAccess, SecurityAndFlagMasks) {
  struct Case {
    const char* name;
    GroupSpec group;
    uint16_t security;
    std::array<uint8_t, 4> flags;
    bool listed;
  };
  // Security has to be at least the group's. Every required bit has to be set, so 0x80 does not
  // meet 0x81, and no forbidden bit may be: 0x03 holds the forbidden 0x01, 0x02 does not. A bit
  // both required and forbidden shuts out every caller.
  const Case cases[] = {
      {"equal security", {"G", 100}, 100, {}, true},
      {"one level higher", {"G", 101}, 100, {}, false},
      {"required bit missing", {"G", 0, {0x81}}, 100, {0x80}, false},
      {"required bits present", {"G", 0, {0x81}}, 100, {0x81}, true},
      {"forbidden bit set", {"G", 0, {}, {0, 0x01}}, 100, {0, 0x03}, false},
      {"forbidden bit clear", {"G", 0, {}, {0, 0x01}}, 100, {0, 0x02}, true},
      {"required and forbidden share a bit", {"G", 0, {0, 0, 4}, {0, 0, 4}}, 100, {0, 0, 4}, false},
      {"empty name", {"", 0}, 100, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerState caller;
    caller.SecurityLevel = c.security;
    caller.Flags = c.flags;
    // Encoded and decoded first, so the check works on a group as it comes out of a record.
    EXPECT_EQ(GroupAccessible(DecodeGroupRecord(EncodeGroup(c.group)), caller), c.listed);
  }
}

TEST_F(CatalogueTest, GroupsKeepRecordNumbersAndTheCurrentGroupIsHighlighted) {
  bbs.file_groups = {{""}, {"Two"}, {"Locked", 65535}, {"Four"}, {"Five"}};
  bbs.caller.FileGroup = 4;
  Build();
  EXPECT_EQ(GroupNumbers(), (std::vector<uint16_t>{2, 4, 5}));
  EXPECT_EQ(door.selection.GroupCount, 3);
  // A position in the list, not a record number: group 4 is the second of 2, 4 and 5.
  EXPECT_EQ(door.selection.SelectedGroup, 2);
  EXPECT_EQ(door.selection.Focus, ListFocus::GroupPane);
}

TEST_F(CatalogueTest, AnUnreachableCurrentGroupHighlightsTheLast) {
  // Group 3 is there but locked, and 0 is no record at all; both fall back to the last listed
  // group, position 2.
  for (uint16_t current : {uint16_t{3}, uint16_t{0}}) {
    SCOPED_TRACE(current);
    bbs.file_groups = {{"One"}, {"Two"}, {"Locked", 65535}};
    bbs.caller.FileGroup = current;
    Build();
    EXPECT_EQ(door.selection.SelectedGroup, 2);
  }
}

TEST_F(CatalogueTest, InitialGroupWindow) {
  // The window starts at the top while the highlight fits in it, otherwise just far enough down to
  // show it on the last row: 12 - 10 + 1 = 3 and 20 - 10 + 1 = 11.
  const std::pair<uint16_t, uint8_t> cases[] = {{3, 1}, {10, 1}, {12, 3}, {20, 11}};
  for (auto [selected, top] : cases) {
    SCOPED_TRACE(selected);
    bbs.file_groups.assign(20, GroupSpec{"G"});
    bbs.caller.FileGroup = selected;
    Build(10);
    EXPECT_EQ(door.selection.SelectedGroup, selected);
    EXPECT_EQ(door.selection.GroupTop, top);
  }
}

TEST_F(CatalogueTest, AreasSkipEmptyNamesAndCountEveryRecord) {
  bbs.file_areas.clear();
  for (int k = 1; k <= 10; ++k)
    bbs.file_areas.push_back({(k == 3 || k == 6 || k == 7) ? "" : "Area " + std::to_string(k), {1}});
  Build();
  std::vector<uint16_t> numbers;
  for (const auto& a : door.catalogue.AreaList) numbers.push_back(a.Number);
  EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 2, 4, 5, 8, 9, 10}));
  // The three empty records are left out of AreaList but still counted here, 10 against 7 areas.
  EXPECT_EQ(door.catalogue.FilesRecordCount, 10);
}

// Names are CP437 bytes as the records hold them: a full field of 40, bytes above 127
// and a NUL among them, or a single byte, each kept whole and nothing after it.
TEST_F(CatalogueTest, NamesComeThroughByteForByte) {
  std::string full(40, '\xDB');
  full[0] = 'G';
  full[7] = '\0';
  full[39] = '\xFF';
  bbs.file_groups = {{full}, {"x"}};
  bbs.file_areas = {{"y", {1}}, {full, {1}}};
  bbs.caller.FileGroup = 1;
  Build();
  ASSERT_EQ(door.catalogue.GroupList.size(), 2u);
  ASSERT_EQ(door.catalogue.AreaList.size(), 2u);
  // Compared with its length, not as a C string, so the NUL at index 7 does not end the comparison
  // and all 40 bytes count.
  EXPECT_EQ(std::string_view(door.catalogue.GroupList[0].Name), full);
  EXPECT_EQ(std::string_view(door.catalogue.GroupList[1].Name), "x");
  EXPECT_EQ(std::string_view(door.catalogue.AreaList[0].Name), "y");
  EXPECT_EQ(std::string_view(door.catalogue.AreaList[1].Name), full);
}

TEST_F(CatalogueTest, MembershipByAnyOfFourGroupsOrAllGroups) {
  bbs.file_groups = {{"One"}, {"Two"}, {"Three"}, {"Four"}};
  // One match in any of the four slots is enough, and of the attribute bits only 0x01 opens an
  // area to all groups. 260 is 256 + 4, so cut to eight bits it would wrongly match group 4.
  bbs.file_areas = {
      {"first 0, others 4", {0, 4, 4, 4}},
      {"all groups", {0, 0, 0, 0}, 0x01},
      {"other attribute bits", {0, 0, 0, 0}, 0xFE},
      {"group 260 wraps to no group", {260, 0, 0, 0}},
      {"second", {2, 4, 0, 0}},
  };
  bbs.caller.FileGroup = 4;
  Build();
  EXPECT_EQ(VisibleNumbers(), (std::vector<uint16_t>{1, 2, 5}));
  // The highlight has to be moved first, since the rebuild takes the group from it. Position and
  // record number agree here because no group is skipped.
  door.selection.SelectedGroup = 2;  // group "Two"
  RebuildForGroupChange(door);
  EXPECT_EQ(VisibleNumbers(), (std::vector<uint16_t>{2, 5}));
  door.selection.SelectedGroup = 1;  // group 1: 260 must not wrap onto 4
  RebuildForGroupChange(door);
  EXPECT_EQ(VisibleNumbers(), (std::vector<uint16_t>{2}));
}

TEST_F(CatalogueTest, AllGroupsReachesAGroupNumberedAbove255) {
  // 300 is 256 + 44, so a group number cut to eight bits would let the area of group 44 in. The
  // 299 empty records leave one group in the list.
  bbs.file_groups.assign(300, GroupSpec{""});
  bbs.file_groups[299] = {"High"};
  bbs.file_areas = {{"Everywhere", {0}, 0x01}, {"Nowhere", {44}}};
  Build();
  ASSERT_EQ(door.selection.GroupCount, 1);
  EXPECT_EQ(door.catalogue.GroupList[0].Number, 300);
  EXPECT_EQ(VisibleNumbers(), (std::vector<uint16_t>{1}));
}

TEST_F(CatalogueTest, InitialAreaSelectionAndWindow) {
  struct Case {
    uint16_t current;
    uint8_t rows;
    uint8_t selected;
    uint16_t top;
  };
  // 20 - 8 + 1 = 13 puts the highlight on the last row. Area 99 does not exist, so the last one,
  // 30, is taken, with its top at 23. With no rows the same sum would give 6, past the highlight,
  // but the top stays at 5.
  const Case cases[] = {{20, 8, 20, 13}, {8, 8, 8, 1}, {99, 8, 30, 23}, {5, 0, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    bbs.file_areas.assign(30, AreaSpec{"A", {1}});
    bbs.caller.FileArea = c.current;
    Build(10, c.rows);
    EXPECT_EQ(door.selection.SelectedArea, c.selected);
    EXPECT_EQ(door.selection.AreaTop, c.top);
  }
}

TEST_F(CatalogueTest, AGroupChangeStartsAtTheFirstArea) {
  bbs.file_groups = {{"One"}, {"Two"}};
  bbs.file_areas.assign(30, AreaSpec{"A", {1, 2}});
  bbs.caller.FileArea = 20;
  Build(10, 10);
  EXPECT_EQ(door.selection.SelectedArea, 20);
  door.selection.SelectedGroup = 2;
  RebuildForGroupChange(door);
  // Area 20 belongs to group 2 as well, yet the caller's current area counts only for the first
  // build; a group change goes back to 1.
  EXPECT_EQ(door.selection.SelectedArea, 1);
  EXPECT_EQ(door.selection.AreaTop, 1);
}

TEST_F(CatalogueTest, AGroupWithoutAreas) {
  bbs.file_groups = {{"Empty"}};
  bbs.file_areas = {{"Elsewhere", {2}}};
  Build();
  EXPECT_EQ(door.selection.VisibleCount, 0);
  // The highlight stays at 1 although there is nothing to point at, so code that wants the area
  // has to go by the null from SelectedAreaEntry and not by this number.
  EXPECT_EQ(door.selection.SelectedArea, 1);
  EXPECT_EQ(door.selection.AreaTop, 1);
  EXPECT_EQ(SelectedAreaEntry(door), nullptr);
}

TEST_F(CatalogueTest, NoGroupAtAllLeavesEmptyListsAndNoSelection) {
  bbs.file_groups = {{"Locked", 65535}};
  Build();
  EXPECT_EQ(door.selection.GroupCount, 0);
  // Unlike the area highlight, which rests at 1 in an empty list, the group highlight is 0 when no
  // group is listed.
  EXPECT_EQ(door.selection.SelectedGroup, 0);
  EXPECT_EQ(door.selection.VisibleCount, 0);
  EXPECT_EQ(SelectedGroupEntry(door), nullptr);
  EXPECT_EQ(SelectedAreaEntry(door), nullptr);
}

TEST_F(CatalogueTest, ListsStopAtTheirLimits) {
  bbs.file_groups.assign(300, GroupSpec{"G"});
  bbs.file_areas.assign(2100, AreaSpec{"A", {1}});
  bbs.caller.FileGroup = 1;
  bbs.caller.FileArea = 2000;
  Build();
  EXPECT_EQ(door.selection.GroupCount, 255);
  EXPECT_EQ(door.catalogue.AreaList.size(), 2048u);
  // Counting goes on past the 2048 areas that are kept, up to the last record.
  EXPECT_EQ(door.catalogue.FilesRecordCount, 2100);
  // The 8-bit highlight reaches only the first 255 areas of a group.
  EXPECT_EQ(door.selection.VisibleCount, 255);
  // Area 2000 is in AreaList but beyond the 255 visible ones, so the last visible is taken; the
  // top is 255 - 10 + 1 = 246.
  EXPECT_EQ(door.selection.SelectedArea, 255);
  EXPECT_EQ(door.selection.AreaTop, 246);
}

TEST_F(CatalogueTest, MessageModeUsesMessageFilesAndCountsNoFileRecords) {
  bbs.message_groups = {{"M1"}, {"M2"}};
  bbs.message_areas = {{"Chat", {2}}, {"News", {0, 0, 0, 2}}, {"All", {0}, 0x01}};
  bbs.caller.MessageGroup = 2;
  bbs.caller.MessageArea = 2;
  // Set before Build, which picks the files to read and the caller's current group and area by it.
  // News matches through its fourth slot and All through its attribute bit.
  door.Kind = CatalogueKind::MessageAreas;
  Build();
  EXPECT_EQ(door.selection.SelectedGroup, 2);
  EXPECT_EQ(VisibleNumbers(), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(door.selection.SelectedArea, 2);
  EXPECT_EQ(door.catalogue.FilesRecordCount, 0);
}

}  // namespace
}  // namespace vanto::testing

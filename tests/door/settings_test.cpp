// VANTO.CFG and VANTO.COL: values by line, numbers that skip blank lines, texts that
// take their line as it stands.
#include <gtest/gtest.h>

#include "door/settings_reader.h"
#include "platform/program_exit.h"
#include "support/fake_platform.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

SettingsScanner ScannerOver(const std::string& text, size_t& position) {
  return SettingsScanner{[&text, &position]() -> int {
    if (position >= text.size()) return -1;
    return static_cast<unsigned char>(text[position++]);
  }};
}

TEST(SettingsScanner, Numbers) {
  struct Case {
    const char* text;
    std::optional<uint8_t> value;
  };
  const Case cases[] = {
      {"7\r\n", 7},          {"   7\r\n", 7},      {"$0F\r\n", 15},   {"3   remark\r\n", 3},
      {"\r\n\r\n5\r\n", 5},  {"+9", 9},            {"-0", 0},         {"255", 255},
      {"", 0},               {"\x1A" "7", 0},      {"7;\r\n", std::nullopt},
      {"x7", std::nullopt},  {"256", std::nullopt}, {"-1", std::nullopt}, {"$", std::nullopt},
      {"+", std::nullopt},   {"$1G", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    size_t position = 0;
    SettingsScanner scanner = ScannerOver(text, position);
    EXPECT_EQ(ScanNumber(scanner), c.value);
  }
}

TEST(SettingsScanner, NumberDiscardsItsLineAndTextsKeepTheirs) {
  std::string text = "3 and more\r\n  FILE MENU  \r\n\r\n" + std::string(300, 'A') + "\r\nNEXT\r\n";
  size_t position = 0;
  SettingsScanner scanner = ScannerOver(text, position);
  EXPECT_EQ(ScanNumber(scanner), 3);
  EXPECT_EQ(ScanText(scanner), "  FILE MENU  ");
  EXPECT_EQ(ScanText(scanner), "");  // an empty line makes an empty text
  EXPECT_EQ(ScanText(scanner), std::string(255, 'A'));
  EXPECT_EQ(ScanText(scanner), "NEXT");
  EXPECT_EQ(ScanText(scanner), "");  // past the end
}

class SettingsFiles : public ::testing::Test {
 protected:
  TempDir temp;
  FakePlatform platform;
  DoorContext door{platform};
  void SetUp() override { door.paths.HomeDirectory = temp.path().string() + "/"; }
  void Cfg(const std::string& text) { WriteText(temp.path() / "VANTO.CFG", text); }
  void Col(const std::string& text) { WriteText(temp.path() / "VANTO.COL", text); }
};

TEST_F(SettingsFiles, ReadsTheFourteenValuesInOrder) {
  Cfg("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nFILES\r\nMSGS\r\n11\r\n12   remark\r\n"
      "$FILES files\r\n$0E\r\nignored\r\n");
  ReadDoorSettings(door);
  const DoorSettings& d = door.settings;
  EXPECT_EQ(std::vector<int>({d.GroupPaneX, d.GroupPaneY, d.AreaPaneX, d.AreaPaneY,
                              d.GroupPaneRows, d.AreaPaneRows, d.DescriptionX, d.DescriptionY,
                              d.StatsX, d.StatsY, d.StatsWidth}),
            std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14}));
  EXPECT_EQ(d.FileMenuName, "FILES");
  EXPECT_EQ(d.MessageMenuName, "MSGS");
  EXPECT_EQ(d.StatsTemplate, "$FILES files");
}

TEST_F(SettingsFiles, AnEmptyFirstLineShiftsEveryValue) {
  Cfg("\r\n5\r\n6\r\n");
  ReadDoorSettings(door);
  EXPECT_EQ(door.settings.GroupPaneX, 5);
  EXPECT_EQ(door.settings.GroupPaneY, 6);
  EXPECT_EQ(door.settings.AreaPaneX, 0);
  EXPECT_EQ(door.settings.FileMenuName, "");
}

TEST_F(SettingsFiles, ColoursDefaultWithoutFileAndZeroPastItsEnd) {
  ReadColourTable(door);
  EXPECT_EQ(door.colours.GroupSelectedBg, 4);
  EXPECT_EQ(door.colours.StatsFg, 8);
  Col("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
  ReadColourTable(door);
  EXPECT_EQ(door.colours.DescriptionFg, 1);
  EXPECT_EQ(door.colours.AreaSelectedBg, 10);
  EXPECT_EQ(door.colours.AreaNormalFg, 0);
  EXPECT_EQ(door.colours.StatsBg, 0);
}

TEST_F(SettingsFiles, MalformedNumberIsFatal106NamingTheFile) {
  Cfg("1\r\n7;\r\n");
  try {
    ReadDoorSettings(door);
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 106);
  }
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("106"), std::string::npos);
  EXPECT_NE(platform.messages[0].find("VANTO.CFG"), std::string::npos);
}

}  // namespace
}  // namespace vanto::testing

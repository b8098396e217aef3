// VANTO.CFG and VANTO.COL: values by line, numbers that skip blank lines, texts that
// take their line as it stands.
#include <gtest/gtest.h>

#include "door/settings_reader.h"
#include "platform/program_exit.h"
#include "support/fake_platform.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

// The scanner's reader holds references to text and position, not copies, so both must outlive the
// scanner. A temporary string passed here would leave the reader with a dangling reference once
// the full expression ends.
SettingsScanner ScannerOver(const std::string& text, size_t& position) {
  return SettingsScanner{[&text, &position]() -> int {
    // The end leaves position where it is, so further calls keep returning -1.
    if (position >= text.size()) return -1;
    // Without the cast, a byte 0xFF would become -1 where char is signed and pass for the end of
    // the text.
    return static_cast<unsigned char>(text[position++]);
  }};
}

// A blank ends the word, so "3   remark" gives 3, while the semicolon in "7;" belongs to the word
// and spoils it. A sign may stand before the $ but not after it: "-$0" is 0, "$-1" is malformed.
TEST(SettingsScanner, Numbers) {
  // Seventy zeros put the deciding character far into the word. A reader that stopped at a shorter
  // fixed length would take zeros + "x" for 0.
  const std::string zeros(70, '0');
  struct Case {
    std::string text;
    // nullopt marks a malformed word. It differs from 0, which is also what an exhausted text
    // gives.
    std::optional<uint8_t> value;
  };
  // The byte 0x1A ends the input, so the 7 after it is not read and the value is 0. Its literal is
  // split because "\x1A7" would take the 7 as another hex digit.
  const Case cases[] = {
      {"7\r\n", 7},          {"   7\r\n", 7},      {"$0F\r\n", 15},   {"3   remark\r\n", 3},
      {"\r\n\r\n5\r\n", 5},  {"+9", 9},            {"-0", 0},         {"255", 255},
      {"", 0},               {"\x1A" "7", 0},      {"7;\r\n", std::nullopt},
      {"x7", std::nullopt},  {"256", std::nullopt}, {"-1", std::nullopt}, {"$", std::nullopt},
      {"+", std::nullopt},   {"$1G", std::nullopt}, {"99999999999999999999999", std::nullopt},
      {"+-1", std::nullopt}, {"$-1", std::nullopt}, {"1$", std::nullopt}, {"-$0", 0},
      {"$$1", std::nullopt}, {"$ff", 255},
      // A number is its whole word, however long.
      {zeros + "x", std::nullopt}, {zeros + "7", 7}, {"$" + zeros + "FF", 255},
      {"-" + zeros, 0},            {zeros + "256", std::nullopt},
      {std::string(100000, '9'), std::nullopt},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters because one case is 100000 digits long.
    SCOPED_TRACE(c.text.substr(0, 80));
    size_t position = 0;
    SettingsScanner scanner = ScannerOver(c.text, position);
    EXPECT_EQ(ScanNumber(scanner).value, c.value);
  }
}

// A bad number is reported with its line as an editor counts it, and the line's text.
TEST(SettingsScanner, WhereABadNumberStands) {
  struct Case {
    const char* name;
    std::string text;
    int numbers_before;  // good numbers read first
    uint32_t line;
    std::string line_text;
  };
  // The reported text keeps at most 60 characters: 70 zeros and an x make 71, so 60 zeros and
  // "..." remain, while 59 zeros and an x make exactly 60 and stay whole.
  const Case cases[] = {
      {"first line", "x7\r\n", 0, 1, "x7"},
      {"after empty lines", "1\r\n\r\n\r\n  7; remark\r\n2\r\n", 1, 4, "  7; remark"},
      {"lone LF", "1\n\n256\n", 1, 3, "256"},
      {"lone CR", "1\r\r-1\r", 1, 3, "-1"},
      {"rest of the line ignored first", "1 x\r\n2 x\r\n$G\tthe tab stays", 2, 3,
       "$G\tthe tab stays"},
      {"at the end without a line end", "5\r\n9x", 1, 2, "9x"},
      {"a long line is cut", std::string(70, '0') + "x", 0, 1, std::string(60, '0') + "..."},
      {"60 characters are whole", std::string(59, '0') + "x", 0, 1,
       std::string(59, '0') + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t position = 0;
    SettingsScanner scanner = ScannerOver(c.text, position);
    // This asks whether a value is present, not whether it is nonzero, so a good 0 would pass as
    // well.
    for (int i = 0; i < c.numbers_before; ++i) ASSERT_TRUE(ScanNumber(scanner).value);
    ScannedNumber bad = ScanNumber(scanner);
    EXPECT_FALSE(bad.value);
    EXPECT_EQ(bad.line, c.line);
    EXPECT_EQ(bad.line_text, c.line_text);
  }
}

// Reading the 3 also consumes " and more" and the line end, so the first text starts at the second
// line. Texts keep their blanks and, unlike numbers, do not skip an empty line.
TEST(SettingsScanner, NumberDiscardsItsLineAndTextsKeepTheirs) {
  std::string text = "3 and more\r\n  FILE MENU  \r\n\r\n" + std::string(300, 'A') + "\r\nNEXT\r\n";
  size_t position = 0;
  SettingsScanner scanner = ScannerOver(text, position);
  EXPECT_EQ(ScanNumber(scanner).value, 3);
  EXPECT_EQ(ScanText(scanner), "  FILE MENU  ");
  EXPECT_EQ(ScanText(scanner), "");  // an empty line makes an empty text
  // Of the 300 characters 255 are kept, and the other 45 go with their line. If they stayed in the
  // input, the next text would be those 45 and not NEXT.
  EXPECT_EQ(ScanText(scanner), std::string(255, 'A'));
  EXPECT_EQ(ScanText(scanner), "NEXT");
  EXPECT_EQ(ScanText(scanner), "");  // past the end
}

class SettingsFiles : public ::testing::Test {
 protected:
  TempDir temp;
  FakePlatform platform;
  // Must stay below platform: members are built in declaration order, and this one is initialised
  // from it.
  DoorContext door{platform};
  // The expected messages join the directory and the file name directly, so the slash has to be
  // part of the directory.
  void SetUp() override { door.paths.HomeDirectory = temp.path().string() + "/"; }
  void Cfg(const std::string& text) { WriteText(temp.path() / "VANTO.CFG", text); }
  void Col(const std::string& text) { WriteText(temp.path() / "VANTO.COL", text); }
};

// The order is eight numbers, two texts, two numbers, a text and a number. The thirteenth line
// begins with $ yet is taken as text, while "$0E" on the fourteenth is hexadecimal 14. The numbers
// all differ, so two swapped fields would show.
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
  // Two numbers are all the file holds; reading past its end gives 0 and empty texts and does not
  // end the program.
  EXPECT_EQ(door.settings.AreaPaneX, 0);
  EXPECT_EQ(door.settings.FileMenuName, "");
}

TEST_F(SettingsFiles, ColoursDefaultWithoutFileAndZeroPastItsEnd) {
  ReadColourTable(door);
  // These defaults have to be checked before Col writes the file, since reading it replaces them.
  EXPECT_EQ(door.colours.groups.selected.bg, 4);
  EXPECT_EQ(door.colours.stats.fg, 8);
  Col("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
  ReadColourTable(door);
  EXPECT_EQ(door.colours.description.fg, 1);
  EXPECT_EQ(door.colours.areas.selected.bg, 10);
  // The ten numbers in the file are all nonzero, so a 0 here comes from past its end; a short file
  // does not fall back to the defaults.
  EXPECT_EQ(door.colours.areas.normal.fg, 0);
  EXPECT_EQ(door.colours.stats.bg, 0);
}

// The report on the screen names the file; standard error adds the line after it.
TEST_F(SettingsFiles, MalformedNumberIsFatal106NamingTheFileAndTheLine) {
  struct Case {
    const char* name;
    bool colours;
    std::string text;
    std::string detail;
  };
  const Case cases[] = {
      {"VANTO.CFG", false, "1\r\n7;\r\n",
       "vanto: VANTO.CFG line 2: \"7;\": the first word is not a number from 0 to 255"},
      {"VANTO.CFG after skipped lines and texts", false,
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nFILES\r\nMSGS\r\n\r\n\r\n11\r\n"
       "x12 the row\r\n",
       "vanto: VANTO.CFG line 14: \"x12 the row\": the first word is not a number from 0 to 255"},
      {"VANTO.COL", true, "15\n0\n\n$100\n",
       "vanto: VANTO.COL line 4: \"$100\": the first word is not a number from 0 to 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh platform for each case, so the exact comparisons below see only this case's output.
    FakePlatform p;
    DoorContext d{p};
    d.paths.HomeDirectory = door.paths.HomeDirectory;
    const std::string file = c.colours ? "VANTO.COL" : "VANTO.CFG";
    WriteText(temp.path() / file, c.text);
    try {
      c.colours ? ReadColourTable(d) : ReadDoorSettings(d);
      // Reached only if the reader returns normally, which would mean the malformed number was
      // accepted.
      FAIL() << "no exit";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 106);
    }
    EXPECT_EQ(p.messages,
              std::vector<std::string>{"\xFE Error - File error 106 on " + d.paths.HomeDirectory + file});
    EXPECT_EQ(p.standard_error, std::vector<std::string>{c.detail});
  }
}

// A VANTO.CFG that ends before its 14th value is read as it stands; standard error says
// how many lines it has. VANTO.COL, whose missing slots are black, stays silent.
TEST_F(SettingsFiles, AShortCfgIsNamedOnStandardError) {
  // Ends with a line end, so the "38" appended below becomes a fourteenth line of its own.
  const std::string thirteen =
      "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nFILES\r\nMSGS\r\n11\r\n12\r\n$FILES\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // Lines and values are counted apart: "\r\n5\r\n6\r\n" has 3 lines but fills only 2 values, so 3
  // to 14 are missing and the note on skipped lines is added. A last line without its end still
  // counts as a line.
  const Case cases[] = {
      {"4 lines", "1\r\n2\r\n3\r\n4\r\n",
       {"vanto: VANTO.CFG has 4 lines and the door reads 14: values 5 to 14 are missing, so the "
        "numbers among them are 0 and the texts empty"}},
      {"13 lines", thirteen,
       {"vanto: VANTO.CFG has 13 lines and the door reads 14: value 14 is missing, so it is 0"}},
      {"empty", "",
       {"vanto: VANTO.CFG has 0 lines and the door reads 14: values 1 to 14 are missing, so the "
        "numbers among them are 0 and the texts empty"}},
      {"one line without its end", "7",
       {"vanto: VANTO.CFG has 1 line and the door reads 14: values 2 to 14 are missing, so the "
        "numbers among them are 0 and the texts empty"}},
      {"an empty line moves the values down", "\r\n5\r\n6\r\n",
       {"vanto: VANTO.CFG has 3 lines and the door reads 14: values 3 to 14 are missing, so the "
        "numbers among them are 0 and the texts empty (a number skips the empty lines before it)"}},
      {"14 lines, the last without its end", thirteen + "38", {}},
      {"14 lines and a remark after them", thirteen + "38\r\nremark\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    DoorContext d{p};
    d.paths.HomeDirectory = door.paths.HomeDirectory;
    Cfg(c.text);
    ReadDoorSettings(d);
    EXPECT_EQ(p.standard_error, c.lines);
    // A short file is not fatal: nothing appears on the screen and no exit is thrown.
    EXPECT_TRUE(p.messages.empty());
  }
  // The loop used its own platforms, so the fixture's has no output yet and can show that the
  // colour reader stays silent.
  Col("15\r\n0\r\n");
  ReadColourTable(door);
  EXPECT_TRUE(platform.standard_error.empty());
}

// The values must end within kSettingsFileLimit bytes: a file of exactly that many is
// read, one byte more that the values still need is read error 100.
TEST_F(SettingsFiles, ValuesPastTheBoundAreReadError100) {
  const std::string values =
      "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nFILES\r\nMSGS\r\n11\r\n12\r\n$FILES\r\n38\r\n";
  for (size_t extra : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(extra);
    FakePlatform p;
    DoorContext d{p};
    d.paths.HomeDirectory = door.paths.HomeDirectory;
    // Blank lines before the first number, which skips them.
    Cfg(std::string(kSettingsFileLimit - values.size() + extra, '\n') + values);
    // Stays 0 when no exit is thrown, which is how the file of exactly the limit is told from the
    // longer one.
    int status = 0;
    try {
      ReadDoorSettings(d);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    if (extra == 0) {
      EXPECT_EQ(status, 0);
      // The last value in the file, so 38 shows that reading went through to the end.
      EXPECT_EQ(d.settings.StatsWidth, 38);
      EXPECT_TRUE(p.messages.empty());
      continue;
    }
    EXPECT_EQ(status, 100);
    EXPECT_EQ(p.messages, std::vector<std::string>{"\xFE Error - File error 100 on " +
                                                   d.paths.HomeDirectory + "VANTO.CFG"});
    EXPECT_EQ(p.standard_error,
              std::vector<std::string>{
                  "vanto: VANTO.CFG: its 14 values do not end within 65536 bytes, and a settings "
                  "file is a few hundred: is it a device, a pipe or another file?"});
  }
}

}  // namespace
}  // namespace vanto::testing

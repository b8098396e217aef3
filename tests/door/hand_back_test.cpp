// The hand-back: the command text, and the node's menu file rewritten byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "door/hand_back.h"
#include "door/selection_fixture.h"

namespace vanto::testing {
namespace {

TEST(HandBackCommand, Text) {
  constexpr auto kFiles = CatalogueKind::FileAreas;
  constexpr auto kMessages = CatalogueKind::MessageAreas;
  constexpr auto kBoth = HandBackForm::GroupArea;
  constexpr auto kArea = HandBackForm::AreaOnly;
  const std::string m130(130, 'M');
  struct Case {
    const char* name;
    std::string menu;  // both menus' name
    CatalogueKind kind;
    HandBackForm form;
    uint16_t group, area;
    std::string text;
  };
  const Case cases[] = {
      {"file areas", "FILEMENU", kFiles, kBoth, 3, 17, "FILEMENU /FG=3 /F=17"},
      {"message areas", "MSGMENU", kMessages, kBoth, 3, 17, "MSGMENU /MG=3 /M=17"},
      {"file area alone", "FILEMENU", kFiles, kArea, 3, 17, "FILEMENU /F=17"},
      {"message area alone", "MSGMENU", kMessages, kArea, 3, 17, "MSGMENU /M=17"},
      {"zero", "FILEMENU", kFiles, kBoth, 0, 0, "FILEMENU /FG=0 /F=0"},
      {"zero alone", "MSGMENU", kMessages, kArea, 0, 0, "MSGMENU /M=0"},
      {"largest numbers", "MSGMENU", kMessages, kBoth, 65535, 65535, "MSGMENU /MG=65535 /M=65535"},
      {"largest alone", "FILEMENU", kFiles, kArea, 65535, 65535, "FILEMENU /F=65535"},
      // A long name leaves no room for the numbers: the text is cut to 135.
      {"130 characters, both", m130, kFiles, kBoth, 3, 17, m130 + " /FG="},
      {"130 characters, area alone, fits", m130, kFiles, kArea, 3, 9, m130 + " /F=9"},
      {"130 characters, area alone, cut", m130, kMessages, kArea, 3, 17, m130 + " /M=1"},
      {"200 characters", std::string(200, 'M'), kFiles, kArea, 3, 17, std::string(135, 'M')},
      {"empty name", "", kFiles, kBoth, 1, 2, " /FG=1 /F=2"},
      {"empty name alone", "", kMessages, kArea, 1, 2, " /M=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorSettings settings;
    settings.FileMenuName = c.menu;
    settings.MessageMenuName = c.menu;
    EXPECT_EQ(HandBackCommand(settings, c.kind, c.group, c.area, c.form), c.text);
  }
}

TEST(HandBackCommand, MenuPath) {
  SystemPaths paths;
  paths.MenuPath = "C:\\RA\\MENUS\\";
  EXPECT_EQ(NodeMenuPath(paths, 3), "C:\\RA\\MENUS\\VANTO-3.MNU");
  EXPECT_EQ(NodeMenuPath(paths, 65535), "C:\\RA\\MENUS\\VANTO-65535.MNU");
  EXPECT_EQ(NodeMenuPath(paths, 0), "C:\\RA\\MENUS\\VANTO-0.MNU");
}

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// The file as it must be afterwards, in the menu file's own numbers: records 1 and 2
// of the old file (464 bytes each, zeros where it had none), the second's type (its
// byte 0, file offset 464) 1, its data field (its byte 276, file offset 740) the
// command's length then its characters, the rest of the field kept.
Bytes Expected(const Bytes& old_file, const std::string& command) {
  Bytes bytes(928, 0);
  for (size_t i = 0; i < bytes.size() && i < old_file.size(); ++i) bytes[i] = old_file[i];
  bytes[464] = 1;
  bytes[740] = static_cast<uint8_t>(command.size());
  for (size_t i = 0; i < command.size(); ++i) bytes[741 + i] = static_cast<uint8_t>(command[i]);
  return bytes;
}

class HandBackTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  SelectionDoor s{platform};

  void SetUp() override {
    s.AddGroup(3, "Three");
    s.AddArea(5, "Five", 3);
    s.AddArea(17, "Seventeen", 3);
    s.Select(1);
    s.door.caller.FileGroup = 8;
    s.door.caller.FileArea = 99;
    s.door.caller.MessageGroup = 6;
    s.door.caller.MessageArea = 44;
  }
};

// Enter and ESC ESC, file and message mode, both forms, on files longer and shorter
// than two records.
TEST_F(HandBackTest, MenuFileByteForByte) {
  constexpr auto kBoth = HandBackForm::GroupArea;
  constexpr auto kArea = HandBackForm::AreaOnly;
  struct Case {
    const char* name;
    size_t size;
    CatalogueKind kind;
    HandBackForm form;
    std::string keys;
    std::string command;
  };
  const Case cases[] = {
      {"Enter, 1000 bytes", 1000, CatalogueKind::FileAreas, kBoth, "\r", "FILEMENU /FG=3 /F=17"},
      {"ESC ESC, 1000 bytes", 1000, CatalogueKind::FileAreas, kBoth, "\x1B\x1B",
       "FILEMENU /FG=8 /F=99"},
      {"Enter, 500 bytes", 500, CatalogueKind::MessageAreas, kBoth, "\r", "MSGMENU /MG=3 /M=17"},
      {"ESC ESC, 500 bytes", 500, CatalogueKind::MessageAreas, kBoth, "\x1B\x1B",
       "MSGMENU /MG=6 /M=44"},
      {"exactly two records", 928, CatalogueKind::FileAreas, kBoth, "\r", "FILEMENU /FG=3 /F=17"},
      {"empty file", 0, CatalogueKind::FileAreas, kBoth, "\x1B\x1B", "FILEMENU /FG=8 /F=99"},
      {"area alone: Enter, files", 1000, CatalogueKind::FileAreas, kArea, "\r", "FILEMENU /F=17"},
      {"area alone: ESC ESC, files", 500, CatalogueKind::FileAreas, kArea, "\x1B\x1B",
       "FILEMENU /F=99"},
      {"area alone: Enter, messages", 500, CatalogueKind::MessageAreas, kArea, "\r",
       "MSGMENU /M=17"},
      {"area alone: ESC ESC, messages", 1000, CatalogueKind::MessageAreas, kArea, "\x1B\x1B",
       "MSGMENU /M=44"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    SelectionDoor door(p);
    door.door.catalogue = s.door.catalogue;
    door.door.caller = s.door.caller;
    door.door.Kind = c.kind;
    door.door.handback_form = c.form;
    door.Select(1);
    door.door.selection.Focus = ListFocus::AreaPane;
    door.door.selection.SelectedArea = 2;
    const Bytes old_file = Pattern(c.size);
    door.WriteMenu(old_file);
    EXPECT_EQ(door.Run({{c.keys, ""}, {}}), LoopEnd::HandedBack);  // then the pause passes
    EXPECT_EQ(ReadBytes(door.MenuFile()), Expected(old_file, c.command));
  }
}

// A shorter command leaves the old characters behind it in the field.
TEST_F(HandBackTest, OldCommandTailKept) {
  MenuRecord first = EncodeMenuItem({0, "Prompt", "", ""});
  MenuRecord second = EncodeMenuItem({7, "", "\x01", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"});
  Bytes old_file(first.begin(), first.end());
  old_file.insert(old_file.end(), second.begin(), second.end());
  s.WriteMenu(old_file);
  s.door.settings.FileMenuName = "MENU";
  HandBack(s.door, 12, 3456);  // "MENU /FG=12 /F=3456": 19 characters
  Bytes bytes = ReadBytes(s.MenuFile());
  ASSERT_EQ(bytes.size(), 928u);
  const uint8_t* field = bytes.data() + 740;  // the second record's data field
  EXPECT_EQ(field[0], 19);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(field + 1), 26),
            "MENU /FG=12 /F=3456TUVWXYZ");
  EXPECT_EQ(bytes[464], 1);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin()));
  EXPECT_EQ(s.door.decoder.Escape, EscapeState::HandedBack);
  EXPECT_TRUE(s.door.selection.RedrawNeeded);
}

// Once the menu is being replaced, a termination request no longer ends the door with
// a signal's status: it finishes with the hand-back it made.
TEST_F(HandBackTest, TerminationRequestsAreHeldFromTheReplacementOn) {
  s.WriteMenu(Pattern(1000));
  ASSERT_TRUE(platform.break_check);
  HandBack(s.door, 1, 1);
  EXPECT_FALSE(platform.break_check);
}

TEST_F(HandBackTest, FullCommandField) {
  const std::string m130(130, 'M');
  struct Case {
    HandBackForm form;
    uint16_t area;
    std::string command;
  };
  const Case cases[] = {
      {HandBackForm::GroupArea, 17, m130 + " /FG="},
      {HandBackForm::AreaOnly, 9, m130 + " /F=9"},  // 135: whole
      {HandBackForm::AreaOnly, 17, m130 + " /F=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    s.WriteMenu(Pattern(1000));
    s.door.settings.FileMenuName = m130;
    s.door.handback_form = c.form;
    HandBack(s.door, 3, c.area);
    EXPECT_EQ(ReadBytes(s.MenuFile()), Expected(Pattern(1000), c.command));
  }
}

// VANTO_HANDBACK picks the form; an unknown value says so on standard error and keeps
// the group and the area.
TEST(HandBackSetting, FromTheEnvironment) {
  struct Case {
    std::optional<std::string> value;
    HandBackForm form;
    std::string line;  // on standard error, empty for none
  };
  const Case cases[] = {
      {std::nullopt, HandBackForm::GroupArea, ""},
      {"group-area", HandBackForm::GroupArea, ""},
      {"area", HandBackForm::AreaOnly, ""},
      {"AREA", HandBackForm::AreaOnly, ""},
      {"Group-Area", HandBackForm::GroupArea, ""},
      {"areas", HandBackForm::GroupArea,
       "vanto: VANTO_HANDBACK=\"areas\" is neither \"group-area\" nor \"area\"; "
       "the hand-back names group and area"},
      {"", HandBackForm::GroupArea,
       "vanto: VANTO_HANDBACK=\"\" is neither \"group-area\" nor \"area\"; "
       "the hand-back names group and area"},
      {" area", HandBackForm::GroupArea,
       "vanto: VANTO_HANDBACK=\" area\" is neither \"group-area\" nor \"area\"; "
       "the hand-back names group and area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    FakePlatform platform;
    if (c.value) platform.environment["VANTO_HANDBACK"] = *c.value;
    DoorContext door(platform);
    door.handback_form = HandBackForm::AreaOnly;  // settled afresh
    ReadHandBackForm(door);
    EXPECT_EQ(door.handback_form, c.form);
    if (c.line.empty()) {
      EXPECT_TRUE(platform.standard_error.empty());
    } else {
      ASSERT_EQ(platform.standard_error.size(), 1u);
      EXPECT_EQ(platform.standard_error[0], c.line);
    }
    EXPECT_TRUE(platform.messages.empty()) << "nothing on the screen";
  }
}

// The menu file is replaced whole: when that fails, and not for want of its temporary
// file, the old one stays as it was and the door ends with the DOS error.
class FailingReplace : public FakePlatform {
 public:
  int DosReplaceFile(const std::string&, std::span<const uint8_t>) override {
    return dos::kWriteError;
  }
};

TEST(HandBackFailure, ReplaceFailureKeepsTheOldFile) {
  FailingReplace platform;
  SelectionDoor s(platform);
  const Bytes old_file = Pattern(1000);
  s.WriteMenu(old_file);
  try {
    HandBack(s.door, 1, 2);
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, dos::kWriteError);
  }
  EXPECT_EQ(ReadBytes(s.MenuFile()), old_file);
  EXPECT_NE(s.door.decoder.Escape, EscapeState::HandedBack);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("VANTO-1.MNU"), std::string::npos);
}

// A replace that cannot make, write or rename its temporary file leaves the old menu
// whole: record 2 is then rewritten where it lies and the file cut behind it, the same
// bytes as the replace would have left, with a line that says so and why.
TEST(HandBackFailure, WithoutItsTemporaryFileTheMenuIsRewrittenInPlace) {
  struct Case {
    ReplaceStep step;
    int host_error;
    size_t size;
    std::string why;  // after "in place: ", with <dir> for the menu's directory
  };
  const Case cases[] = {
      {ReplaceStep::CreateTemporary, EACCES, 1000,
       "no temporary file can be made in <dir> as user bbs (Permission denied)"},
      {ReplaceStep::Write, ENOSPC, 500,
       "the temporary file in <dir> cannot be written (No space left on device)"},
      {ReplaceStep::Rename, EPERM, 0,
       "the temporary file in <dir> cannot be renamed over it (Operation not permitted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakePlatform platform;
    platform.SetReplaceFault([&c](ReplaceStep step) { return step == c.step ? c.host_error : 0; });
    SelectionDoor s(platform);
    const Bytes old_file = Pattern(c.size);
    s.WriteMenu(old_file);
    HandBack(s.door, 3, 17);
    EXPECT_EQ(ReadBytes(s.MenuFile()), Expected(old_file, "FILEMENU /FG=3 /F=17"));
    EXPECT_EQ(s.door.decoder.Escape, EscapeState::HandedBack);
    std::string why = c.why;
    why.replace(why.find("<dir>"), 5, s.temp.path().string());
    EXPECT_EQ(platform.standard_error,
              std::vector<std::string>{"vanto: the hand-back rewrote " + s.MenuFile() +
                                       " in place: " + why});
    EXPECT_TRUE(platform.messages.empty());
  }
}

// The menu that cannot be rewritten in place either stays as it was: the fatal error
// of the replace, and a line that says what was tried.
class NothingOpensForWriting : public FakePlatform {
 public:
  int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) override {
    if (mode == OpenMode::ReadWrite) return dos::kAccessDenied;
    return FakePlatform::DosOpen(path, mode, handle);
  }
};

// The hand-back's fatal error 5 with the old menu kept, and the line that says why.
void ExpectTheMenuKeptAndWhy(FakePlatform& platform,
                             const std::function<void(SelectionDoor&)>& prepare,
                             const std::function<std::string(SelectionDoor&)>& why) {
  SelectionDoor s(platform);
  const Bytes old_file = Pattern(1000);
  s.WriteMenu(old_file);
  prepare(s);
  try {
    HandBack(s.door, 3, 17);
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, dos::kAccessDenied);
  }
  EXPECT_EQ(ReadBytes(s.MenuFile()), old_file);
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"\xFE Error - File error 5 on " + s.MenuFile()});
  EXPECT_EQ(platform.standard_error, std::vector<std::string>{why(s)});
}

TEST(HandBackFailure, AMenuThatCannotBeRewrittenInPlaceEitherIsTheReplacesFatalError) {
  NothingOpensForWriting platform;
  platform.SetReplaceFault(
      [](ReplaceStep step) { return step == ReplaceStep::CreateTemporary ? EROFS : 0; });
  ExpectTheMenuKeptAndWhy(platform, [](SelectionDoor&) {}, [](SelectionDoor& s) {
    return "vanto: " + s.MenuFile() + " is neither replaced, as no temporary file can be made in " +
           s.temp.path().string() +
           " as user bbs (Read-only file system), nor rewritten in place: access denied (DOS "
           "error 5)";
  });
}

// A menu made read-only during the call: the pick is lost, and standard error says why.
TEST(HandBackFailure, AMenuMadeReadOnlyNamesWhyThePickIsLost) {
  FakePlatform platform;
  ExpectTheMenuKeptAndWhy(
      platform,
      [](SelectionDoor& s) {
        std::filesystem::permissions(s.MenuFile(), std::filesystem::perms::owner_read);
      },
      [](SelectionDoor& s) {
        return "vanto: the hand-back cannot replace " + s.MenuFile() +
               " as user bbs (" + kReadOnlyAttributeReason + "): the caller's choice is lost";
      });
}

TEST(HandBackFailure, MissingMenuIsFatal) {
  FakePlatform platform;
  SelectionDoor s(platform);
  try {
    HandBack(s.door, 1, 2);
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, dos::kFileNotFound);
  }
}

}  // namespace
}  // namespace vanto::testing

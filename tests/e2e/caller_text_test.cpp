// What the caller's terminal is sent of the door's text: a picture up to its first
// Ctrl-Z, and the bytes a terminal would act on as blanks to a CP437 caller, as their
// glyphs to a UTF-8 one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

// The SAUCE record after an ANSI picture's Ctrl-Z (title, author, date, "IBM VGA") is
// not text: neither screen shows it. Real art from Debian's ansilove examples.
TEST(CallerText, APictureEndsAtItsFirstCtrlZ) {
  const std::filesystem::path art = "/usr/share/doc/ansilove/examples/burps/bs-alove.ans";
  std::ifstream in(art, std::ios::binary);
  if (!in) GTEST_SKIP() << art << " is not installed";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(bytes.find("\x1A" "SAUCE00"), std::string::npos);
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8 caller" : "CP437 caller");
    E2eBbs fixture;
    fixture.bbs.ans_text = bytes;
    SessionOptions options;
    options.caller_utf8 = utf8;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(WaitForCallersFrame(door, "Uploads")) << FirstDifference(door.Caller(), door.Sysop())
                                                      << "\n" << door.Dump();
    for (Side side : {Side::Caller, Side::Sysop}) {
      EXPECT_FALSE(door.Screen(side).Contains("SAUCE")) << door.Screen(side).Screen();
      EXPECT_FALSE(door.Screen(side).Contains("IBM VGA")) << door.Screen(side).Screen();
    }
    door.SendCaller("\x1B\x1B");
    EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
  }
}

// A group name holding FF, VT, an escape sequence and SO: a CP437 caller on a VT
// terminal sees blanks where the sysop sees their glyphs, and nothing else moves or is
// cleared; a UTF-8 caller sees every glyph.
TEST(CallerText, ControlBytesInANameActOnNoTerminal) {
  const struct {
    const char* name;
    bool utf8;
    std::string seen;
  } callers[] = {
      {"CP437 caller on a VT terminal", false, "Form feed VT [2J end"},
      {"UTF-8 caller", true, "Form♀feed♂VT←[2J♫end"},
  };
  for (const auto& caller : callers) {
    SCOPED_TRACE(caller.name);
    E2eBbs fixture;
    fixture.bbs.file_groups = {{"Form\x0C" "feed\x0B" "VT\x1B[2J\x0E" "end"}, {"Games"}};
    SessionOptions options;
    options.caller_utf8 = caller.utf8;
    options.caller_vt = !caller.utf8;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(WaitForCallersFrame(door, "Uploads")) << FirstDifference(door.Caller(), door.Sysop())
                                                      << "\n" << door.Dump();
    EXPECT_EQ(door.Caller().Find(caller.seen), door.Sysop().Find("Form♀feed♂VT←[2J♫end"));
    EXPECT_NE(door.Caller().Find(caller.seen).first, 0) << door.Caller().Screen();
    // A move redraws the name in other colours: still in its place.
    door.SendCaller("\x1B[B");
    ASSERT_TRUE(WaitForCallersFrame(door, "<empty>"))
        << FirstDifference(door.Caller(), door.Sysop()) << "\n" << door.Dump();
    EXPECT_EQ(door.Caller().Find(caller.seen), door.Sysop().Find("Form♀feed♂VT←[2J♫end"));
    door.SendCaller("\x1B\x1B");
    EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
  }
}

}  // namespace
}  // namespace vanto::e2e

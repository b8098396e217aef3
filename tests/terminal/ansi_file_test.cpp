#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "terminal/recording_platform.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

using testing::RecordingPlatform;
using testing::ScratchDirectory;

// The terminal works through the platform, so platform has to be declared before term: members are
// built in declaration order and destroyed in reverse.
struct Fixture {
  ScratchDirectory dir;
  RecordingPlatform platform;
  Terminal term{platform, kOutputBoth};
};

// 1025 bytes holding every byte value, escape and NUL included, but Ctrl-Z, which ends
// the text.
std::string PictureBytes() {
  std::string bytes;
  for (int i = 0; i < 1025; ++i) {
    const int byte = (i * 7 + 3) % 256;
    bytes.push_back(static_cast<char>(byte == 0x1A ? 0x1B : byte));
  }
  return bytes;
}

uint8_t AnsiAfter(const std::string& bytes) {
  ScreenModel screen;
  AnsiInterpreter ansi;
  AnsiFeed(ansi, screen, bytes);
  return ansi.attribute;
}

TEST(TermShowAnsiFile, UnopenableFileIsSkippedSilently) {
  const char* cases[] = {"missing", "read-only", "directory"};
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    Fixture f;
    std::string path = f.dir.File("VANTO.ANS");
    if (std::string(name) == "read-only") {
      f.dir.Write("VANTO.ANS", "\x1B[2Jpicture");
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    } else if (std::string(name) == "directory") {
      ASSERT_TRUE(std::filesystem::create_directory(path));
    }
    TermShowAnsiFile(f.term, path);
    EXPECT_TRUE(f.platform.con_bytes.empty());
    EXPECT_TRUE(f.platform.fossil.requests.empty());
    EXPECT_TRUE(f.platform.messages.empty());
    EXPECT_TRUE(f.platform.reads.empty());
  }
}

// Unlike a missing file, an empty one is opened: a single read returns 0 bytes and the file is
// closed, with nothing shown.
TEST(TermShowAnsiFile, EmptyFileIsOpenedReadAndClosed) {
  Fixture f;
  TermShowAnsiFile(f.term, f.dir.Write("VANTO.ANS", ""));
  ASSERT_EQ(f.platform.reads.size(), 1u);
  EXPECT_EQ(f.platform.reads[0].got, 0u);
  EXPECT_EQ(f.platform.closes, 1);
  EXPECT_TRUE(f.platform.con_bytes.empty());
  EXPECT_TRUE(f.platform.fossil.requests.empty());
}

// The file goes to CON and, through the same ANSI driver, into the caller's frame, in
// blocks of 1024 bytes; nothing is sent to the caller until the frame is presented.
TEST(TermShowAnsiFile, BlocksOf1024AndEachModesDestinations) {
  const struct {
    uint8_t mode;
    bool local, remote;
  } modes[] = {{kOutputBoth, true, true},
               {kOutputRemoteOnly, false, true},
               {kOutputLocalOnly, true, false},
               {3, false, false}};
  const std::string bytes = PictureBytes();
  // What the CON driver makes of the file, read into a fresh screen.
  ScreenModel read;
  AnsiInterpreter ansi;
  AnsiFeed(ansi, read, bytes);
  for (const auto& m : modes) {
    SCOPED_TRACE(::testing::Message() << "mode " << int{m.mode});
    Fixture f;
    f.term.OutputMode = m.mode;
    TermShowAnsiFile(f.term, f.dir.Write("VANTO.ANS", bytes));

    ASSERT_EQ(f.platform.reads.size(), 3u);
    EXPECT_EQ(f.platform.reads[0].count, 1024u);
    EXPECT_EQ(f.platform.reads[0].got, 1024u);
    EXPECT_EQ(f.platform.reads[1].got, 1u);
    EXPECT_EQ(f.platform.reads[2].got, 0u);
    EXPECT_EQ(f.platform.closes, 1);

    EXPECT_EQ(f.platform.con_bytes, m.local ? bytes : "");
    EXPECT_EQ(f.platform.events.size(), m.local ? 2u : 0u);
    EXPECT_TRUE(f.platform.fossil.requests.empty());
    const ScreenModel& frame = f.term.caller.next.screen;
    EXPECT_EQ(frame.cells == read.cells, m.remote);
    if (m.remote) {
      EXPECT_EQ(frame.cursor_column, read.cursor_column);
      EXPECT_EQ(frame.cursor_row, read.cursor_row);
      EXPECT_EQ(f.term.caller.ansi.attribute, ansi.attribute);
    }
  }
}

// The picture ends at its first Ctrl-Z, on both screens: the SAUCE record after it (its
// title, author, date, font) is not text; nothing more is read, and a picture that ends
// there is not cut however long its file.
TEST(TermShowAnsiFile, CtrlZEndsThePicture) {
  const std::string sauce = "\x1A" "SAUCE00Picture  Artist  Group  19960101 IBM VGA";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"in the first block", "\x1B[1;31mRed\x1B[0m"},
      {"at the start", ""},
      {"in the second block", std::string(1030, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const std::string path = f.dir.Write("VANTO.ANS", c.text + sauce + std::string(2000, '!'));
    TermShowAnsiFile(f.term, path, 2048);
    EXPECT_EQ(f.platform.con_bytes, c.text);
    ScreenModel read;
    AnsiInterpreter ansi;
    AnsiFeed(ansi, read, c.text);
    EXPECT_TRUE(f.term.caller.next.screen.cells == read.cells);
    EXPECT_EQ(f.platform.reads.size(), c.text.size() / 1024 + 1);
    EXPECT_EQ(f.platform.closes, 1);
    EXPECT_TRUE(f.platform.standard_error.empty());
  }
}

TEST(TermShowAnsiFile, ReadOrCloseFailureIsFatal) {
  const struct {
    const char* name;
    int read_error, close_error;
  } cases[] = {{"read", 100, 0}, {"close", 0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::string path = f.dir.Write("VANTO.ANS", "abc");
    f.platform.read_error = c.read_error;
    f.platform.close_error = c.close_error;
    // No exit leaves -1 here, which matches neither expected code, so a failure that was ignored
    // fails the test.
    int status = -1;
    try {
      TermShowAnsiFile(f.term, path);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    // The exit status is the error code itself: 100 for the read case and 5 for the close case.
    EXPECT_EQ(status, c.read_error != 0 ? c.read_error : c.close_error);
    ASSERT_EQ(f.platform.messages.size(), 1u);
    EXPECT_EQ(f.platform.messages[0].rfind("\xFE Error - ", 0), 0u) << f.platform.messages[0];
    EXPECT_NE(f.platform.messages[0].find(std::to_string(status)), std::string::npos);
    // One close in both cases: the file is closed even though its read failed, and a failed close
    // isn't tried again.
    EXPECT_EQ(f.platform.closes, 1);
  }
}

// At most the limit's bytes are shown: a file of exactly that many whole, one of a byte
// more cut there, and standard error says so.
TEST(TermShowAnsiFile, CutAtItsLimit) {
  for (uint32_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    Fixture f;
    const std::string bytes = PictureBytes().substr(0, 1024 + extra);
    const std::string path = f.dir.Write("VANTO.ANS", bytes);
    TermShowAnsiFile(f.term, path, 1024);
    EXPECT_EQ(f.platform.con_bytes, bytes.substr(0, 1024));
    EXPECT_EQ(f.term.caller.ansi.attribute, AnsiAfter(bytes.substr(0, 1024)));
    EXPECT_EQ(f.platform.closes, 1);
    EXPECT_EQ(f.platform.standard_error,
              extra == 0 ? std::vector<std::string>{}
                         : std::vector<std::string>{"vanto: " + path +
                                                    ": cut at 1024 bytes, more than any ANSI "
                                                    "backdrop holds: is it a device, a pipe or "
                                                    "another file?"});
  }
}

}  // namespace
}  // namespace vanto

/*
 * Checks how a console turns its screen and messages into text, without a terminal and on one. The
 * first two tests call the conversion functions directly. The headless test gives the console a
 * pipe for its messages and reads it back at each stage. The interactive tests run in a child on a
 * pseudo-terminal, with the messages sent to a separate descriptor, so that what was drawn and
 * what was reported can be compared apart.
 */
#include "platform/posix/local_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "console_pty.h"

namespace vanto::testing {
namespace {

TEST(LocalConsole, FinalScreenTextKeepsTheRowsDownToTheLastWritten) {
  ScreenModel screen;
  EXPECT_EQ(FinalScreenText(screen), "");
  // The blanks after the last » are dropped and the empty second row is kept as a bare line end,
  // because a written row follows it.
  ScreenWrite(screen, " VANTO \x01\r\n\r\n\xAE\xAF\xAF   ");
  ScreenGotoXY(screen, 1, 8);  // the cursor below adds no rows
  EXPECT_EQ(FinalScreenText(screen), " VANTO ☺\n\n«»»\n");
  ScreenClear(screen, 0x07);
  ScreenGotoXY(screen, 80, 25);
  ScreenWrite(screen, std::string(1, '\0'));  // NUL shows blank
  EXPECT_EQ(FinalScreenText(screen), "");
}

TEST(LocalConsole, MessageTextIsUtf8WithALineEnd) {
  EXPECT_EQ(MessageText("\xFE Error - Datei \x84"), "■ Error - Datei ä\n");
  EXPECT_EQ(MessageText("\x1B[2J"), "←[2J\n");  // no escape reaches the terminal
}

// Owns both descriptors until it goes out of scope. An end stays -1 when pipe2 fails, which the
// test asserts on before using it.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  std::string ReadAvailable() const {
    std::string out;
    pollfd ready{read_end, POLLIN, 0};
    char buffer[512];
    // The zero timeout makes an empty pipe end the loop. The write end is still open here, so a
    // plain read would block.
    while (poll(&ready, 1, 0) == 1) {
      ssize_t n = read(read_end, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
};

TEST(LocalConsole, HeadlessKeepsTheModelAndWritesMessagesAtOnce) {
  Pipe messages;
  ASSERT_GE(messages.read_end, 0);
  LocalConsoleOptions options;
  options.message_fd = messages.write_end;
  LocalConsole console(options);
  EXPECT_TRUE(console.Headless());
  ScreenGotoXY(console.Screen(), 5, 3);
  console.Message("\xFE Error - Fehler");
  EXPECT_EQ(messages.ReadAvailable(), "■ Error - Fehler\n");
  char buffer[kScreenColumns];
  // The message starts at the cursor, column 5 of row 3: four blanks and 16 characters make the 20
  // compared. The screen keeps the CP437 byte FEh, while the pipe got UTF-8.
  EXPECT_EQ(std::string(ScreenRowText(console.Screen(), 3, buffer)).substr(0, 20), "    \xFE Error - Fehler");
  EXPECT_EQ(console.Screen().cursor_row, 4);
  EXPECT_EQ(console.Screen().cursor_column, 1);
  console.Flush();
  console.Close();
  console.WriteQueuedMessages();
  EXPECT_EQ(messages.ReadAvailable(), "");  // not twice
}

TEST(LocalConsole, DrawsOnATerminalAndLeavesTheFinalScreenAsText) {
  PtyRun run = RunInPty([](const PtyChild& child) {
    LocalConsoleOptions options;
    options.interactive = true;
    options.message_fd = child.result_fd;
    LocalConsole console(options);
    console.Screen().attribute = 0x1E;
    ScreenWrite(console.Screen(), "\x01 Hello \xFE\r\n");
    console.Message("\xFE Error - x");
    console.Flush();
    console.Close();
    console.WriteQueuedMessages();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_NE(run.terminal.find("\x1B["), std::string::npos) << "nothing was drawn";
  // The terminal turns each line feed into CR LF on output, so the same message ends in a plain
  // line feed in run.results. Only the tail is compared, since the drawing comes before it.
  const std::string final_text = "☺ Hello ■\r\n■ Error - x\r\n";
  ASSERT_GE(run.terminal.size(), final_text.size());
  EXPECT_EQ(run.terminal.substr(run.terminal.size() - final_text.size()), final_text);
  EXPECT_EQ(run.results, "■ Error - x\n");
}

TEST(LocalConsole, RunThatNeverWaitsSendsNoTerminalControl) {
  PtyRun run = RunInPty([](const PtyChild& child) {
    LocalConsoleOptions options;
    options.interactive = true;
    options.message_fd = child.result_fd;
    LocalConsole console(options);
    ScreenWrite(console.Screen(), "\xFE Fehler");
    console.Close();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  // The whole output is compared, so a single escape sequence would fail the test.
  EXPECT_EQ(run.terminal, "■ Fehler\r\n");
}

}  // namespace
}  // namespace vanto::testing

#include "platform/local_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

TEST(LocalConsole, FinalScreenTextKeepsTheRowsDownToTheLastWritten) {
  ScreenModel screen;
  EXPECT_EQ(FinalScreenText(screen), "");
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
  EXPECT_EQ(std::string(ScreenRowText(console.Screen(), 3, buffer)).substr(0, 20), "    \xFE Error - Fehler");
  EXPECT_EQ(console.Screen().cursor_row, 4);
  EXPECT_EQ(console.Screen().cursor_column, 1);
  console.Flush();
  console.Close();
  console.WriteQueuedMessages();
  EXPECT_EQ(messages.ReadAvailable(), "");  // not twice
}

struct PtyRun {
  std::string terminal;  // everything the child sent to the terminal
  std::string messages;
  int status = -1;
};

// Runs body in a child whose standard input and output are a fresh 80 x 25 pty.
PtyRun RunInPty(const std::function<void(int message_fd)>& body) {
  PtyRun run;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  std::string slave_name = ptsname(master);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  Pipe messages;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    close(master);
    setenv("TERM", "xterm-256color", 1);
    body(messages.write_end);
    std::fflush(stdout);
    _exit(0);
  }
  close(messages.write_end);
  messages.write_end = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) {
      if (waitpid(child, &run.status, WNOHANG) == child) break;
      continue;
    }
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the pty
    run.terminal.append(buffer, static_cast<size_t>(n));
  }
  if (run.status == -1) waitpid(child, &run.status, 0);
  close(master);
  run.messages = messages.ReadAvailable();
  return run;
}

TEST(LocalConsole, DrawsOnATerminalAndLeavesTheFinalScreenAsText) {
  PtyRun run = RunInPty([](int message_fd) {
    LocalConsoleOptions options;
    options.interactive = true;
    options.message_fd = message_fd;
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
  const std::string final_text = "☺ Hello ■\r\n■ Error - x\r\n";
  ASSERT_GE(run.terminal.size(), final_text.size());
  EXPECT_EQ(run.terminal.substr(run.terminal.size() - final_text.size()), final_text);
  EXPECT_EQ(run.messages, "■ Error - x\n");
}

TEST(LocalConsole, RunThatNeverWaitsSendsNoTerminalControl) {
  PtyRun run = RunInPty([](int message_fd) {
    LocalConsoleOptions options;
    options.interactive = true;
    options.message_fd = message_fd;
    LocalConsole console(options);
    ScreenWrite(console.Screen(), "\xFE Fehler");
    console.Close();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(run.terminal, "■ Fehler\r\n");
}

}  // namespace
}  // namespace vanto::testing

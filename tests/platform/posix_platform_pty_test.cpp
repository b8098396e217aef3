// The POSIX platform in a terminal of its own: keys read raw, the terminal's modes put
// back on the way out, also when the program crashes.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "console_pty.h"
#include "platform/host_platform.h"
#include "platform/program_exit.h"

namespace vanto::testing {
namespace {

// Tests the four flags that matter to a shell afterwards: line editing, echo, signal keys and CR
// read as a line feed. Raw reading needs them off, so finding them set shows that the modes were
// restored.
bool CookedAgain(const termios& modes) {
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG) && (modes.c_iflag & ICRNL);
}

TEST(PosixPlatformPty, KeysArriveRawAndTheTerminalIsPutBack) {
  PtyRun run = RunInPty(
      [](const PtyChild& child) {
        auto platform = MakeHostPlatform({.with_fossil = false, .with_keyboard = true});
        platform->VideoWrite("press keys");
        platform->KeyboardKeyWaiting();  // raw from here on
        // Ready must follow the first keyboard call: in cooked mode 03h would raise SIGINT and 1Ah
        // would stop the child instead of arriving as keys.
        child.Ready();
        std::string keys;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The final q ends the loop early; the five seconds keep a lost key from hanging the
        // child.
        while (std::chrono::steady_clock::now() < deadline && (keys.empty() || keys.back() != 'q')) {
          platform->MultiplexReleaseTimeSlice(100);
          while (platform->KeyboardKeyWaiting()) keys.push_back(static_cast<char>(platform->KeyboardReadKey()));
        }
        [[maybe_unused]] ssize_t n = write(child.result_fd, keys.data(), keys.size());
      },
      "a\x1B[A\x03\x1A\r\xC3\xA9\x7Fq");
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  // Up (ESC [ A) becomes 00h 48h, the two UTF-8 bytes of é become the one CP437 byte 82h, and 7Fh
  // becomes backspace 08h. The length 9 is given because the text contains a NUL.
  EXPECT_EQ(run.results, std::string("a\0\x48\x03\x1A\r\x82\bq", 9));
  EXPECT_TRUE(CookedAgain(run.modes_after));
  EXPECT_NE(run.terminal.find("press keys"), std::string::npos);  // the final screen
}

TEST(PosixPlatformPty, LoneEscapeArrivesWithinTheTimeSlice) {
  PtyRun run = RunInPty(
      [](const PtyChild& child) {
        auto platform = MakeHostPlatform({.with_fossil = false, .with_keyboard = true});
        platform->KeyboardKeyWaiting();
        child.Ready();
        // The Esc comes, then nothing: within a few passes it is a key of its own.
        std::string keys;
        int passes = 0;
        // An ESC may also begin a sequence such as ESC [ A, so it can't be taken for a key until
        // nothing follows. The count bounds the wait if no key is ever delivered.
        while (passes < 50 && keys.empty()) {
          platform->MultiplexReleaseTimeSlice(100);
          ++passes;
          while (platform->KeyboardKeyWaiting()) keys.push_back(static_cast<char>(platform->KeyboardReadKey()));
        }
        [[maybe_unused]] ssize_t n = write(child.result_fd, keys.data(), keys.size());
      },
      "\x1B");
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(run.results, "\x1B");
}

TEST(PosixPlatformPty, ACrashPutsTheTerminalBack) {
  PtyRun run = RunInPty([](const PtyChild&) {
    auto platform = MakeHostPlatform({.with_fossil = false, .with_keyboard = true});
    platform->VideoWrite("about to crash");
    platform->KeyboardKeyWaiting();
    platform->BiosWait(1000);  // drawing starts
    // abort runs no destructors, so the terminal has to be put back while the signal is handled.
    // The process must still die of SIGABRT, which the parent checks.
    abort();
  });
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
  EXPECT_TRUE(CookedAgain(run.modes_after));
  // These sequences enter and leave the alternate screen. The search for the second starts where
  // the first was found, so leaving has to come after entering.
  size_t entered = run.terminal.find("\x1B[?1049h");
  ASSERT_NE(entered, std::string::npos);
  EXPECT_NE(run.terminal.find("\x1B[?1049l", entered), std::string::npos);
}

TEST(PosixPlatformPty, TerminationSignalEndsWithItsStatusAndPutsTheTerminalBack) {
  PtyRun run = RunInPty([](const PtyChild& child) {
    auto platform = MakeHostPlatform({.with_fossil = false, .with_keyboard = true});
    platform->KeyboardKeyWaiting();
    platform->BiosWait(1000);
    int status = 0;
    try {
      kill(getpid(), SIGTERM);
      // The signal shows up as a ProgramExit thrown from a platform call, so the loop keeps
      // calling until one throws. Without a throw the status stays 0 and the comparison with 143
      // (128 + SIGTERM's 15) fails.
      for (int pass = 0; pass < 100; ++pass) platform->MultiplexReleaseTimeSlice(100);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    // Destroying the platform here puts the modes back before the child reports and exits
    // normally.
    platform.reset();
    std::string text = std::to_string(status);
    [[maybe_unused]] ssize_t n = write(child.result_fd, text.data(), text.size());
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(run.results, "143");
  EXPECT_TRUE(CookedAgain(run.modes_after));
}

}  // namespace
}  // namespace vanto::testing

/*
 * Exercises the host platform without a terminal: its BIOS, environment, message, signal and
 * FOSSIL calls. The fixture redirects the three standard descriptors for each test, and the
 * platform must be made after that. Signals are raised in the test process itself and seen through
 * ExitStatus, which turns the ProgramExit thrown by a platform call into a number. The line tests
 * pass one end of a socket pair as the FOSSIL port and play the caller on the other.
 */
#include "platform/host_platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fossil_test_peer.h"
#include "platform/program_exit.h"

namespace vanto::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Standard input and output on /dev/null (a headless console even when the tests run
// in a terminal), standard error into a pipe for the messages.
class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The originals are duplicated before anything is redirected, since TearDown can restore them
    // only from these copies.
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    saved_err_ = dup(STDERR_FILENO);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
    int fds[2];
    // Non-blocking, so that Errors() gets an error from read on an empty pipe and stops instead of
    // waiting.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    errors_ = fds[0];
    dup2(fds[1], STDERR_FILENO);
    // Descriptor 2 is now the pipe's write end, so the extra one can go. Restoring standard error
    // in TearDown then closes that end too.
    close(fds[1]);
  }
  void TearDown() override {
    dup2(saved_in_, STDIN_FILENO);
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_in_);
    close(saved_out_);
    close(saved_err_);
    close(errors_);
  }
  // Drains the pipe, so a second call returns just what was written since the first.
  std::string Errors() const {
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(errors_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  static std::unique_ptr<Platform> Make(bool with_fossil = false) {
    HostPlatformOptions options;
    options.with_fossil = with_fossil;
    return MakeHostPlatform(options);
  }
  // A door's platform whose FOSSIL port 0 is the descriptor door_end, opened (04h) and
  // found with carrier (03h); nullptr when either fails.
  static std::unique_ptr<Platform> WithCaller(int door_end) {
    // The port is described in the environment before the platform is made. The setting outlives
    // the platform, so the tests that use it unset it at their end.
    setenv("VANTO_PORT0", ("fd:" + std::to_string(door_end)).c_str(), 1);
    auto platform = Make(true);
    FossilRegisters init;
    init.ax = 0x0400;
    platform->FossilInterrupt(init);
    FossilRegisters status;
    status.ax = 0x0300;
    // 1954h is the FOSSIL's signature for a successful open. When it is absent, status.ax stays
    // 0300h, whose carrier bit 80h is clear, so the next check returns nullptr for a failed open
    // as well as for a missing carrier.
    if (init.ax == 0x1954) platform->FossilInterrupt(status);
    if ((status.ax & 0x0080) == 0) return nullptr;
    return platform;
  }
  // The exit status that call ends the program with, -1 when it returns.
  template <typename Call>
  static int ExitStatus(Call call) {
    // -1 can't be mistaken for an exit by signal, whose status is 128 plus the signal number.
    try {
      call();
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
    return -1;
  }

  int saved_in_ = -1, saved_out_ = -1, saved_err_ = -1, errors_ = -1;
};

TEST_F(PosixPlatformTest, BiosAndMultiplexAnswers) {
  auto platform = Make();
  EXPECT_EQ(platform->BiosGetCursorShape(), 0x0607);
  // FFFFh must come back unchanged: the shape is stored as given, not checked or corrected.
  platform->BiosSetCursorShape(0xFFFF);
  EXPECT_EQ(platform->BiosGetCursorShape(), 0xFFFF);
  EXPECT_EQ(platform->MultiplexAnsiInstallCheck(), 0xFF);
  FossilRegisters registers;
  registers.ax = 0x0400;
  platform->FossilInterrupt(registers);
  EXPECT_EQ(registers.ax, 0);  // the indexer has no FOSSIL
  EXPECT_FALSE(platform->KeyboardKeyWaiting());
  EXPECT_EQ(platform->DosGetEnvironment("VANTO_SURELY_UNSET_VARIABLE"), std::nullopt);
  setenv("VANTO_TEST_VARIABLE", "C:\\RA", 1);
  EXPECT_EQ(platform->DosGetEnvironment("VANTO_TEST_VARIABLE"), "C:\\RA");
}

TEST_F(PosixPlatformTest, HeadlessMessagesGoToStandardErrorAtOnce) {
  auto platform = Make();
  platform->VideoMessage("\xFE Error - Datei fehlt");
  EXPECT_EQ(Errors(), "■ Error - Datei fehlt\n");
  platform.reset();
  // The message was already written when it was issued, so closing the platform must not write it
  // again.
  EXPECT_EQ(Errors(), "");
}

TEST_F(PosixPlatformTest, TerminationSignalsEndTheProgramAtTheNextCall) {
  struct Case { int signal_number; int status; };
  // Each status is 128 plus the signal's number: 15 gives 143, 2 gives 130 and 1 gives 129. SIGHUP
  // ends the program here because no FOSSIL is open; with one open it drops the carrier instead.
  for (Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}, Case{SIGHUP, 129}}) {
    SCOPED_TRACE(c.signal_number);
    auto platform = Make();
    raise(c.signal_number);
    EXPECT_EQ(ExitStatus([&] { platform->KeyboardKeyWaiting(); }), c.status);
    EXPECT_EQ(ExitStatus([&] { platform->KeyboardKeyWaiting(); }), -1);  // taken once
    // Raised again for each kind of call, since the call before has used up the signal.
    raise(c.signal_number);
    EXPECT_EQ(ExitStatus([&] { platform->VideoWrite("x"); }), c.status);
    raise(c.signal_number);
    EXPECT_EQ(ExitStatus([&] { platform->MultiplexReleaseTimeSlice(100); }), c.status);
  }
}

TEST_F(PosixPlatformTest, SignalsArePutBackAndSigpipeIgnored) {
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  {
    auto platform = Make();
    raise(SIGPIPE);  // would end the test program if not ignored
    struct sigaction during {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  // The handler found before the platform was made must be back once it is destroyed, or a later
  // signal would reach a handler with no platform behind it.
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(PosixPlatformTest, SignalEndsAWaitPromptly) {
  auto platform = Make();
  pthread_t waiter = pthread_self();
  std::thread sender([waiter] {
    std::this_thread::sleep_for(milliseconds{50});
    // Sent to the waiting thread itself, because a signal to the whole process could be delivered
    // to the sender and leave the wait undisturbed.
    pthread_kill(waiter, SIGTERM);
  });
  auto start = steady_clock::now();
  // BiosWait counts microseconds, so this asks for ten seconds. Returning in under two shows that
  // the signal cut it short.
  int status = ExitStatus([&] { platform->BiosWait(10'000'000); });
  auto waited = steady_clock::now() - start;
  sender.join();
  EXPECT_EQ(status, 143);
  EXPECT_LT(waited, milliseconds{2000});
}

TEST_F(PosixPlatformTest, ATimeSliceWithALimitEndsAtTheLimitWhenNothingComes) {
  auto platform = Make();
  auto start = steady_clock::now();
  platform->MultiplexReleaseTimeSlice(100);
  auto waited = steady_clock::now() - start;
  // The slice may end a little before its 100 ms, whereas BiosWait below must last its full 20 ms.
  EXPECT_GE(waited, milliseconds{90});
  EXPECT_LT(waited, milliseconds{1000});
  start = steady_clock::now();
  platform->BiosWait(20'000);
  EXPECT_GE(steady_clock::now() - start, milliseconds{20});
}

TEST_F(PosixPlatformTest, HangUpDropsTheCarrierWhileTheFossilIsOpen) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  auto platform = WithCaller(pair[0]);
  ASSERT_NE(platform, nullptr);
  FossilRegisters status;
  // A byte from the caller wakes the time slice at once.
  ASSERT_EQ(write(pair[1], "k", 1), 1);
  auto start = steady_clock::now();
  platform->MultiplexReleaseTimeSlice(100);
  // Less than the 90 ms that an idle slice lasts at least, so the waiting byte must have ended it.
  EXPECT_LT(steady_clock::now() - start, milliseconds{90});
  status.ax = 0x0300;
  platform->FossilInterrupt(status);
  EXPECT_NE(status.ax & 0x0100, 0);  // data ready
  raise(SIGHUP);
  status.ax = 0x0300;
  // -1 means that the call returned: with the FOSSIL open, SIGHUP is no exit, and the program
  // learns of it from the carrier bit.
  EXPECT_EQ(ExitStatus([&] { platform->FossilInterrupt(status); }), -1);
  status.ax = 0x0300;
  platform->FossilInterrupt(status);
  EXPECT_EQ(status.ax & 0x0080, 0);  // no carrier from now on
  platform.reset();
  unsetenv("VANTO_PORT0");
  close(pair[1]);
}

// A wait of the BIOS (the intro's steps, the pause after a lost carrier) keeps the
// line going: bytes that did not fit go out as the caller reads, and a caller who hangs
// up during it is seen; the wait keeps its length.
TEST_F(PosixPlatformTest, ABiosWaitKeepsTheLineGoing) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int small = 4096;
  // Small socket buffers keep the 32,000 bytes offered below from fitting at once, so part of them
  // has to wait inside the platform.
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  auto platform = WithCaller(pair[0]);
  ASSERT_NE(platform, nullptr);
  FossilRegisters status;
  const std::string block(4000, 'x');
  size_t queued = 0;
  for (int i = 0; i < 8; ++i) {
    FossilRegisters send;
    // Function 19h writes a block: CX holds its length, ES:DI its address, and AX returns how many
    // bytes were accepted, which may be fewer than offered.
    send.ax = 0x1900;
    send.cx = static_cast<uint16_t>(block.size());
    send.es_di = reinterpret_cast<const uint8_t*>(block.data());
    platform->FossilInterrupt(send);
    queued += send.ax;
  }
  ASSERT_GT(queued, 3 * block.size());
  std::string got;
  std::thread caller([&] {
    got = ReadPeer(pair[1], queued, milliseconds{2000});
    close(pair[1]);
  });
  // No other platform call is made while the caller reads, so the bytes still queued can go out
  // only during this wait.
  platform->BiosWait(500'000);
  caller.join();
  EXPECT_EQ(got.size(), queued);
  const auto start = steady_clock::now();
  // The join above guarantees that the caller has hung up by now. The wait must still last its 100
  // ms and not return early on the closed line.
  platform->BiosWait(100'000);
  EXPECT_GE(steady_clock::now() - start, milliseconds{100});
  status.ax = 0x0300;
  platform->FossilInterrupt(status);
  EXPECT_EQ(status.ax & 0x0080, 0);
  platform.reset();
  unsetenv("VANTO_PORT0");
}

}  // namespace
}  // namespace vanto::testing

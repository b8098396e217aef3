/*
 * Moves bytes from a raw-mode terminal into a key decoder and hands out the decoded keys one at a
 * time. Pump reads, notes when the last bytes came and lets the decoder give up a held-back
 * sequence; ReadKey only takes from the queue that Pump filled. The modes saved at construction
 * are the ones Restore puts back.
 */
#include "platform/posix/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/posix/raw_terminal_modes.h"

namespace vanto {

TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd) {
  is_terminal_ = fd_ >= 0 && isatty(fd_) == 1 && tcgetattr(fd_, &original_) == 0;
}

TerminalKeyboard::~TerminalKeyboard() { Restore(); }

int TerminalKeyboard::PollDescriptor() const { return is_terminal_ && !stopped_ ? fd_ : -1; }

void TerminalKeyboard::EnterRawMode() {
  termios raw = RawKeyboardModes(original_);
  tcsetattr(fd_, TCSANOW, &raw);
  raw_ = true;
}

bool TerminalKeyboard::Pump() {
  if (PollDescriptor() < 0) return true;
  if (!raw_) EnterRawMode();
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    int n = poll(&ready, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // POLLIN is tested first, so bytes that arrive together with a hang-up are still read before
    // the loss is reported.
    if ((ready.revents & POLLIN) == 0) {
      if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
      break;
    }
    char buffer[256];
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    HostKeyboardFeed(decoder_, std::string_view(buffer, static_cast<size_t>(got)));
    last_byte_ = std::chrono::steady_clock::now();
  }
  if (HostKeyboardPending(decoder_)) {
    auto waited = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_byte_);
    HostKeyboardExpire(decoder_, waited);
  }
  return true;
}

bool TerminalKeyboard::EscapeDeadline(std::chrono::milliseconds& remaining) const {
  if (!HostKeyboardPending(decoder_)) return false;
  // Rounded up as in Pump, so that a poll lasting remaining is long enough: 10.3 ms counts as 11,
  // and after the delay less 11 the true wait, 0.7 ms short, rounds up to the full delay.
  auto waited = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_byte_);
  remaining = waited >= kLoneEscapeDelay ? std::chrono::milliseconds{0} : kLoneEscapeDelay - waited;
  return true;
}

uint8_t TerminalKeyboard::ReadKey() {
  if (decoder_.keys.empty()) return 0;
  uint8_t key = decoder_.keys.front();
  decoder_.keys.pop_front();
  return key;
}

void TerminalKeyboard::Stop() {
  stopped_ = true;
  // Drops undelivered keys too, but raw_ stays set so that Restore still works.
  decoder_ = {};
}

void TerminalKeyboard::Restore() {
  if (!raw_) return;
  tcsetattr(fd_, TCSANOW, &original_);
  raw_ = false;
}

bool TerminalKeyboard::OriginalModes(termios& modes) const {
  if (!is_terminal_) return false;
  modes = original_;
  return true;
}

}  // namespace vanto

/*
 * Joins a FossilDriver to one end of a socketpair and leaves the other end to the benchmark as the
 * caller. Interrupts go to the driver, while video calls are counted and passed on to the fake
 * platform. Waiting flushes the driver first, then corrects the fake's clock if the caller has
 * already sent something.
 */
#include "bench/bench_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string>

namespace vanto::bench {

BenchPlatform::BenchPlatform() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    throw std::runtime_error("socketpair failed");
  caller_end_ = pair[0];
  door_end_ = pair[1];
  // Only the caller's end is switched here: DrainCaller relies on a read that returns at once when
  // the line is empty.
  fcntl(caller_end_, F_SETFL, fcntl(caller_end_, F_GETFL) | O_NONBLOCK);
  const std::string port = "fd:" + std::to_string(door_end_);
  driver_ =
      std::make_unique<FossilDriver>([port](const std::string& name) -> std::optional<std::string> {
        if (name == "VANTO_PORT0") return port;
        return std::nullopt;
      });
}

BenchPlatform::~BenchPlatform() {
  // The driver was given door_end_ by number, so it goes first; left to the member's own
  // destruction it would outlive the descriptor.
  driver_.reset();
  close(door_end_);
  close(caller_end_);
}

size_t BenchPlatform::DrainCaller() {
  std::array<uint8_t, 16384> buffer;
  size_t total = 0;
  for (;;) {
    ssize_t got = read(caller_end_, buffer.data(), buffer.size());
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

void BenchPlatform::SendCaller(uint8_t byte) {
  if (write(caller_end_, &byte, 1) != 1) throw std::runtime_error("caller write failed");
}

void BenchPlatform::VideoWrite(std::string_view text) {
  ++term_operations_;
  FakePlatform::VideoWrite(text);
}
void BenchPlatform::VideoGotoXY(uint8_t column, uint8_t row) {
  ++term_operations_;
  FakePlatform::VideoGotoXY(column, row);
}
void BenchPlatform::VideoSetAttribute(uint8_t attribute) {
  ++term_operations_;
  FakePlatform::VideoSetAttribute(attribute);
}
void BenchPlatform::VideoClearScreen() {
  ++term_operations_;
  FakePlatform::VideoClearScreen();
}
void BenchPlatform::VideoClearEol() {
  ++term_operations_;
  FakePlatform::VideoClearEol();
}

void BenchPlatform::MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) {
  driver_->FlushPending();
  const uint32_t before = clock_ms;
  FakePlatform::MultiplexReleaseTimeSlice(longest_wait_ms);
  // A byte the caller sent meanwhile ends a wait with a limit at once, as on the host;
  // the fake's clock only knows the bytes of its own queues.
  pollfd line{door_end_, POLLIN, 0};
  // The zero timeout only looks and leaves the byte for the driver. If the fake moved the clock
  // from 1000 to 1050, a waiting byte puts it back to 1000.
  if (poll(&line, 1, 0) == 1 && (line.revents & POLLIN) != 0) clock_ms = before;
}

void BenchPlatform::FossilInterrupt(FossilRegisters& registers) { driver_->Interrupt(registers); }

}  // namespace vanto::bench

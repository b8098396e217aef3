// The fake platform of the tests with the real FOSSIL driver on a socketpair: the
// door draws into the screen model as on a headless console, its caller's bytes go
// through the same transmit buffer and write calls as in the real program, and every
// terminal operation that reaches the console is counted.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/fossil_driver.h"
#include "support/fake_platform.h"

namespace vanto::bench {

class BenchPlatform final : public testing::FakePlatform {
 public:
  BenchPlatform();
  ~BenchPlatform() override;
  BenchPlatform(const BenchPlatform&) = delete;
  BenchPlatform& operator=(const BenchPlatform&) = delete;

  // The caller's end of the line, non-blocking.
  int CallerEnd() const { return caller_end_; }
  // Reads what the door sent so far; answers the count.
  size_t DrainCaller();
  void SendCaller(uint8_t byte);
  uint64_t WriteCalls() const { return driver_->WriteCalls(); }
  // Console calls: one for each terminal operation of the door.
  uint64_t TermOperations() const { return term_operations_; }

  void VideoWrite(std::string_view text) override;
  void VideoGotoXY(uint8_t column, uint8_t row) override;
  void VideoSetAttribute(uint8_t attribute) override;
  void VideoClearScreen() override;
  void VideoClearEol() override;
  // As on the host: the pending output is handed out before the door waits.
  void MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) override;
  void FossilInterrupt(FossilRegisters& registers) override;

 private:
  int caller_end_ = -1;
  int door_end_ = -1;
  uint64_t term_operations_ = 0;
  std::unique_ptr<FossilDriver> driver_;
};

}  // namespace vanto::bench

// The FOSSIL driver over a channel of the test's own, alike on every host: what a
// host's opener says reaches request 04h, and the driver's buffering, telnet and
// carrier act on whatever channel the host hands it.
#include "platform/fossil_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vanto::testing {
namespace {

// A line that takes at most `room` bytes a write and reports what it was given.
struct ScriptedLine {
  std::string written;
  std::vector<size_t> write_sizes;
  std::string to_read;
  size_t room = SIZE_MAX;
  bool hung_up = false;
};

class ScriptedChannel final : public FossilChannel {
 public:
  explicit ScriptedChannel(ScriptedLine& line) : line_(line) {}
  size_t Read(uint8_t* buffer, size_t capacity, bool& hung_up) override {
    hung_up = line_.hung_up && line_.to_read.empty();
    const size_t count = std::min(capacity, line_.to_read.size());
    std::copy_n(line_.to_read.begin(), count, buffer);
    line_.to_read.erase(0, count);
    return count;
  }
  size_t Write(const uint8_t* data, size_t length, bool& hung_up) override {
    hung_up = line_.hung_up;
    if (hung_up) return 0;
    const size_t count = std::min(length, line_.room);
    line_.written.append(reinterpret_cast<const char*>(data), count);
    line_.write_sizes.push_back(count);
    return count;
  }
  ChannelEvents Wait(bool want_read, bool, int) override {
    return {want_read && !line_.to_read.empty(), true, line_.hung_up};
  }
  size_t UnsentBytes() const override { return 0; }
  std::optional<bool> CarrierDetect() const override { return std::nullopt; }
  bool HasModemLines() const override { return false; }
  void SetLineParameters(uint8_t) override {}
  void Restore() noexcept override {}
  bool UsesStandardIo() const override { return false; }

 private:
  ScriptedLine& line_;
};

uint16_t Request(FossilDriver& driver, uint8_t function, uint8_t al = 0) {
  FossilRegisters r;
  r.ax = MakeWord(function, al);
  driver.Interrupt(r);
  return r.ax;
}

FossilDriver DriverFor(const OpenedChannel& how, ScriptedLine& line) {
  return FossilDriver(
      [](const std::string&) { return std::optional<std::string>("any"); },
      [&how, &line](uint16_t, const std::optional<std::string>&) {
        OpenedChannel opened;
        opened.local = how.local;
        opened.telnet = how.telnet;
        opened.timing_marks = how.timing_marks;
        opened.failure = how.failure;
        if (!how.local && how.failure.empty()) opened.link = std::make_unique<ScriptedChannel>(line);
        return opened;
      });
}

TEST(FossilDriverOverAChannel, TheOpenersAnswerIsRequest04hs) {
  ScriptedLine line;
  OpenedChannel refused;
  refused.failure = "VANTO_PORT0=any: no such line";
  FossilDriver no_line = DriverFor(refused, line);
  EXPECT_EQ(Request(no_line, 0x04), 0);
  EXPECT_EQ(no_line.OpenFailure(), "VANTO_PORT0=any: no such line");
  EXPECT_FALSE(no_line.Open());

  OpenedChannel local;
  local.local = true;
  FossilDriver local_call = DriverFor(local, line);
  EXPECT_EQ(Request(local_call, 0x04), 0x1954);
  EXPECT_EQ(Request(local_call, 0x03) & 0x0080, 0) << "a local call has no carrier";
  EXPECT_EQ(local_call.WatchedChannel(), nullptr);
}

TEST(FossilDriverOverAChannel, TelnetTextAndAHangUpOnTheHostsChannel) {
  ScriptedLine line;
  OpenedChannel telnet;
  telnet.telnet = true;
  FossilDriver driver = DriverFor(telnet, line);
  ASSERT_EQ(Request(driver, 0x04), 0x1954);
  const std::string negotiation = line.written;
  EXPECT_TRUE(negotiation.starts_with("\xFF\xFB")) << "the driver offers its options at once";

  // Text waits in the buffer until a status request; 0xFF goes out doubled, in one write.
  line.write_sizes.clear();
  for (char c : std::string("A\xFFZ")) Request(driver, 0x01, static_cast<uint8_t>(c));
  EXPECT_EQ(line.written, negotiation);
  EXPECT_NE(Request(driver, 0x03) & 0x0080, 0);
  EXPECT_EQ(line.written, negotiation + "A\xFF\xFFZ");
  EXPECT_EQ(line.write_sizes, std::vector<size_t>{4});

  // The caller's bytes, an IAC command taken out; then the hang-up is the carrier's loss.
  line.to_read = "x\xFF\xF1y";
  EXPECT_NE(Request(driver, 0x03) & 0x0100, 0);
  EXPECT_EQ(Request(driver, 0x02), 'x');
  EXPECT_EQ(Request(driver, 0x02), 'y');
  line.hung_up = true;
  EXPECT_EQ(Request(driver, 0x03) & 0x0080, 0);
  EXPECT_FALSE(driver.CarrierPresent());
  EXPECT_EQ(driver.WatchedChannel(), nullptr);
}

// A telnet line whose host counts no unsent bytes: each frame is followed by a timing
// mark, and the transmit side is empty once the caller answers it; until the caller has
// answered the first, nothing waits for one.
TEST(FossilDriverOverAChannel, TimingMarksTellWhatTheCallerHasRead) {
  const std::string mark = "\xFF\xFD\x06";
  constexpr uint16_t kEmpty = 0x4000;
  ScriptedLine line;
  OpenedChannel telnet;
  telnet.telnet = true;
  telnet.timing_marks = true;
  FossilDriver driver = DriverFor(telnet, line);
  ASSERT_EQ(Request(driver, 0x04), 0x1954);
  ASSERT_TRUE(line.written.ends_with(mark)) << "the negotiation is followed by the probe";
  line.written.clear();

  // Not answered yet: frames go out as on any socket, and no second mark follows.
  Request(driver, 0x01, 'A');
  EXPECT_NE(Request(driver, 0x03) & kEmpty, 0);
  EXPECT_EQ(line.written, "A");

  // PuTTY's WONT answers the probe: what went out since gets a mark of its own.
  line.to_read = "\xFF\xFC\x06";
  EXPECT_EQ(Request(driver, 0x03) & kEmpty, 0);
  EXPECT_EQ(line.written, "A" + mark);
  Request(driver, 0x01, 'B');
  EXPECT_EQ(Request(driver, 0x03) & kEmpty, 0);
  EXPECT_EQ(line.written, "A" + mark + "B") << "one mark outstanding at a time";

  // inetutils telnet's WILL, a key beside it: the key comes through, nothing is answered.
  line.to_read = "k\xFF\xFB\x06";
  EXPECT_EQ(Request(driver, 0x03) & kEmpty, 0) << "B is not yet carried";
  EXPECT_EQ(Request(driver, 0x02), 'k');
  EXPECT_EQ(line.written, "A" + mark + "B" + mark);
  line.to_read = "\xFF\xFC\x06";
  EXPECT_NE(Request(driver, 0x03) & kEmpty, 0);
  EXPECT_EQ(line.written, "A" + mark + "B" + mark) << "nothing new, no mark";

  // Request 05h awaits the last mark's answer, so that the BBS after the door never gets it.
  Request(driver, 0x01, 'C');
  Request(driver, 0x03);
  line.to_read = "\xFF\xFB\x06";
  Request(driver, 0x05);
  EXPECT_EQ(line.to_read, "");
  EXPECT_EQ(line.written, "A" + mark + "B" + mark + "C" + mark);
}

// A telnet caller that never answers the probe is never waited for.
TEST(FossilDriverOverAChannel, ACallerThatDoesNotAnswerMarksIsNotWaitedFor) {
  ScriptedLine line;
  OpenedChannel telnet;
  telnet.telnet = true;
  telnet.timing_marks = true;
  FossilDriver driver = DriverFor(telnet, line);
  ASSERT_EQ(Request(driver, 0x04), 0x1954);
  const std::string opening = line.written;
  for (char c : std::string("frame")) {
    Request(driver, 0x01, static_cast<uint8_t>(c));
    EXPECT_NE(Request(driver, 0x03) & 0x4000, 0);
  }
  EXPECT_EQ(line.written, opening + "frame");
}

}  // namespace
}  // namespace vanto::testing

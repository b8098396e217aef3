#include "platform/fossil_driver.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string>

#include "screen/charset_filter.h"
#include "platform/fossil_abi.h"
#include "platform/telnet_filter.h"

namespace vanto {

namespace {

// A lock-based atomic could deadlock if the signal arrived while the interrupted thread held its
// lock.
static_assert(std::atomic<bool>::is_always_lock_free, "DropCarrier runs in a signal handler");

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kDrainLimit{2000};
constexpr int kWaitSliceMs = 100;
// A serial line's DCD is read at least this often while the door waits, in case its
// driver does not hang the line up when DCD drops.
constexpr std::chrono::milliseconds kCarrierCheckInterval{1000};
// Telnet answers queued while the caller does not read are dropped beyond this.
constexpr size_t kWireBacklogLimit = 64 * 1024;
// A caller that answered timing marks and then leaves one unanswered this long, beyond
// four times what its bytes take at the line's pace, gets no more: its frames go out as
// on a line the driver cannot follow.
constexpr std::chrono::seconds kMarkAnswerLimit{30};

constexpr uint8_t kHighestFunction = 0x1B;
constexpr uint8_t kRevision = 5;

using fossil::kReceiveTimeout;
using fossil::kSignature;

}  // namespace

struct FossilDriver::Channel {
  // Timing marks: the first one probes, and the driver counts on them only once the
  // caller has answered it, so a caller that never answers is never waited for.
  enum class Marks : uint8_t { Off, Probing, On };

  uint16_t port = 0;
  std::unique_ptr<FossilChannel> link;
  bool utf8 = false;
  bool telnet = false;
  bool carrier = true;
  TelnetFilter telnet_filter;
  Utf8InputDecoder utf8_decoder;
  Utf8OutputEncoder utf8_encoder;
  std::string transmit;   // the door's bytes, not yet converted for the wire
  std::string wire;       // converted bytes being handed to the channel
  size_t wire_sent = 0;   // of wire
  std::deque<uint8_t> receive;
  Marks marks = Marks::Off;
  uint64_t mark_at = 0;  // bytes handed up to the end of the mark last sent
  uint64_t marked = 0;   // bytes handed up to the end of the mark last answered
  Clock::time_point mark_sent{};

  bool WireEmpty() const { return wire_sent == wire.size(); }
  bool MarkOutstanding() const { return telnet_filter.marks_answered < telnet_filter.marks_sent; }
  // A mark goes out once the wire is empty, none is outstanding and bytes went out
  // since the last: each frame is followed by one.
  bool PutMark(uint64_t handed) {
    if (marks == Marks::Off || MarkOutstanding() || handed <= mark_at) return false;
    wire = telnet_filter.TimingMark();
    wire_sent = 0;
    mark_at = handed + wire.size();
    mark_sent = Clock::now();
    return true;
  }

  // Queues bytes whole or not at all, so a telnet command is never cut in two. With 65530 bytes
  // unsent, a 6-byte answer still fits the limit and a 7-byte one is dropped. The part already
  // sent is erased first, which is why wire_sent returns to 0.
  void QueueWire(std::string_view bytes) {
    if (bytes.empty() || wire.size() - wire_sent + bytes.size() > kWireBacklogLimit) return;
    wire.erase(0, wire_sent);
    wire_sent = 0;
    wire.append(bytes);
  }

  // Moves the transmit buffer onto the wire: the caller's charset first, then the
  // telnet doubling of 0xFF.
  void ConvertTransmit() {
    if (wire_sent == wire.size()) {
      wire.clear();
      wire_sent = 0;
    }
    std::string converted;
    if (utf8) {
      utf8_encoder.Encode(transmit, converted);
    } else {
      converted = std::move(transmit);
    }
    if (telnet) {
      AppendTelnetEscaped(wire, converted);
    } else {
      wire += converted;
    }
    // Needed on both paths: Encode leaves its input in place, and a moved-from string has no
    // specified content.
    transmit.clear();
  }

  // Bytes from the channel: telnet commands out first, then the UTF-8 decode.
  // Neither step makes the data longer, so what was read fits the receive buffer.
  void Accept(std::string_view raw) {
    // Answers to telnet commands are only queued here; Service sends them after its reads.
    std::string data;
    if (telnet) {
      std::string replies;
      telnet_filter.Receive(raw, data, replies);
      QueueWire(replies);
    } else {
      data.assign(raw);
    }
    std::string decoded;
    if (utf8) {
      utf8_decoder.Feed(data, decoded);
    } else {
      decoded = std::move(data);
    }
    for (char c : decoded) receive.push_back(static_cast<uint8_t>(c));
  }
};

FossilDriver::FossilDriver(EnvironmentLookup environment, ChannelOpener opener)
    : environment_(std::move(environment)), opener_(std::move(opener)) {}

FossilDriver::~FossilDriver() {
  // The drain has to come first, because resetting the channel discards whatever is still queued.
  Drain(kDrainLimit);
  channel_.reset();
}

void FossilDriver::OpenPort(uint16_t port) {
  if (channel_) {
    Drain(kDrainLimit);
    channel_.reset();
  }
  open_failure_.clear();
  const std::string variable = "VANTO_PORT" + std::to_string(port);
  const auto lookup = [this](const std::string& name) -> std::optional<std::string> {
    return environment_ ? environment_(name) : std::nullopt;
  };
  const std::optional<std::string> value = lookup(variable);
  OpenedChannel opened = opener_(port, value);
  if (opened.local) {
    // A local call: the driver answers, and reports no carrier for the whole run.
    channel_ = std::make_unique<Channel>();
    channel_->port = port;
    channel_->carrier = false;
    return;
  }
  if (!opened.link) {
    open_failure_ = opened.failure;
    return;
  }
  std::unique_ptr<FossilChannel> link = std::move(opened.link);
  auto channel = std::make_unique<Channel>();
  channel->port = port;
  channel->telnet = opened.telnet;
  if (opened.telnet && opened.timing_marks) channel->marks = Channel::Marks::Probing;
  channel->utf8 = AsksForUtf8(lookup("VANTO_CHARSET" + std::to_string(port)));
  if (link->UsesStandardIo()) standard_io_ = true;
  channel->link = std::move(link);
  if (channel->telnet) channel->QueueWire(channel->telnet_filter.Start());
  channel_ = std::move(channel);
  last_carrier_check_ = Clock::now();
  Flush();
}

// Needs an open channel. Outgoing bytes are discarded, which lets Drain finish and the status show
// an empty transmitter; received bytes stay for the door to read.
void FossilDriver::LoseCarrier() {
  channel_->carrier = false;
  channel_->transmit.clear();
  channel_->wire.clear();
  channel_->wire_sent = 0;
}

void FossilDriver::CheckCarrier() {
  if (!channel_ || !channel_->carrier) return;
  // The flag is checked before the modem lines so that it also works on links without any. It is
  // never reset, so a channel opened after the signal loses its carrier at its first check too.
  if (hang_up_.load()) {
    LoseCarrier();
    return;
  }
  if (!channel_->link->HasModemLines()) return;
  last_carrier_check_ = Clock::now();
  const std::optional<bool> detect = channel_->link->CarrierDetect();
  // An empty result means DCD could not be told, and the carrier is then left as it is.
  if (detect && !*detect) LoseCarrier();
}

size_t FossilDriver::Flush() {
  if (!channel_ || !channel_->carrier) return 0;
  Channel& channel = *channel_;
  size_t total = 0;
  while (true) {
    if (channel.WireEmpty()) {
      if (channel.transmit.empty() && !channel.PutMark(handed_total_)) break;
      if (!channel.transmit.empty()) channel.ConvertTransmit();
    }
    bool hung_up = false;
    const size_t length = channel.wire.size() - channel.wire_sent;
    const size_t sent = channel.link->Write(
        reinterpret_cast<const uint8_t*>(channel.wire.data()) + channel.wire_sent, length,
        hung_up);
    ++write_calls_;
    if (hung_up) {
      LoseCarrier();
      break;
    }
    channel.wire_sent += sent;
    handed_total_ += sent;
    total += sent;
    if (sent < length) break;  // the channel is full for now
  }
  return total;
}

void FossilDriver::FlushPending() {
  CheckCarrier();
  Flush();
}

void FossilDriver::Service() {
  CheckCarrier();
  if (!channel_ || !channel_->carrier) return;
  Channel& channel = *channel_;
  const size_t answers_before = channel.wire.size() - channel.wire_sent;
  const uint64_t marks_before = channel.telnet_filter.marks_answered;
  std::array<uint8_t, 1024> buffer{};
  // A few reads at most, so a flooding caller cannot keep the door here.
  for (int round = 0; round < 4; ++round) {
    const size_t room = kReceiveBufferSize - std::min(kReceiveBufferSize, channel.receive.size());
    bool hung_up = false;
    if (room == 0) {
      hung_up = channel.link->Wait(false, false, 0).hung_up;
    } else {
      const size_t got = channel.link->Read(buffer.data(), std::min(room, buffer.size()), hung_up);
      if (got > 0) {
        channel.Accept(std::string_view(reinterpret_cast<const char*>(buffer.data()), got));
      }
      if (got < std::min(room, buffer.size()) && !hung_up) break;
    }
    if (hung_up) {
      LoseCarrier();
      return;
    }
    if (room == 0) break;
  }
  if (channel.carrier && channel.telnet_filter.marks_answered > marks_before) {
    // The caller has read up to the mark: what came before it is carried.
    channel.marked = channel.mark_at;
    channel.marks = Channel::Marks::On;
    Flush();  // and the next mark follows what has gone out since
  } else if (channel.carrier && channel.wire.size() - channel.wire_sent > answers_before) {
    Flush();  // telnet answers go out at once
  }
}

// Does not call LoseCarrier, whose string changes could collide with the code the signal
// interrupted; the next CheckCarrier does that work.
void FossilDriver::DropCarrier() { hang_up_.store(true); }

bool FossilDriver::UsesStandardIo() const { return standard_io_; }

bool FossilDriver::Open() const { return channel_ != nullptr; }

bool FossilDriver::CarrierPresent() const {
  // Looks at the flag as well, so the answer is right even before CheckCarrier has acted on the
  // signal.
  return channel_ && channel_->carrier && !hang_up_.load();
}

bool FossilDriver::DataWaiting() const { return channel_ && !channel_->receive.empty(); }

const FossilChannel* FossilDriver::WatchedChannel() const {
  if (!channel_ || !channel_->carrier || hang_up_.load() || !channel_->link) return nullptr;
  return channel_->link.get();
}

// A full receive buffer is emptied by the door before it waits again.
bool FossilDriver::WantsInput() const { return channel_ && channel_->receive.size() < kReceiveBufferSize; }

bool FossilDriver::WantsOutput() const {
  return channel_ && (!channel_->WireEmpty() || (channel_->transmit.empty() && WatchesRoom(pace_)));
}

void FossilDriver::AfterWait(bool line_active) {
  // While this is set, request 03h skips its read, which spares a polling door a read call per
  // status request. It holds until a later wait reports activity.
  line_quiet_ = !line_active;
  if (!line_active) return;
  Service();
  Flush();
}

bool FossilDriver::CheckDeadline(std::chrono::milliseconds& remaining) const {
  if (!channel_ || !channel_->carrier) return false;
  bool has = false;
  if (channel_->link->HasModemLines()) {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_carrier_check_);
    remaining = since >= kCarrierCheckInterval ? std::chrono::milliseconds{0} : kCarrierCheckInterval - since;
    has = true;
  }
  // Bytes the driver still holds wake the wait by the channel's room; bytes the
  // channel holds by the line's pace.
  if (channel_->WireEmpty()) {
    if (const std::optional<std::chrono::milliseconds> drain = NextDrainCheck(pace_, Clock::now())) {
      if (!has || *drain < remaining) remaining = *drain;
      has = true;
    }
  }
  return has;
}

void FossilDriver::SampleUnsent() {
  Channel& channel = *channel_;
  FossilChannel& link = *channel.link;
  size_t unsent = link.UnsentBytes();
  if (channel.marks == Channel::Marks::On) {
    const uint64_t unanswered = handed_total_ - channel.marked;
    auto limit = std::chrono::duration_cast<Clock::duration>(kMarkAnswerLimit);
    if (pace_.bytes_per_second > 0) {
      limit += std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(4.0 * static_cast<double>(unanswered) / pace_.bytes_per_second));
    }
    if (channel.MarkOutstanding() && Clock::now() - channel.mark_sent > limit) {
      channel.marks = Channel::Marks::Off;
    } else {
      unsent = std::max(unsent, static_cast<size_t>(unanswered));
    }
  }
  // A stalled line's room is watched only while its channel is full: then the channel
  // signals the line moving again, where a channel with room would end every wait.
  const bool room = unsent == 0 || pace_.stalled_samples == 0 || link.Wait(false, true, 0).writable;
  SamplePace(pace_, handed_total_, unsent, room, Clock::now());
}

void FossilDriver::SetWaitHook(std::function<void()> hook) { wait_hook_ = std::move(hook); }

void FossilDriver::SetStallLimit(std::chrono::milliseconds limit) { stall_limit_ = limit; }

uint64_t FossilDriver::WriteCalls() const { return write_calls_; }

void FossilDriver::RestoreChannel() noexcept {
  if (channel_ && channel_->link) channel_->link->Restore();
}

void FossilDriver::Drain(std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (channel_) {
    CheckCarrier();
    Flush();
    // The answer to the last timing mark is awaited too, so that it reaches the door
    // and not the BBS after it.
    const bool answer_due = channel_->marks == Channel::Marks::On && channel_->MarkOutstanding();
    if (!channel_->carrier || (channel_->WireEmpty() && channel_->transmit.empty() && !answer_due)) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    // Input is taken meanwhile where there is room for it; a full receive buffer is not
    // watched, or every wait would end at once.
    const ChannelEvents events = channel_->link->Wait(
        WantsInput(), !channel_->WireEmpty(), static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
    if (events.hung_up) LoseCarrier();
    if (events.readable) Service();
  }
}

uint16_t FossilDriver::Status() {
  const Channel& channel = *channel_;
  uint16_t status = fossil::kStatusAlwaysSet;
  if (channel.carrier) status |= fossil::kStatusCarrier;
  if (!channel.receive.empty()) status |= fossil::kStatusDataReady;
  if (channel.transmit.size() < kTransmitBufferSize) status |= fossil::kStatusTransmitRoom;
  // Empty only once the line has carried it all: the channel's own queue counts too.
  if (channel.carrier && channel.transmit.empty() && channel.WireEmpty()) {
    SampleUnsent();
    if (pace_.unsent == 0) status |= fossil::kStatusTransmitEmpty;
  } else if (!channel.carrier) {
    pace_.unsent = 0;
    status |= fossil::kStatusTransmitEmpty;  // nothing more goes out
  }
  return status;
}

// Request 01h: waits only while the transmit buffer is full, until the channel takes
// bytes or the carrier is gone.
void FossilDriver::Transmit(uint8_t byte) {
  Clock::time_point progress = Clock::now();
  while (true) {
    CheckCarrier();
    if (!channel_->carrier) return;  // taken and dropped
    if (channel_->transmit.size() < kTransmitBufferSize) {
      channel_->transmit.push_back(static_cast<char>(byte));
      if (channel_->transmit.size() == kTransmitBufferSize) Flush();
      return;
    }
    if (Flush() > 0) {
      progress = Clock::now();
      continue;
    }
    if (!channel_->carrier) return;
    if (Clock::now() - progress >= stall_limit_) {
      LoseCarrier();
      return;
    }
    const ChannelEvents events = channel_->link->Wait(WantsInput(), true, kWaitSliceMs);
    if (events.hung_up) {
      LoseCarrier();
      return;
    }
    if (events.readable) Service();
    if (wait_hook_) wait_hook_();
  }
}

// Request 02h: the next byte, waiting for one while the carrier holds.
uint16_t FossilDriver::Receive() {
  const Clock::time_point start = Clock::now();
  while (true) {
    if (channel_->receive.empty()) Service();
    if (!channel_->receive.empty()) {
      const uint8_t byte = channel_->receive.front();
      channel_->receive.pop_front();
      return byte;
    }
    if (!channel_->carrier || Clock::now() - start >= stall_limit_) return kReceiveTimeout;
    const ChannelEvents events = channel_->link->Wait(true, false, kWaitSliceMs);
    if (events.hung_up) {
      LoseCarrier();
      return kReceiveTimeout;
    }
    if (wait_hook_) wait_hook_();
  }
}

void FossilDriver::Interrupt(FossilRegisters& registers) {
  const uint8_t function = HighByte(registers.ax);
  if (function == fossil::kInit) {
    if (!channel_ || channel_->port != registers.dx) OpenPort(registers.dx);
    if (!channel_) {
      registers.ax = 0;
      return;
    }
    registers.ax = kSignature;
    registers.bx = MakeWord(kRevision, kHighestFunction);
    return;
  }
  if (!channel_ || channel_->port != registers.dx) {
    // Not an initialised port: answer as interrupt 14h does without a FOSSIL.
    if (function <= fossil::kStatus || function == fossil::kWriteBlock) registers.ax = 0;
    return;
  }
  switch (function) {
    case fossil::kSetLine:
      if (channel_->link) channel_->link->SetLineParameters(LowByte(registers.ax));
      registers.ax = Status();
      break;
    case fossil::kTransmit:  // waits while the buffer is full
      Transmit(LowByte(registers.ax));
      registers.ax = Status();
      break;
    case fossil::kReceive:  // waits for a byte
      registers.ax = Receive();
      break;
    case fossil::kStatus:
      CheckCarrier();
      Flush();
      if (!line_quiet_) Service();
      registers.ax = Status();
      if ((registers.ax & fossil::kStatusCarrier) != 0) carrier_reported_ = true;
      break;
    case fossil::kDeinit:  // the rest goes out, the channel stays for what follows
      Drain(kDrainLimit);
      break;
    case fossil::kWriteBlock: {  // no wait
      CheckCarrier();
      const size_t length = registers.es_di == nullptr ? 0 : registers.cx;
      if (!channel_->carrier) {
        registers.ax = static_cast<uint16_t>(length);
        break;
      }
      const size_t taken =
          std::min(length, kTransmitBufferSize - channel_->transmit.size());
      if (taken > 0) {
        channel_->transmit.append(reinterpret_cast<const char*>(registers.es_di), taken);
      }
      if (channel_->transmit.size() == kTransmitBufferSize) Flush();
      registers.ax = static_cast<uint16_t>(taken);
      break;
    }
    default:
      break;
  }
}

}  // namespace vanto

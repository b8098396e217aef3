// The software FOSSIL driver, alike on every host: answers requests 04h, 00h, 01h,
// 19h, 02h, 03h and 05h over the channel VANTO_PORT<n> names, with a 4096-byte
// transmit buffer that is handed to the channel without blocking when it fills, at a
// status request and when the program waits; telnet and the caller's charset on the
// line. Each host side opens its own channels (OpenHostChannel).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos_names.h"
#include "platform/fossil_channel.h"
#include "platform/line_pace.h"
#include "platform/platform.h"

namespace vanto {

// What a host makes of a port's channel.
struct OpenedChannel {
  std::unique_ptr<FossilChannel> link;  // none: failure says why, unless the call is local
  bool local = false;   // a local call (DOOR32.SYS kind 0): no line and no carrier
  bool telnet = false;  // the line carries the telnet protocol
  // A telnet line whose host tells nothing of the bytes not yet carried: the driver
  // follows each frame with a timing mark and counts it carried when the caller answers.
  bool timing_marks = false;
  std::string failure;  // the variable, its value and the reason
};
using ChannelOpener =
    std::function<OpenedChannel(uint16_t port, const std::optional<std::string>& value)>;

// The host's channels, given VANTO_PORT<port>'s value; each host side defines it.
OpenedChannel OpenHostChannel(uint16_t port, const std::optional<std::string>& value);

class FossilDriver {
 public:
  static constexpr size_t kTransmitBufferSize = 4096;
  static constexpr size_t kReceiveBufferSize = 4096;

  explicit FossilDriver(EnvironmentLookup environment, ChannelOpener opener = OpenHostChannel);
  ~FossilDriver();  // hands out what is pending (bounded by 2 s), restores the channel
  FossilDriver(const FossilDriver&) = delete;
  FossilDriver& operator=(const FossilDriver&) = delete;

  void Interrupt(FossilRegisters& registers);
  // Hands pending transmit bytes to the channel without blocking.
  void FlushPending();
  // Reads what the channel has into the receive buffer; notices hang-ups.
  void Service();
  // What a wait watches on the line: the channel (none once the carrier is gone), its
  // input and hang-up while the receive buffer has room, its room to write while bytes
  // wait to go out or while a stalled line's full channel holds bytes not carried.
  const FossilChannel* WatchedChannel() const;
  bool WantsInput() const;
  bool WantsOutput() const;
  // After a wait: when the line showed something, reads what came and sends what can
  // go; when it did not, status requests need not read it until it does.
  void AfterWait(bool line_active);
  // Time until the next read of a serial line's DCD, for a line that has one, or until
  // the line's pace says to look again for the bytes it has not yet carried, so that a
  // wait notices the transmit side going empty.
  bool CheckDeadline(std::chrono::milliseconds& remaining) const;
  // Why the last request 04h found no channel: the variable, its value and the reason.
  const std::string& OpenFailure() const { return open_failure_; }
  // SIGHUP: the carrier is gone from now on. Async-signal-safe: it only sets a flag
  // that every request looks at, and a wait in progress ends within 100 ms.
  void DropCarrier();
  // True once a channel was opened whose console must stay headless (stdio, or an
  // inherited descriptor 0 or 1).
  bool UsesStandardIo() const;
  // True while a channel is open (request 04h succeeded).
  bool Open() const;
  // Hands out what is pending, waiting at most limit.
  void Drain(std::chrono::milliseconds limit);

  // Gives every descriptor the driver changed (terminal modes, file flags) its
  // settings back, without handing anything out. Async-signal-safe, for a fatal
  // signal's path; the destructor does it as well. A terminal whose modes someone
  // else set after the driver did is left to them.
  void RestoreChannel() noexcept;
  // False once the carrier is gone (a hang-up seen, or SIGHUP).
  bool CarrierPresent() const;
  // True while received bytes wait for request 02h.
  bool DataWaiting() const;
  // True once a status request has answered with the carrier present: from then on the
  // run has a remote side, and a hang-up is its lost carrier.
  bool CarrierReported() const { return carrier_reported_; }
  // Called about every 100 ms while request 01h or 02h waits, so the program can
  // act on a termination signal meanwhile (the hook may throw).
  void SetWaitHook(std::function<void()> hook);
  // How long a wait of request 01h or 02h may go without the channel taking or
  // giving a byte: then 01h counts the carrier as lost and 02h returns AX = 8000h.
  void SetStallLimit(std::chrono::milliseconds limit);
  // Write calls made on the channel so far (tests and benchmarks).
  uint64_t WriteCalls() const;

 private:
  struct Channel;
  void OpenPort(uint16_t port);
  void CheckCarrier();
  void LoseCarrier();
  size_t Flush();
  uint16_t Status();
  // Reads how much the channel still holds unsent (and, once the line has stalled,
  // whether it has room) into the line's pace.
  void SampleUnsent();
  void Transmit(uint8_t byte);
  uint16_t Receive();

  EnvironmentLookup environment_;
  ChannelOpener opener_;
  std::unique_ptr<Channel> channel_;
  std::function<void()> wait_hook_;
  std::chrono::milliseconds stall_limit_{60000};
  std::atomic<bool> hang_up_{false};
  bool standard_io_ = false;
  bool line_quiet_ = false;
  bool carrier_reported_ = false;
  uint64_t write_calls_ = 0;
  std::string open_failure_;
  std::chrono::steady_clock::time_point last_carrier_check_{};
  uint64_t handed_total_ = 0;  // bytes the channel has taken, all told
  LinePace pace_;
};

}  // namespace vanto

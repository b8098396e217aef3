// The software FOSSIL driver: answers requests 04h, 00h, 01h, 19h, 02h, 03h and 05h
// over the channel VANTO_PORT<n> names (a serial device, a pty, an inherited socket,
// standard I/O or a telnet socket), with a 4096-byte transmit buffer that is handed to
// the channel without blocking when it fills, at a status request and when the
// program waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/dos_file_system.h"
#include "platform/platform.h"

namespace vanto {

class FossilDriver {
 public:
  explicit FossilDriver(EnvironmentLookup environment);
  ~FossilDriver();  // hands out what is pending (bounded by 2 s), restores the channel
  FossilDriver(const FossilDriver&) = delete;
  FossilDriver& operator=(const FossilDriver&) = delete;

  void Interrupt(FossilRegisters& registers);
  // Hands pending transmit bytes to the channel without blocking.
  void FlushPending();
  // The descriptor to poll for the caller's input or hang-up, -1 when none is open.
  int PollDescriptor() const;
  // Reads what the channel has into the receive buffer; notices hang-ups.
  void Service();
  // SIGHUP: the carrier is gone from now on.
  void DropCarrier();
  // True once a channel was opened whose console must stay headless (stdio).
  bool UsesStandardIo() const;
  // True while a channel is open (request 04h succeeded).
  bool Open() const;
  // Hands out what is pending, waiting at most limit.
  void Drain(std::chrono::milliseconds limit);

 private:
  struct Channel;
  EnvironmentLookup environment_;
  std::unique_ptr<Channel> channel_;
};

}  // namespace vanto

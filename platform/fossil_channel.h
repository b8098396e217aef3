// The host end of a FOSSIL port as the driver sees it on every host: reads and writes
// that never block, a bounded wait, the carrier line where there is one, the line
// parameters of request 00h, and the settings given back at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vanto {

struct ChannelEvents {
  bool readable = false;
  bool writable = false;
  bool hung_up = false;
};

class FossilChannel {
 public:
  virtual ~FossilChannel() = default;

  // One read that does not block: the count read; hung_up on end of file or an error.
  virtual size_t Read(uint8_t* buffer, size_t capacity, bool& hung_up) = 0;
  // One write that does not block: the count taken; hung_up when the other side is gone.
  virtual size_t Write(const uint8_t* data, size_t length, bool& hung_up) = 0;
  // Waits up to timeout_ms for input (when asked), room to write (when asked) or a
  // hang-up. Input nobody will read must not be asked for: it would end every wait.
  virtual ChannelEvents Wait(bool want_read, bool want_write, int timeout_ms) = 0;
  // Bytes the channel has taken but the line has not yet carried, as far as the host
  // tells; 0 where it tells nothing.
  virtual size_t UnsentBytes() const = 0;
  // The DCD line of a device with modem lines; nothing when it has none.
  virtual std::optional<bool> CarrierDetect() const = 0;
  // A line whose DCD the driver reads itself, at least once a second while it waits.
  virtual bool HasModemLines() const = 0;
  // Request 00h: speed, data bits, parity and stop bits of the FOSSIL line byte, where
  // the line has them.
  virtual void SetLineParameters(uint8_t line_byte) = 0;
  // Gives back every setting changed; repeatable, and safe on a crash's path.
  virtual void Restore() noexcept = 0;
  // True when the channel uses the program's standard input or output.
  virtual bool UsesStandardIo() const = 0;
};

}  // namespace vanto

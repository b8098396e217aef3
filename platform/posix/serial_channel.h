// The host end of a FOSSIL port: the channel a VANTO_PORT<n> value names (a serial
// device or pty by path, an inherited descriptor, standard I/O, a telnet socket),
// opened, put into raw mode, read and written without blocking, and given back its
// settings at the end. Descriptors shared with the BBS keep their file flags: reads
// follow a poll, sockets use MSG_DONTWAIT, and other writes set O_NONBLOCK only for
// the one call.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/fossil_channel.h"

namespace vanto {

// Door32 names a DOOR32.SYS that gives the line (door32_channel.h); Local, what such a
// file gives for a local call, is no line at all.
enum class ChannelKind : uint8_t { Device, Descriptor, StandardIo, Telnet, Door32, Local };

struct ChannelAddress {
  ChannelKind kind = ChannelKind::Device;
  std::string path;     // Device, and Door32's file
  int descriptor = -1;  // Descriptor and Telnet
};

// The channel of FOSSIL port `port`, given the value of VANTO_PORT<port>: unset is the
// serial device /dev/ttyS<port>. Nothing when the value is malformed ("fd:x", "",
// "door32:").
std::optional<ChannelAddress> ParseChannelAddress(const std::optional<std::string>& value,
                                                  uint16_t port);

class SerialChannel final : public FossilChannel {
 public:
  // Nothing when the channel cannot be opened (a missing device, a closed descriptor,
  // one that cannot both read and write, an unconnected socket), with the reason.
  static std::unique_ptr<SerialChannel> Open(const ChannelAddress& address, std::string& reason);
  ~SerialChannel() override;  // restores every setting it changed, closes what it opened
  SerialChannel(const SerialChannel&) = delete;
  SerialChannel& operator=(const SerialChannel&) = delete;

  ChannelKind Kind() const { return kind_; }
  int ReceiveDescriptor() const { return receive_.fd; }
  int TransmitDescriptor() const { return transmit_.fd; }
  // True when the channel uses the program's standard input or output.
  bool UsesStandardIo() const override;

  // One read that does not block: the count read; hung_up on end of file or an error.
  size_t Read(uint8_t* buffer, size_t capacity, bool& hung_up) override;
  // One write that does not block: the count taken; hung_up when the other side is gone.
  size_t Write(const uint8_t* data, size_t length, bool& hung_up) override;
  // Waits up to timeout_ms for input, room to write (when asked) or a hang-up.
  ChannelEvents Wait(bool want_read, bool want_write, int timeout_ms) override;
  // Bytes the channel has taken but the line has not yet carried, as the host reports
  // them: a TCP socket's queue not yet sent, the bytes a local socket's peer has not
  // read, a terminal's output queue, a pipe's unread bytes. 0 where the host tells
  // nothing (a pty's slave side keeps no count).
  size_t UnsentBytes() const override;
  // The DCD line of a device with modem lines; nothing when it has none.
  std::optional<bool> CarrierDetect() const override;
  // A device with modem lines: the kernel hangs the line up when DCD drops (CLOCAL is
  // clear), and the DCD line can be read as well.
  bool HasModemLines() const override { return modem_lines_; }
  // Request 00h on a serial device or pty: raw mode with the speed, data bits,
  // parity and stop bits of the FOSSIL line byte.
  void SetLineParameters(uint8_t line_byte) override;
  // Gives the terminal settings and file flags back; async-signal-safe, repeatable.
  // A terminal whose settings someone else has changed since is left as they are:
  // whoever changed them last restores them.
  void Restore() noexcept override;

 private:
  struct Endpoint {
    int fd = -1;
    bool socket = false;
    bool stream_socket_tcp = false;  // TCP counts what it has not sent apart from what
                                     // it has sent and waits to see acknowledged
    bool owned = false;       // opened here, closed at the end
    bool raw_set = false;     // saved_termios holds the settings to give back
    termios saved_termios{};
    termios applied_termios{};  // as the terminal reported them after they were set
    volatile int flags_to_restore = -1;  // set while a write runs with O_NONBLOCK added
  };

  SerialChannel() = default;
  // False with the reason when fd cannot serve as the line.
  bool PrepareDescriptor(Endpoint& endpoint, int fd, bool make_raw, std::string& reason);
  // CLOCAL as the device's modem lines call for.
  void SetCarrierWatch(termios& settings) const;
  static void Apply(Endpoint& endpoint, const termios& settings);
  static void RestoreEndpoint(Endpoint& endpoint) noexcept;

  ChannelKind kind_ = ChannelKind::Device;
  Endpoint receive_;
  Endpoint transmit_;  // the same descriptor as receive_ except for standard I/O
  bool separate_transmit_ = false;
  bool modem_lines_ = false;
};

}  // namespace vanto

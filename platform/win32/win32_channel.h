// The host end of a FOSSIL port on Windows: the socket a BBS hands the door (telnet:
// or fd: with its handle, or named in a DOOR32.SYS), adopted without ever being shut
// down and left open and non-blocking for the BBS; or a COM port, by name or as the
// handle a DOOR32.SYS names.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/fossil_channel.h"
#include "platform/win32/socket_watch.h"

namespace vanto {

enum class Win32ChannelKind : uint8_t { Socket, Telnet, ComName, ComHandle, Local };

struct Win32ChannelAddress {
  Win32ChannelKind kind = Win32ChannelKind::ComName;
  std::string name;     // ComName: the device ("\\.\COM3"); a DOOR32.SYS: its path
  uint64_t handle = 0;  // Socket, Telnet, ComHandle
  bool door32 = false;  // read from a DOOR32.SYS
};

// How messages name FOSSIL port `port` and the value of its VANTO_PORT<port>.
std::string HostPortName(uint16_t port, const std::optional<std::string>& value);

// The channel of FOSSIL port `port`, given the value of VANTO_PORT<port>: unset is
// COM<port + 1>. Nothing, with the reason, when the value is malformed or its
// DOOR32.SYS cannot be read or names no line.
std::optional<Win32ChannelAddress> ParseWin32ChannelAddress(const std::optional<std::string>& value,
                                                            uint16_t port, std::string& reason);

class Win32Channel final : public FossilChannel {
 public:
  // Nothing when the channel cannot be opened, with the reason. Local is no channel.
  static std::unique_ptr<Win32Channel> Open(const Win32ChannelAddress& address, std::string& reason);
  ~Win32Channel() override;
  Win32Channel(const Win32Channel&) = delete;
  Win32Channel& operator=(const Win32Channel&) = delete;

  size_t Read(uint8_t* buffer, size_t capacity, bool& hung_up) override;
  size_t Write(const uint8_t* data, size_t length, bool& hung_up) override;
  ChannelEvents Wait(bool want_read, bool want_write, int timeout_ms) override;
  // A COM port's output queue; Windows tells nothing of a socket's.
  size_t UnsentBytes() const override;
  std::optional<bool> CarrierDetect() const override;
  // A port watched by its events reports a dropped DCD itself, as a hang-up; one only
  // looked at has the driver read it.
  bool HasModemLines() const override { return modem_lines_ && !overlapped_; }
  void SetLineParameters(uint8_t line_byte) override;
  void Restore() noexcept override;
  bool UsesStandardIo() const override { return false; }

  // A wait of the whole program on the line: the handle it watches for input (when
  // asked), room to write (when asked) or a hang-up; nothing for a line that is only
  // looked at, every kComLookMs. EndWait after the wait, whatever woke it.
  HANDLE BeginWait(bool want_read, bool want_write) const;
  void EndWait() const;

 private:
  Win32Channel() = default;
  bool AdoptSocket(SOCKET given, std::string& reason);
  bool OpenCom(const Win32ChannelAddress& address, std::string& reason);
  // The port's queues and carrier, a byte already taken by the first-byte read counting
  // as input.
  ChannelEvents ComStatus() const;
  // The event that input, a change of DCD, a line error or the end of sending sets,
  // with the port's own wait or the first-byte read pending; nothing when the port has
  // neither to offer for what is asked.
  HANDLE ArmCom(bool want_read, bool want_write) const;
  // Takes what a completed wait or read brought; the wait stays pending otherwise.
  void CollectCom() const;
  void EndComWaits() noexcept;

  bool winsock_started_ = false;
  SOCKET given_ = INVALID_SOCKET;  // the BBS's socket, never closed here
  SOCKET own_ = INVALID_SOCKET;    // our duplicate of it, where the host allows one
  std::unique_ptr<SocketWatch> watch_;
  // The socket's send buffer as the BBS had it, while the call has a small one of its own.
  int saved_send_buffer_ = -1;
  // Windows 10 1703 and later tell a socket's bytes in flight; wine and older Windows
  // refuse, and are not asked again.
  mutable bool asks_tcp_info_ = true;
  HANDLE com_ = INVALID_HANDLE_VALUE;
  bool com_owned_ = false;  // opened by name here, closed at the end
  bool com_settings_saved_ = false;
  DCB saved_dcb_{};
  COMMTIMEOUTS saved_timeouts_{};
  DWORD saved_mask_ = 0;
  bool modem_lines_ = false;  // GetCommModemStatus answers
  // Opened for overlapped I/O: waited on by events. A handle the BBS hands over may be
  // synchronous, and is looked at instead.
  bool overlapped_ = false;
  // The waits stay pending from one wait of the program to the next. WaitCommEvent:
  // pending, or refused (wine on a pty), when the first-byte read stands in.
  mutable OVERLAPPED event_wait_{};
  mutable DWORD event_mask_ = 0;
  mutable bool event_pending_ = false;
  mutable bool events_refused_ = false;
  // A one-byte read that waits for the first byte to come.
  mutable OVERLAPPED first_read_{};
  mutable uint8_t first_byte_ = 0;
  mutable bool first_pending_ = false;
  mutable bool first_held_ = false;    // first_byte_ came and is not yet handed out
  mutable bool first_failed_ = false;  // the read ended in an error: the line is gone
  HANDLE ready_ = nullptr;     // set when a wait begins with its answer already there
  HANDLE io_event_ = nullptr;  // for the port's own reads and writes
};

// How often a wait looks at a COM port that has no event to wake it.
inline constexpr DWORD kComLookMs = 50;

}  // namespace vanto

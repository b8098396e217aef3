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
  bool HasModemLines() const override { return com_ != INVALID_HANDLE_VALUE; }
  void SetLineParameters(uint8_t line_byte) override;
  void Restore() noexcept override;
  bool UsesStandardIo() const override { return false; }

  // A wait of the whole program on the line: the handle it watches for input (when
  // asked), room to write (when asked) or a hang-up; nothing for a COM port, which is
  // looked at every kComLookMs. EndWait after the wait, whatever woke it.
  HANDLE BeginWait(bool want_read, bool want_write) const;
  void EndWait() const;

 private:
  Win32Channel() = default;
  bool AdoptSocket(SOCKET given, std::string& reason);
  bool OpenCom(const Win32ChannelAddress& address, std::string& reason);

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
};

// How often a wait looks at a COM port, which has no event to wake it.
inline constexpr DWORD kComLookMs = 50;

}  // namespace vanto

#include "platform/win32/win32_channel.h"

#include <winternl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstddef>

#include "records/door32_sys.h"
#include "platform/fossil_driver.h"
#include "platform/win32/wide_text.h"

namespace vanto {
namespace {

constexpr const char* kForms = "not COM<n>, \\\\.\\COM<n>, fd:<handle>, telnet:<handle> or door32:<path>";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char a = static_cast<char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i]);
    if (a != prefix[i]) return false;
  }
  return true;
}

// A handle as a decimal number: a SOCKET or HANDLE is pointer-sized, so no smaller
// ceiling than that.
std::optional<uint64_t> HandleNumber(std::string_view digits) {
  uint64_t value = 0;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  if (value > UINTPTR_MAX) return std::nullopt;
  return value;
}

// "COM3" or "\\.\COM3": the device name to open.
std::optional<std::string> ComDevice(std::string_view value) {
  std::string_view rest = value;
  if (rest.starts_with("\\\\.\\")) rest.remove_prefix(4);
  if (!StartsWithIgnoringCase(rest, "COM")) return std::nullopt;
  const std::optional<uint64_t> number = HandleNumber(rest.substr(3));
  if (!number || *number == 0 || *number > 255) return std::nullopt;
  return "\\\\.\\COM" + std::to_string(*number);
}

std::string CurrentDirectory() {
  std::array<wchar_t, 1024> buffer{};
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length == 0 || length >= buffer.size()) return "unknown";
  return WideToCp437(std::wstring_view(buffer.data(), length));
}

// The file's first bytes, or nothing with the system's words.
std::optional<std::string> ReadHead(const std::string& path, std::string& cause) {
  const HANDLE file = CreateFileW(Cp437ToWide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    cause = SystemErrorText(GetLastError());
    return std::nullopt;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    cause = "not a regular file";
    return std::nullopt;
  }
  std::string contents(kDoor32ReadLimit, '\0');
  DWORD got = 0;
  const bool read = ReadFile(file, contents.data(), static_cast<DWORD>(contents.size()), &got, nullptr) != 0;
  if (!read) cause = SystemErrorText(GetLastError());
  CloseHandle(file);
  if (!read) return std::nullopt;
  contents.resize(got);
  return contents;
}

std::optional<Win32ChannelAddress> ReadDoor32(const std::string& path, std::string& reason) {
  const std::optional<Door32Line> line = ReadDoor32Line(path, ReadHead, CurrentDirectory(), reason);
  if (!line) return std::nullopt;
  Win32ChannelAddress address;
  address.door32 = true;
  address.name = path;
  address.handle = line->handle;
  switch (line->kind) {
    case Door32LineKind::Local:
      address.kind = Win32ChannelKind::Local;
      break;
    case Door32LineKind::Serial:
      address.kind = Win32ChannelKind::ComHandle;
      break;
    case Door32LineKind::Telnet:
      address.kind = Win32ChannelKind::Telnet;
      break;
  }
  if (address.kind != Win32ChannelKind::Local && address.handle > UINTPTR_MAX) {
    reason = path + " line 2: " + std::to_string(address.handle) + " is not a handle";
    return std::nullopt;
  }
  return address;
}

// FIONBIO's value does not fit ioctlsocket's long: the conversion is the header's own.
constexpr unsigned long kNonBlockingRequest = FIONBIO;

// The send buffer of the call: about one frame beyond what the line has carried.
constexpr int kCallSendBuffer = 1024;

// SIO_TCP_INFO's version 0 answer, as Windows 10 1703 gives it: mstcpip.h declares both
// only for programs that need that Windows, and this one asks where it can.
constexpr DWORD kTcpInfoRequest = _WSAIORW(IOC_VENDOR, 39);
struct TcpInfoV0 {
  int state;
  ULONG mss;
  ULONG64 connection_time_ms;
  BOOLEAN timestamps_enabled;
  ULONG rtt_us;
  ULONG min_rtt_us;
  ULONG bytes_in_flight;
  ULONG cwnd;
  ULONG send_window;
  ULONG receive_window;
  ULONG receive_buffer;
  ULONG64 bytes_out;
  ULONG64 bytes_in;
  ULONG bytes_reordered;
  ULONG bytes_retransmitted;
  ULONG fast_retransmits;
  ULONG duplicate_acks_in;
  ULONG timeout_episodes;
  UCHAR syn_retransmits;
};

// A COM port's reads take what is there; its writes give up after 20 ms.
// (SetCommTimeouts takes its argument as not const.)
COMMTIMEOUTS kImmediate{MAXDWORD, 0, 0, 0, 20};
// A read that waits for the first byte, however long it takes.
COMMTIMEOUTS kFirstByte{MAXDWORD, MAXDWORD, MAXDWORD - 1, 0, 20};
// Input, a change of DCD, a line error, and the end of sending (which comes only while
// something was sent).
constexpr DWORD kWatchedEvents = EV_RXCHAR | EV_RLSD | EV_ERR | EV_TXEMPTY;

// A handle the BBS opened for overlapped I/O, which the port's events can be waited on
// with; a synchronous one would hold every read and write behind a pending wait.
bool OpenedForOverlappedIo(HANDLE handle) {
  IO_STATUS_BLOCK status{};
  ULONG mode = 0;
  return NtQueryInformationFile(handle, &status, &mode, sizeof mode, FileModeInformation) >= 0 &&
         (mode & (FILE_SYNCHRONOUS_IO_ALERT | FILE_SYNCHRONOUS_IO_NONALERT)) == 0;
}

bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS; }

}  // namespace

std::optional<Win32ChannelAddress> ParseWin32ChannelAddress(const std::optional<std::string>& value,
                                                            uint16_t port, std::string& reason) {
  Win32ChannelAddress address;
  if (!value) {
    address.name = "\\\\.\\COM" + std::to_string(port + 1);
    return address;
  }
  const std::string_view text = *value;
  for (const auto& [prefix, kind] : {std::pair{std::string_view("telnet:"), Win32ChannelKind::Telnet},
                                     std::pair{std::string_view("fd:"), Win32ChannelKind::Socket}}) {
    if (!text.starts_with(prefix)) continue;
    const std::optional<uint64_t> handle = HandleNumber(text.substr(prefix.size()));
    if (!handle) {
      reason = kForms;
      return std::nullopt;
    }
    address.kind = kind;
    address.handle = *handle;
    return address;
  }
  if (text.starts_with("door32:") && text.size() > 7) return ReadDoor32(std::string(text.substr(7)), reason);
  if (std::optional<std::string> device = ComDevice(text)) {
    address.name = *device;
    return address;
  }
  reason = kForms;
  return std::nullopt;
}

std::unique_ptr<Win32Channel> Win32Channel::Open(const Win32ChannelAddress& address, std::string& reason) {
  std::unique_ptr<Win32Channel> channel(new Win32Channel());
  switch (address.kind) {
    case Win32ChannelKind::Socket:
    case Win32ChannelKind::Telnet:
      if (!channel->AdoptSocket(static_cast<SOCKET>(address.handle), reason)) return nullptr;
      return channel;
    case Win32ChannelKind::ComName:
    case Win32ChannelKind::ComHandle:
      if (!channel->OpenCom(address, reason)) return nullptr;
      return channel;
    case Win32ChannelKind::Local:
      break;
  }
  reason = "no line: a local call";
  return nullptr;
}

bool Win32Channel::AdoptSocket(SOCKET given, std::string& reason) {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    reason = "Windows sockets cannot be started";
    return false;
  }
  winsock_started_ = true;
  given_ = given;
  // Inherited sockets refuse send and the like until adopted by a duplicate of our own
  // (under wine at least); recv and select work on either.
  WSAPROTOCOL_INFOW info{};
  if (WSADuplicateSocketW(given, GetCurrentProcessId(), &info) == 0) {
    own_ = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
  }
  u_long waiting = 0;
  if (own_ == INVALID_SOCKET && ioctlsocket(given, FIONREAD, &waiting) != 0) {
    reason = "handle " + std::to_string(static_cast<uint64_t>(given)) +
             " is not a socket: " + SystemErrorText(static_cast<DWORD>(WSAGetLastError()));
    return false;
  }
  if (own_ != INVALID_SOCKET) {
    sockaddr_storage peer{};
    int length = sizeof peer;
    if (getpeername(own_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
      reason = "socket " + std::to_string(static_cast<uint64_t>(given)) +
               " is not connected: " + SystemErrorText(static_cast<DWORD>(WSAGetLastError()));
      return false;
    }
    // Non-blocking, as a BBS hands its socket (the mode is the socket's, shared with
    // the BBS's handle).
    u_long non_blocking = 1;
    ioctlsocket(own_, static_cast<long>(kNonBlockingRequest), &non_blocking);
    // Winsock tells nothing of what a socket has not sent, so the line's pace is the
    // room in a small send buffer for the call: a frame waits while the last one fills
    // it. The BBS's own size comes back before the door leaves.
    int size = 0;
    int size_length = sizeof size;
    if (getsockopt(own_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&size), &size_length) == 0 &&
        setsockopt(own_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&kCallSendBuffer),
                   sizeof kCallSendBuffer) == 0) {
      saved_send_buffer_ = size;
    }
  }
  watch_ = std::make_unique<SocketWatch>();
  if (!watch_->Start(own_ != INVALID_SOCKET ? own_ : given_)) {
    reason = "the socket cannot be watched: " + SystemErrorText(static_cast<DWORD>(WSAGetLastError()));
    return false;
  }
  return true;
}

bool Win32Channel::OpenCom(const Win32ChannelAddress& address, std::string& reason) {
  if (address.kind == Win32ChannelKind::ComHandle) {
    com_ = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(address.handle));
    if (GetFileType(com_) != FILE_TYPE_CHAR) {
      reason = "handle " + std::to_string(address.handle) + " is not a COM port";
      com_ = INVALID_HANDLE_VALUE;
      return false;
    }
    overlapped_ = OpenedForOverlappedIo(com_);
  } else {
    com_ = CreateFileW(Cp437ToWide(address.name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (com_ == INVALID_HANDLE_VALUE) {
      reason = address.name + ": " + SystemErrorText(GetLastError());
      return false;
    }
    com_owned_ = true;
    overlapped_ = true;
  }
  // A port without modem lines (wine's on a pty) answers nothing here: its carrier is
  // present until the line fails, as for a pty on Linux.
  DWORD modem = 0;
  modem_lines_ = GetCommModemStatus(com_, &modem) != 0;
  // Reads return at once with what is there; a write gives up after a short while with
  // what it sent, so neither blocks the door.
  if (GetCommTimeouts(com_, &saved_timeouts_) && GetCommState(com_, &saved_dcb_) &&
      GetCommMask(com_, &saved_mask_)) {
    com_settings_saved_ = true;
  }
  SetCommTimeouts(com_, &kImmediate);
  if (overlapped_) {
    SetCommMask(com_, kWatchedEvents);
    for (HANDLE* event : {&event_wait_.hEvent, &first_read_.hEvent, &ready_, &io_event_}) {
      *event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (*event == nullptr) {
        reason = SystemErrorText(GetLastError());
        return false;
      }
    }
  }
  return true;
}

Win32Channel::~Win32Channel() {
  Restore();
  EndComWaits();
  watch_.reset();
  // Our duplicate only: the BBS's socket stays open, and nothing is ever shut down.
  if (own_ != INVALID_SOCKET) closesocket(own_);
  if (com_owned_) CloseHandle(com_);
  for (HANDLE event : {event_wait_.hEvent, first_read_.hEvent, ready_, io_event_})
    if (event != nullptr) CloseHandle(event);
  if (winsock_started_) WSACleanup();
}

void Win32Channel::EndComWaits() noexcept {
  // The waits' buffers are this object's: nothing may still write into them after it.
  const auto end = [this](OVERLAPPED& wait, bool& pending) {
    if (!pending) return;
    if (WaitForSingleObject(wait.hEvent, 0) != WAIT_OBJECT_0) {
      CancelIoEx(com_, &wait);
      WaitForSingleObject(wait.hEvent, 1000);
    }
    pending = false;
  };
  // A new mask ends the port's wait (wine cancels it no other way).
  if (event_pending_ && WaitForSingleObject(event_wait_.hEvent, 0) != WAIT_OBJECT_0) {
    SetCommMask(com_, kWatchedEvents);
    WaitForSingleObject(event_wait_.hEvent, 1000);
  }
  end(event_wait_, event_pending_);
  end(first_read_, first_pending_);
}

size_t Win32Channel::Read(uint8_t* buffer, size_t capacity, bool& hung_up) {
  hung_up = false;
  const int chunk = static_cast<int>(std::min<size_t>(capacity, INT_MAX));
  if (overlapped_) {
    CollectCom();
    const ChannelEvents status = ComStatus();
    size_t count = 0;
    if (first_held_ && capacity > 0) {
      buffer[count++] = first_byte_;
      first_held_ = false;
    }
    if (status.hung_up) {
      hung_up = count == 0;
      return count;
    }
    // While the first-byte read waits, nothing has come: its byte would have ended it.
    if (first_pending_) return count;
    DWORD errors = 0;
    COMSTAT queues{};
    if (!ClearCommError(com_, &errors, &queues)) {
      hung_up = count == 0;
      return count;
    }
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(queues.cbInQue, static_cast<size_t>(chunk) - count));
    if (wanted == 0) return count;
    OVERLAPPED read{};
    read.hEvent = io_event_;
    ResetEvent(io_event_);
    DWORD got = 0;
    if (!ReadFile(com_, buffer + count, wanted, &got, &read) &&
        (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(com_, &read, &got, TRUE))) {
      // A line error on a port set to abort on errors stops its reads until the error
      // is cleared: noise on the line, not a hang-up.
      if (GetLastError() == ERROR_OPERATION_ABORTED && ClearCommError(com_, &errors, nullptr)) return count;
      hung_up = count == 0;
      return count;
    }
    return count + got;
  }
  if (com_ != INVALID_HANDLE_VALUE) {
    DWORD got = 0;
    if (!ReadFile(com_, buffer, static_cast<DWORD>(chunk), &got, nullptr)) {
      // A line error on a port set to abort on errors stops its reads until the error
      // is cleared: noise on the line, not a hang-up.
      DWORD errors = 0;
      if (GetLastError() == ERROR_OPERATION_ABORTED && ClearCommError(com_, &errors, nullptr)) {
        return got;
      }
      hung_up = true;
    }
    return got;
  }
  const SOCKET socket = own_ != INVALID_SOCKET ? own_ : given_;
  if (own_ == INVALID_SOCKET) {
    // The BBS's socket may block: read only what select says is there.
    if (!Wait(true, false, 0).readable) return 0;
  }
  const int got = recv(socket, reinterpret_cast<char*>(buffer), chunk, 0);
  if (got > 0) return static_cast<size_t>(got);
  if (got == 0 || !WouldBlock(WSAGetLastError())) hung_up = true;
  return 0;
}

size_t Win32Channel::Write(const uint8_t* data, size_t length, bool& hung_up) {
  hung_up = false;
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, INT_MAX));
  if (overlapped_) {
    OVERLAPPED write{};
    write.hEvent = io_event_;
    ResetEvent(io_event_);
    DWORD written = 0;
    if (!WriteFile(com_, data, chunk, &written, &write) &&
        (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(com_, &write, &written, TRUE)) &&
        GetLastError() != ERROR_TIMEOUT) {
      hung_up = true;
    }
    return written;
  }
  if (com_ != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!WriteFile(com_, data, chunk, &written, nullptr) && GetLastError() != ERROR_TIMEOUT) hung_up = true;
    return written;
  }
  if (own_ != INVALID_SOCKET) {
    const int sent = send(own_, reinterpret_cast<const char*>(data), static_cast<int>(chunk), 0);
    if (sent >= 0) return static_cast<size_t>(sent);
    if (!WouldBlock(WSAGetLastError())) hung_up = true;
    return 0;
  }
  // No duplicate: the socket's handle takes writes as a file does.
  if (!Wait(false, true, 0).writable) return 0;
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(given_), data, chunk, &written, nullptr)) {
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING && !WouldBlock(static_cast<int>(error))) hung_up = true;
  }
  return written;
}

ChannelEvents Win32Channel::Wait(bool want_read, bool want_write, int timeout_ms) {
  ChannelEvents events;
  if (com_ != INVALID_HANDLE_VALUE) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeout_ms, 0));
    while (true) {
      CollectCom();
      events = ComStatus();
      const ULONGLONG now = GetTickCount64();
      if ((want_read && events.readable) || events.hung_up || (want_write && events.writable) || now >= deadline) {
        return events;
      }
      const HANDLE armed = overlapped_ ? ArmCom(want_read, want_write) : nullptr;
      if (armed != nullptr) {
        WaitForSingleObject(armed, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1)));
      } else {
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(10, deadline - now)));
      }
    }
  }
  const SOCKET socket = own_ != INVALID_SOCKET ? own_ : given_;
  // No exception set: Winsock reports a telnet client's urgent byte there, which is no
  // hang-up; a peer's close shows as readable with nothing to read, a reset as an error
  // of recv or send.
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  if (want_read) FD_SET(socket, &readable);
  if (want_write) FD_SET(socket, &writable);
  if (!want_read && !want_write) {
    Sleep(static_cast<DWORD>(std::max(timeout_ms, 0)));
    return events;
  }
  timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int ready = select(0, want_read ? &readable : nullptr, want_write ? &writable : nullptr,
                           nullptr, &timeout);
  if (ready == SOCKET_ERROR) {
    events.hung_up = true;
    return events;
  }
  events.readable = want_read && FD_ISSET(socket, &readable) != 0;
  events.writable = want_write && FD_ISSET(socket, &writable) != 0;
  if (events.readable) {
    // Readable with nothing to read is the peer's close.
    char byte = 0;
    const int peeked = recv(socket, &byte, 1, MSG_PEEK);
    if (peeked == 0 || (peeked < 0 && !WouldBlock(WSAGetLastError()))) events.hung_up = true;
  }
  return events;
}

HANDLE Win32Channel::BeginWait(bool want_read, bool want_write) const {
  if (watch_) return watch_->Begin(want_read, want_write);
  if (!overlapped_) return nullptr;
  CollectCom();
  const ChannelEvents events = ComStatus();
  if ((want_read && events.readable) || (want_write && events.writable) || events.hung_up) {
    SetEvent(ready_);
    return ready_;
  }
  return ArmCom(want_read, want_write);
}

void Win32Channel::EndWait() const {
  if (watch_) watch_->End();
  if (!overlapped_) return;
  ResetEvent(ready_);
  CollectCom();
}

ChannelEvents Win32Channel::ComStatus() const {
  ChannelEvents events;
  DWORD errors = 0;
  COMSTAT queues{};
  if (!ClearCommError(com_, &errors, &queues) || first_failed_) {
    events.hung_up = true;
    return events;
  }
  events.readable = queues.cbInQue > 0 || first_held_;
  events.writable = queues.cbOutQue == 0;
  const std::optional<bool> carrier = CarrierDetect();
  if (carrier && !*carrier) events.hung_up = true;
  return events;
}

HANDLE Win32Channel::ArmCom(bool want_read, bool want_write) const {
  if (!events_refused_ && !event_pending_) {
    ResetEvent(event_wait_.hEvent);
    event_mask_ = 0;
    if (WaitCommEvent(com_, &event_mask_, &event_wait_)) {
      SetEvent(event_wait_.hEvent);  // it came at once
      event_pending_ = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
      event_pending_ = true;
    } else {
      events_refused_ = true;
    }
  }
  if (!events_refused_) return event_wait_.hEvent;
  // Without the port's events only input and a failed line wake a wait: the end of
  // sending is looked for.
  if (want_write || !want_read) return nullptr;
  if (!first_pending_ && !first_held_ && !first_failed_) {
    SetCommTimeouts(com_, &kFirstByte);
    ResetEvent(first_read_.hEvent);
    if (ReadFile(com_, &first_byte_, 1, nullptr, &first_read_)) {
      SetEvent(first_read_.hEvent);
      first_pending_ = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
      first_pending_ = true;
    } else {
      first_failed_ = true;
    }
    SetCommTimeouts(com_, &kImmediate);
  }
  return first_read_.hEvent;
}

void Win32Channel::CollectCom() const {
  DWORD count = 0;
  if (event_pending_ && WaitForSingleObject(event_wait_.hEvent, 0) == WAIT_OBJECT_0) {
    GetOverlappedResult(com_, &event_wait_, &count, FALSE);
    event_pending_ = false;
  }
  if (first_pending_ && WaitForSingleObject(first_read_.hEvent, 0) == WAIT_OBJECT_0) {
    first_pending_ = false;
    if (GetOverlappedResult(com_, &first_read_, &count, FALSE)) {
      first_held_ = count == 1;
    } else if (GetLastError() != ERROR_OPERATION_ABORTED) {
      first_failed_ = true;
    }
  }
}

size_t Win32Channel::UnsentBytes() const {
  if (com_ == INVALID_HANDLE_VALUE) {
    // The bytes sent and not yet acknowledged, where Windows tells them: with the call's
    // small send buffer, about what the line has not carried.
    if (own_ == INVALID_SOCKET || !asks_tcp_info_) return 0;
    DWORD version = 0;
    TcpInfoV0 info{};
    DWORD returned = 0;
    if (WSAIoctl(own_, kTcpInfoRequest, &version, sizeof version, &info, sizeof info, &returned, nullptr,
                 nullptr) == 0 &&
        returned >= offsetof(TcpInfoV0, cwnd)) {
      return info.bytes_in_flight;
    }
    asks_tcp_info_ = false;
    return 0;
  }
  DWORD errors = 0;
  COMSTAT status{};
  return ClearCommError(com_, &errors, &status) ? status.cbOutQue : 0;
}

std::optional<bool> Win32Channel::CarrierDetect() const {
  if (com_ == INVALID_HANDLE_VALUE || !modem_lines_) return std::nullopt;
  DWORD modem = 0;
  if (!GetCommModemStatus(com_, &modem)) return std::nullopt;
  return (modem & MS_RLSD_ON) != 0;
}

void Win32Channel::SetLineParameters(uint8_t line_byte) {
  // A port the BBS handed over keeps the settings the BBS gave it.
  if (!com_owned_) return;
  static constexpr std::array<DWORD, 8> kSpeeds{19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
  DCB settings{};
  settings.DCBlength = sizeof settings;
  if (!GetCommState(com_, &settings)) return;
  settings.BaudRate = kSpeeds[line_byte >> 5];
  settings.ByteSize = static_cast<BYTE>(5 + (line_byte & 0x03));
  settings.StopBits = (line_byte & 0x04) != 0 ? TWOSTOPBITS : ONESTOPBIT;
  switch ((line_byte >> 3) & 0x03) {
    case 1: settings.Parity = ODDPARITY; break;
    case 3: settings.Parity = EVENPARITY; break;
    default: settings.Parity = NOPARITY; break;
  }
  settings.fBinary = TRUE;
  settings.fParity = settings.Parity != NOPARITY;
  SetCommState(com_, &settings);
}

void Win32Channel::Restore() noexcept {
  if (saved_send_buffer_ >= 0) {
    setsockopt(own_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&saved_send_buffer_),
               sizeof saved_send_buffer_);
    saved_send_buffer_ = -1;
  }
  if (com_ == INVALID_HANDLE_VALUE || !com_settings_saved_) return;
  SetCommTimeouts(com_, &saved_timeouts_);
  SetCommState(com_, &saved_dcb_);
  SetCommMask(com_, saved_mask_);
  com_settings_saved_ = false;
}

}  // namespace vanto

namespace vanto {

std::string HostPortName(uint16_t port, const std::optional<std::string>& value) {
  const std::string variable = "VANTO_PORT" + std::to_string(port);
  return value ? variable + "=" + *value : variable + " is not set, so the port is COM" + std::to_string(port + 1);
}

OpenedChannel OpenHostChannel(uint16_t port, const std::optional<std::string>& value) {
  OpenedChannel opened;
  const std::string named = HostPortName(port, value);
  std::string reason;
  const std::optional<Win32ChannelAddress> address = ParseWin32ChannelAddress(value, port, reason);
  if (!address) {
    opened.failure = named + ": " + reason;
    return opened;
  }
  if (address->kind == Win32ChannelKind::Local) {
    opened.local = true;
    return opened;
  }
  std::unique_ptr<Win32Channel> link = Win32Channel::Open(*address, reason);
  if (!link) {
    if (address->door32) reason = address->name + " line 2: " + reason;
    opened.failure = named + ": " + reason;
    return opened;
  }
  opened.telnet = address->kind == Win32ChannelKind::Telnet;
  // Winsock tells nothing of a socket's unsent bytes (wine keeps even the send buffer's
  // size to itself): a telnet caller's answers to timing marks tell what it has read.
  opened.timing_marks = opened.telnet;
  opened.link = std::move(link);
  return opened;
}

}  // namespace vanto

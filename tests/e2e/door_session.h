// Runs the real door as a sysop would see it: in a pseudo-terminal (the sysop's
// terminal, emulated by libvterm) with the caller on the other end of a socket or a
// second pty (the caller's BBS terminal, emulated by libvterm as well). Everything the
// two sides receive is read without blocking; waits poll against deadlines, and a door
// still running when the session ends is killed.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/telnet_peer.h"
#include "e2e/virtual_terminal.h"
#include "support/ra_writer.h"

namespace vanto::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr milliseconds kDefaultTimeout{10000};

// How the caller reaches the door: the value of VANTO_PORT<n>.
enum class CallerLink {
  Socket,  // fd:<k>, one end of a socketpair
  Telnet,  // telnet:<k>, the same socket; the bytes on it are the telnet protocol
  Stdio,   // stdio: the socket is the door's standard input and output (headless)
  Pty,     // the path of a pty's slave; the caller's terminal is its master
  // stdio, as a BBS on Linux starts a door: the caller's pty slave is the door's
  // standard input and output and its controlling terminal (headless)
  StdioPty,
  Tcp,     // fd:<k>, the accepted end of a loopback TCP connection
  None,    // no caller: MODEM.RA's port byte stays 0, a local session
};

enum class Side { Caller, Sysop };

struct SessionOptions {
  CallerLink link = CallerLink::Socket;
  int caller_fd = 3;                        // k of fd:<k> and telnet:<k>
  std::vector<std::string> arguments{"1"};  // the door's command line after argv[0]
  int rows = 25;                            // the sysop's terminal
  int cols = 80;
  std::string term = "xterm-256color";
  bool caller_utf8 = false;         // VANTO_CHARSET<n>=utf8, the caller decodes UTF-8
  bool caller_vt = false;           // a CP437 caller on a VT terminal (ByteEncoding::VtCp437)
  bool stderr_on_terminal = false;  // standard error on the sysop's pty, not a pipe
  bool headless = false;            // standard input and output /dev/null: no terminal at all
  bool write_installation = true;   // write the BBS before the door starts
  bool caller_gone = false;         // the caller's end is closed before the door starts
  // A caller that reads slowly: at most this many bytes every caller_read_every, through
  // socket buffers of 4 KiB (Socket links) or a receive buffer of caller_receive_buffer
  // (Tcp links, 0: the host's own); 0 reads everything at once.
  size_t caller_read_bytes = 0;
  milliseconds caller_read_every{2};
  int caller_receive_buffer = 0;
  std::map<std::string, std::string> environment;  // added to the defaults, or replacing them
  std::filesystem::path program;                   // empty: the built door, linked into HomeDir
  std::filesystem::path directory;                 // empty: the node directory
};

class DoorSession {
 public:
  // Sets MODEM.RA's port byte (1 unless the link is None or the test chose one), writes
  // the installation and starts the door.
  DoorSession(testing::RaInstallation& bbs, SessionOptions options = {});
  ~DoorSession();
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  VirtualTerminal& Caller() { return caller_screen_; }
  VirtualTerminal& Sysop() { return sysop_screen_; }
  VirtualTerminal& Screen(Side side) {
    return side == Side::Caller ? caller_screen_ : sysop_screen_;
  }

  // Reads whatever has arrived, waiting at most timeout for the first of it.
  void Pump(milliseconds timeout = milliseconds{0});
  // Pumps until the predicate holds (true) or the deadline passes or the door has ended
  // and every byte it sent is read without the predicate holding (false).
  bool WaitUntil(const std::function<bool()>& predicate, milliseconds timeout = kDefaultTimeout);
  bool WaitFor(Side side, std::string_view utf8, milliseconds timeout = kDefaultTimeout);
  // Waits until the caller's line has carried bytes (exact bytes, CP437 as sent).
  bool WaitForBytes(std::string_view bytes, milliseconds timeout = kDefaultTimeout);
  // Waits until the caller's line has carried at least count bytes.
  bool WaitForByteCount(size_t count, milliseconds timeout = kDefaultTimeout);

  // Every byte the caller's line carried from the door, in order.
  const std::string& RawBytesReceived() const { return caller_bytes_; }
  // The caller's data: on a telnet link without the protocol's commands, else the same
  // bytes; the caller's screen is fed these.
  const std::string& CallerData() const { return caller_data_; }
  // The telnet commands the door sent (bytes after each IAC).
  const std::string& TelnetCommands() const { return telnet_.Commands(); }
  // Every byte the door wrote to the sysop's terminal.
  const std::string& SysopBytes() const { return sysop_bytes_; }
  // Standard error, when it is a pipe (the default).
  const std::string& Stderr() const { return stderr_bytes_; }

  void SendCaller(std::string_view bytes);
  void SendSysop(std::string_view bytes);
  // The caller hangs up: the socket is closed, or the caller's pty master.
  void Hangup();
  // The caller's line is reset: on TCP a close with SO_LINGER 0 sends RST; on a
  // socketpair what the door sent is left unread, which makes the close a reset too.
  void Reset();
  // The sysop's terminal goes away: its master and the harness's slave are closed.
  void CloseSysopTerminal();
  // The sysop's terminal window changes size (the door gets SIGWINCH).
  void ResizeSysopTerminal(int rows, int cols);
  void Signal(int signal_number);

  // The exit status (or 128 + signal), once the door has ended within the timeout.
  std::optional<int> WaitExit(milliseconds timeout = kDefaultTimeout);
  bool Running() const { return !status_.has_value(); }
  // When the harness saw the door end.
  Clock::time_point ExitTime() const { return exit_time_; }
  pid_t Pid() const { return pid_; }

  // The sysop's pty, slave side, as the harness holds it open: its modes can be read
  // before the door starts and after it has ended.
  int SysopSlave() const { return sysop_slave_; }
  // The caller's pty slave (Pty and StdioPty links) as the harness, the BBS, holds it;
  // -1 after Hangup.
  int CallerPtySlave() const { return caller_pty_slave_; }
  // Its modes and file status flags before the door started.
  const termios& InitialCallerModes() const { return initial_caller_modes_; }
  int InitialCallerFlags() const { return initial_caller_flags_; }
  const termios& InitialSysopModes() const { return initial_modes_; }

  // Both screens, standard error and the status, for failure messages.
  std::string Dump() const;

 private:
  void Start(testing::RaInstallation& bbs);
  // At most limit bytes when limit is not 0.
  void ReadAvailable(int& fd, std::string& into, VirtualTerminal* screen, TelnetReader* telnet,
                     size_t limit = 0);
  void Reap(bool block);
  void WriteAll(int fd, std::string_view bytes);

  SessionOptions options_;
  VirtualTerminal caller_screen_;
  VirtualTerminal sysop_screen_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  Clock::time_point exit_time_{};
  int sysop_master_ = -1;
  int sysop_slave_ = -1;
  int caller_end_ = -1;        // the harness's end of the caller's line
  int caller_pty_slave_ = -1;  // held open so the caller's pty stays up until the door opens it
  int stderr_pipe_ = -1;
  termios initial_modes_{};
  termios initial_caller_modes_{};
  int initial_caller_flags_ = -1;
  TelnetReader telnet_;
  Clock::time_point last_caller_read_{};
  std::string caller_bytes_;
  std::string caller_data_;
  std::string sysop_bytes_;
  std::string stderr_bytes_;
};

// The door writes its messages to standard error as UTF-8 (0xFE is ■).
std::string Utf8Line(std::string_view cp437_text);

}  // namespace vanto::e2e

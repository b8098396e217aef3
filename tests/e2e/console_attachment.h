// A sysop's terminal on a headless door's console socket, emulated by libvterm: the
// test's own connection to the socket, or the vanto-console client running in a pty
// of its own. Both are read without blocking; PumpUntil waits on them together with
// the door, also after the door has ended.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "e2e/door_session.h"
#include "e2e/virtual_terminal.h"

namespace vanto::e2e {

// Pumps the door and calls predicate (which pumps the attachments it looks at) until
// it holds or the timeout passes.
bool PumpUntil(DoorSession& door, const std::function<bool()>& predicate,
               milliseconds timeout = kDefaultTimeout);

// Waits until the door has made its console socket.
bool WaitForSocket(DoorSession& door, const std::filesystem::path& socket);

class ConsoleAttachment {
 public:
  ConsoleAttachment();
  ~ConsoleAttachment();
  ConsoleAttachment(const ConsoleAttachment&) = delete;
  ConsoleAttachment& operator=(const ConsoleAttachment&) = delete;

  // False when nothing listens at the socket.
  bool Connect(const std::filesystem::path& socket);
  // Reads what has arrived; true when anything did.
  bool Pump();
  // The door closed the connection (and everything before was read).
  bool Closed() const { return closed_; }
  void Send(std::string_view bytes);
  // The sysop leaves: the connection is closed from this side.
  void Detach();
  VirtualTerminal& Screen() { return screen_; }
  const std::string& Bytes() const { return bytes_; }

 private:
  int fd_ = -1;
  bool closed_ = false;
  VirtualTerminal screen_;
  std::string bytes_;
};

// vanto-console <socket> in a pty that stands for the sysop's terminal.
class ConsoleClientProcess {
 public:
  // In a terminal of rows by columns.
  explicit ConsoleClientProcess(const std::filesystem::path& socket, int rows = 25,
                                int columns = 80);
  ~ConsoleClientProcess();  // kills the client if it still runs
  ConsoleClientProcess(const ConsoleClientProcess&) = delete;
  ConsoleClientProcess& operator=(const ConsoleClientProcess&) = delete;

  void Pump();
  void Type(std::string_view keys);
  void Signal(int signal_number);
  bool Running();
  // The exit status (or 128 + signal) once it has ended.
  std::optional<int> Status() const { return status_; }
  VirtualTerminal& Screen() { return screen_; }
  // Everything the client wrote to its terminal, standard error included.
  const std::string& Bytes() const { return bytes_; }
  // The pty's modes before the client started and now.
  const termios& InitialModes() const { return initial_modes_; }
  termios CurrentModes() const;

 private:
  void Reap();

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  std::optional<int> status_;
  termios initial_modes_{};
  VirtualTerminal screen_;
  std::string bytes_;
};

// The terminal modes a program may change, compared field by field.
bool SameTerminalModes(const termios& a, const termios& b);

}  // namespace vanto::e2e

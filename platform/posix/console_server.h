// The local console served on a Unix-domain socket, for a door whose console is
// headless: one terminal of the door's own user attaches there, sees the local screen
// drawn in ANSI and UTF-8, and types on the local keyboard. Nothing here blocks: the
// socket and the client are non-blocking, the door polls their descriptors, and a
// client that stops reading is dropped once its backlog grows too long.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console_drawing.h"
#include "platform/host_keyboard.h"

namespace vanto {

// A client whose unread drawing grows beyond this is dropped.
inline constexpr size_t kConsoleBacklogLimit = 256 * 1024;

// Keys read from the client but not yet taken by the door are held up to this many;
// beyond it the client's input waits in the socket.
inline constexpr size_t kConsoleKeyLimit = 4096;

// The line a second client gets before it is closed.
inline constexpr const char* kConsoleBusyLine = "vanto: another sysop is attached to this console\r\n";

class ConsoleServer {
 public:
  // Listens on path with mode 0600. Refuses to touch anything at the path but a stale
  // socket of this user (one that refuses connections), which it replaces. Nothing,
  // with the reason in error, when the socket cannot be made.
  static std::unique_ptr<ConsoleServer> Listen(const std::string& path, std::string& error);
  ~ConsoleServer();  // closes the client and removes the socket file, if it is still ours
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  const std::string& Path() const { return path_; }
  // The descriptors to wait on: the socket for a new client (unless listening is
  // paused), the client for its keys and, while drawing is held back, for room to
  // send it. Returns how many it filled.
  size_t PollDescriptors(std::array<pollfd, 2>& fds) const;
  // Accepts a client (or turns it away), reads its keys and sends what is held back.
  // True when a client attached just now and wants a picture.
  bool Service();
  // The console's picture at a flush point: all of it to a new client, else what changed.
  void Show(const ScreenModel& screen, bool cursor_visible);
  bool Attached() const { return client_ >= 0; }
  // Where a client turned away for being another user is named, for the door's
  // standard error.
  void SetRefusalNote(std::function<void(std::string_view)> note) { note_ = std::move(note); }

  bool KeyWaiting() const { return !decoder_.keys.empty(); }
  // The next key byte, 0 when none is waiting.
  uint8_t ReadKey();
  // Time until a held-back Esc becomes a key, when one is held back.
  bool EscapeDeadline(std::chrono::milliseconds& remaining) const;
  // Time until the socket is listened on again, after the host refused to hand over
  // a connection (no descriptors left): meanwhile it is not watched, so its
  // readiness cannot keep a wait from sleeping.
  bool ListenDeadline(std::chrono::milliseconds& remaining) const;

 private:
  ConsoleServer() = default;
  void Accept();
  void ReadKeys();
  void SendBacklog();
  void Drop();

  std::string path_;
  int listener_ = -1;
  dev_t device_ = 0;  // of the socket file made, so only that one is removed
  ino_t inode_ = 0;
  uid_t owner_ = 0;
  std::function<void(std::string_view)> note_;
  int client_ = -1;
  bool needs_full_frame_ = false;
  ConsoleFrame shown_;      // what the client's terminal shows
  std::string backlog_;     // drawing not yet taken by the client
  size_t backlog_sent_ = 0;  // of backlog_
  HostKeyboardDecoder decoder_;
  std::chrono::steady_clock::time_point last_byte_{};
  std::chrono::steady_clock::time_point listen_again_{};  // after a failed accept
};


}  // namespace vanto

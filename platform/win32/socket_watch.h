// Watching the caller's socket from the program's one wait without touching the
// socket: a thread of the door's own sits in select on it while the main thread waits
// on handles, and sets an event when the socket has what was asked for. No event is
// registered on the socket (WSAEventSelect would replace the BBS's own registration
// on the shared socket), so the BBS finds it as it left it.
#pragma once

#include <winsock2.h>
#include <windows.h>

namespace vanto {

class SocketWatch {
 public:
  SocketWatch() = default;
  ~SocketWatch();  // ends the thread
  SocketWatch(const SocketWatch&) = delete;
  SocketWatch& operator=(const SocketWatch&) = delete;

  // False when the thread or the socket that wakes it cannot be made.
  bool Start(SOCKET watched);
  // Starts a watch for input (and the peer's close or a reset) and, when asked, room
  // to write; answers the event that is set when either comes or the watch ends.
  HANDLE Begin(bool want_read, bool want_write);
  // Ends the watch begun last, whether or not its event was set; the thread is idle
  // after it.
  void End();

 private:
  static DWORD WINAPI Run(void* self);
  void Watch();

  SOCKET watched_ = INVALID_SOCKET;
  SOCKET wake_ = INVALID_SOCKET;  // a datagram socket connected to itself
  HANDLE thread_ = nullptr;
  HANDLE armed_ = nullptr;  // auto-reset: a watch begins
  HANDLE ready_ = nullptr;  // manual-reset: the watch is over
  volatile LONG want_read_ = 0;
  volatile LONG want_write_ = 0;
  volatile LONG stopping_ = 0;
  bool watching_ = false;
};

}  // namespace vanto

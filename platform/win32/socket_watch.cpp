#include "platform/win32/socket_watch.h"

namespace vanto {

bool SocketWatch::Start(SOCKET watched) {
  watched_ = watched;
  wake_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (wake_ == INVALID_SOCKET) return false;
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof self;
  if (bind(wake_, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
      getsockname(wake_, reinterpret_cast<sockaddr*>(&self), &length) != 0 ||
      connect(wake_, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
    return false;
  }
  armed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (armed_ == nullptr || ready_ == nullptr) return false;
  thread_ = CreateThread(nullptr, 64 * 1024, Run, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  return thread_ != nullptr;
}

SocketWatch::~SocketWatch() {
  if (thread_ != nullptr) {
    End();
    InterlockedExchange(&stopping_, 1);
    SetEvent(armed_);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
  }
  if (armed_ != nullptr) CloseHandle(armed_);
  if (ready_ != nullptr) CloseHandle(ready_);
  if (wake_ != INVALID_SOCKET) closesocket(wake_);
}

HANDLE SocketWatch::Begin(bool want_read, bool want_write) {
  End();
  InterlockedExchange(&want_read_, want_read ? 1 : 0);
  InterlockedExchange(&want_write_, want_write ? 1 : 0);
  ResetEvent(ready_);
  watching_ = true;
  SetEvent(armed_);
  return ready_;
}

void SocketWatch::End() {
  if (!watching_) return;
  watching_ = false;
  if (WaitForSingleObject(ready_, 0) == WAIT_OBJECT_0) return;
  // Still in select: a datagram to the wake socket ends it. One that comes after the
  // select ended for the line is read at the next watch, which then ends at once.
  const char byte = 0;
  send(wake_, &byte, 1, 0);
  WaitForSingleObject(ready_, INFINITE);
}

DWORD WINAPI SocketWatch::Run(void* self) {
  static_cast<SocketWatch*>(self)->Watch();
  return 0;
}

void SocketWatch::Watch() {
  for (;;) {
    WaitForSingleObject(armed_, INFINITE);
    if (InterlockedCompareExchange(&stopping_, 0, 0) != 0) return;
    // No exception set: Winsock reports a telnet client's urgent byte there, which is
    // no hang-up; a close shows as readable, a reset as an error.
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(wake_, &readable);
    if (InterlockedCompareExchange(&want_read_, 0, 0) != 0) FD_SET(watched_, &readable);
    if (InterlockedCompareExchange(&want_write_, 0, 0) != 0) FD_SET(watched_, &writable);
    if (select(0, &readable, &writable, nullptr, nullptr) != SOCKET_ERROR && FD_ISSET(wake_, &readable)) {
      char bytes[16];
      recv(wake_, bytes, sizeof bytes, 0);
    }
    SetEvent(ready_);
  }
}

}  // namespace vanto

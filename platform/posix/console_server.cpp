#include "platform/posix/console_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/host_user.h"

namespace vanto {
namespace {

using Clock = std::chrono::steady_clock;

// Reads per service, so a flooding client cannot keep the door here.
constexpr int kReadRounds = 4;
// How long the socket is left alone after the host could not hand over a connection.
constexpr std::chrono::milliseconds kListenPause{1000};

std::string SystemError(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// What is at the path already: nothing, a stale socket of ours (removed here), or
// something that must be left alone (false, with the reason).
bool ClearStaleSocket(const std::string& path, const sockaddr_un& address, std::string& error) {
  struct stat found {};
  if (lstat(path.c_str(), &found) != 0) {
    if (errno == ENOENT) return true;
    error = SystemError("cannot look at the path", errno);
    return false;
  }
  if (!S_ISSOCK(found.st_mode) || found.st_uid != geteuid()) {
    error = "something else is there";
    return false;
  }
  int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    error = SystemError("socket", errno);
    return false;
  }
  int answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int reason = errno;
  close(probe);
  if (answered == 0 || reason == EAGAIN || reason == EINPROGRESS) {
    error = "another program serves a console there";
    return false;
  }
  if (reason == ENOENT) return true;  // gone meanwhile
  if (reason != ECONNREFUSED) {
    error = SystemError("cannot try the socket", reason);
    return false;
  }
  // Nobody listens: a door that ended without cleaning up left it.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = SystemError("cannot remove the stale socket", errno);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<ConsoleServer> ConsoleServer::Listen(const std::string& path, std::string& error) {
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    error = "the path is empty or too long for a socket";
    return nullptr;
  }
  if (!ClearStaleSocket(path, address, error)) return nullptr;

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = SystemError("socket", errno);
    return nullptr;
  }
  // The file is made with the umask's mode: 0600 from the very start, so nobody else
  // can connect in the moment before the mode is set.
  const mode_t old_mask = umask(0177);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bind_error = errno;
  umask(old_mask);
  if (bound != 0) {
    close(fd);
    error = SystemError("bind", bind_error);
    return nullptr;
  }
  auto server = std::unique_ptr<ConsoleServer>(new ConsoleServer());
  server->path_ = path;
  server->listener_ = fd;
  server->owner_ = geteuid();
  struct stat made {};
  if (lstat(path.c_str(), &made) == 0) {
    server->device_ = made.st_dev;
    server->inode_ = made.st_ino;
  }
  if (chmod(path.c_str(), 0600) != 0 || listen(fd, 1) != 0) {
    error = SystemError("listen", errno);
    return nullptr;  // the destructor removes the file
  }
  return server;
}

ConsoleServer::~ConsoleServer() {
  Drop();
  if (listener_ >= 0) close(listener_);
  struct stat found {};
  if (lstat(path_.c_str(), &found) == 0 && found.st_dev == device_ && found.st_ino == inode_) {
    unlink(path_.c_str());
  }
}

size_t ConsoleServer::PollDescriptors(std::array<pollfd, 2>& fds) const {
  size_t count = 0;
  if (Clock::now() >= listen_again_) fds[count++] = {listener_, POLLIN, 0};
  if (client_ < 0) return count;
  short events = 0;
  if (decoder_.keys.size() < kConsoleKeyLimit) events |= POLLIN;
  if (backlog_sent_ < backlog_.size()) events |= POLLOUT;
  fds[count++] = {client_, events, 0};
  return count;
}

bool ConsoleServer::ListenDeadline(std::chrono::milliseconds& remaining) const {
  const Clock::time_point now = Clock::now();
  if (now >= listen_again_) return false;
  remaining = std::chrono::ceil<std::chrono::milliseconds>(listen_again_ - now);
  return true;
}

bool ConsoleServer::Service() {
  // Keys first: a client that has left is noticed before a new one is turned away.
  ReadKeys();
  SendBacklog();
  const bool had_client = Attached();
  Accept();
  return !had_client && Attached();
}

void ConsoleServer::Accept() {
  if (Clock::now() < listen_again_) return;
  for (;;) {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // The connection stays queued, so the socket stays readable: wait a while.
      if (errno != EAGAIN && errno != EWOULDBLOCK) listen_again_ = Clock::now() + kListenPause;
      return;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != owner_) {
      // Only the door's own user may watch and type; both sides are told why.
      const std::string who = length == sizeof peer ? "user " + UserName(peer.uid) : "a client";
      const std::string owner = UserName(owner_);
      const std::string line = "vanto: this console is user " + owner + "'s: only " + owner +
                               " may attach\r\n";
      [[maybe_unused]] ssize_t n = send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      close(fd);
      if (note_) {
        note_("vanto: turned away a console client on " + path_ + ": it runs as " + who +
              ", and only the door's user, " + owner + ", may attach");
      }
      continue;
    }
    if (client_ >= 0) {
      [[maybe_unused]] ssize_t n =
          send(fd, kConsoleBusyLine, std::strlen(kConsoleBusyLine), MSG_DONTWAIT | MSG_NOSIGNAL);
      close(fd);
      continue;
    }
    client_ = fd;
    needs_full_frame_ = true;
  }
}

void ConsoleServer::ReadKeys() {
  if (client_ < 0) return;
  for (int round = 0; round < kReadRounds && decoder_.keys.size() < kConsoleKeyLimit; ++round) {
    char buffer[512];
    ssize_t got = recv(client_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      HostKeyboardFeed(decoder_, std::string_view(buffer, static_cast<size_t>(got)));
      last_byte_ = Clock::now();
      if (static_cast<size_t>(got) < sizeof buffer) break;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The sysop detached (end of file) or the connection broke; what was typed
    // before still counts, a held-back Esc as the Esc key.
    HostKeyboardExpire(decoder_, kLoneEscapeDelay);
    Drop();
    return;
  }
  if (HostKeyboardPending(decoder_)) {
    auto waited = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - last_byte_);
    HostKeyboardExpire(decoder_, waited);
  }
}

void ConsoleServer::SendBacklog() {
  while (client_ >= 0 && backlog_sent_ < backlog_.size()) {
    ssize_t sent = send(client_, backlog_.data() + backlog_sent_, backlog_.size() - backlog_sent_,
                        MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      backlog_sent_ += static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    Drop();
    return;
  }
  backlog_.clear();
  backlog_sent_ = 0;
}

void ConsoleServer::Show(const ScreenModel& screen, bool cursor_visible) {
  if (client_ < 0) return;
  if (!needs_full_frame_ && screen == shown_.screen && cursor_visible == shown_.cursor_visible) return;
  ConsoleFrame next{screen, cursor_visible};
  std::string bytes = needs_full_frame_ ? DrawFullFrame(next) : DrawFrameChanges(shown_, next);
  needs_full_frame_ = false;
  shown_ = next;
  if (backlog_.size() - backlog_sent_ + bytes.size() > kConsoleBacklogLimit) {
    Drop();  // it stopped reading: the door never waits for it
    return;
  }
  backlog_.erase(0, backlog_sent_);
  backlog_sent_ = 0;
  backlog_ += bytes;
  SendBacklog();
}

uint8_t ConsoleServer::ReadKey() {
  if (decoder_.keys.empty()) return 0;
  uint8_t key = decoder_.keys.front();
  decoder_.keys.pop_front();
  return key;
}

bool ConsoleServer::EscapeDeadline(std::chrono::milliseconds& remaining) const {
  if (client_ < 0 || !HostKeyboardPending(decoder_)) return false;
  auto waited = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - last_byte_);
  remaining = waited >= kLoneEscapeDelay ? std::chrono::milliseconds{0} : kLoneEscapeDelay - waited;
  return true;
}

void ConsoleServer::Drop() {
  if (client_ >= 0) close(client_);
  client_ = -1;
  backlog_.clear();
  backlog_sent_ = 0;
  decoder_.sequence.clear();
  decoder_.utf8 = {};
}

}  // namespace vanto

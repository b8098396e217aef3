/*
 * Gives the tests two ways to watch a running door's console: a direct connection to its Unix
 * socket, and the real client program run on a pseudo-terminal. Both collect output through one
 * non-blocking reader, which keeps the raw bytes and feeds the same bytes to an emulated screen.
 * Nothing arrives on its own: output moves only when Pump is called, so waits must keep pumping.
 */
#include "e2e/console_attachment.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vanto::e2e {
namespace {

constexpr milliseconds kSlice{5};

// Reads everything available from a non-blocking fd; false at end of file or error.
bool ReadInto(int fd, std::string& bytes, VirtualTerminal& screen, bool& any) {
  char buffer[4096];
  // Reads until the descriptor is drained. Only EAGAIN counts as still open; a read of 0 or
  // another error returns false, with any bytes read before it already kept.
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      std::string_view chunk(buffer, static_cast<size_t>(n));
      bytes.append(chunk);
      screen.Feed(chunk);
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

void WriteFully(int fd, std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + kDefaultTimeout;
  while (fd >= 0 && !bytes.empty() && Clock::now() < deadline) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the test
    // program. A pseudo-terminal is no socket, so send fails with ENOTSOCK and write takes over.
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    // A full buffer is retried after a short sleep until the deadline; other errors drop the rest
    // without a report.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    std::this_thread::sleep_for(kSlice);
  }
}

}  // namespace

bool PumpUntil(DoorSession& door, const std::function<bool()>& predicate, milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Pumping comes before the test, and the test before the deadline, so even a zero timeout
    // checks the predicate once on fresh output.
    door.Pump(kSlice);
    if (predicate()) return true;
    if (Clock::now() >= deadline) return false;
    if (!door.Running()) std::this_thread::sleep_for(kSlice);
  }
}

bool WaitForSocket(DoorSession& door, const std::filesystem::path& socket) {
  return door.WaitUntil([&] {
    // With an error code, a path that does not exist yet gives false instead of an exception.
    std::error_code ignored;
    return std::filesystem::is_socket(socket, ignored);
  });
}

ConsoleAttachment::ConsoleAttachment() : screen_(25, 80, ByteEncoding::Utf8) {}

ConsoleAttachment::~ConsoleAttachment() { Detach(); }

bool ConsoleAttachment::Connect(const std::filesystem::path& socket) {
  Detach();
  closed_ = false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket.string();
  // An equal length is refused too, which leaves room for the closing NUL that the zeroed address
  // supplies.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Detach();
    return false;
  }
  // Set only after connecting, so connect itself may block; without it, ReadInto would hang once
  // the data ran out.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool ConsoleAttachment::Pump() {
  bool any = false;
  if (fd_ >= 0 && !ReadInto(fd_, bytes_, screen_, any)) {
    // Marks an end seen while reading; a plain Detach by the test leaves the flag alone.
    closed_ = true;
    Detach();
  }
  return any;
}

void ConsoleAttachment::Send(std::string_view bytes) { WriteFully(fd_, bytes); }

void ConsoleAttachment::Detach() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

ConsoleClientProcess::ConsoleClientProcess(const std::filesystem::path& socket, int rows,
                                           int columns)
    : screen_(rows, columns, ByteEncoding::Utf8) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // The client gets the terminal only through the dup2 copies, which do not inherit this flag.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, so the client cannot have changed the modes yet.
  tcgetattr(slave_, &initial_modes_);
  const std::string program = std::string(VANTO_BINARY_DIR) + "/vanto-console";
  const std::string argument = socket.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  std::string term = "TERM=xterm-256color";
  std::vector<char*> envp{term.data(), nullptr};
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The child must lead a new session before TIOCSCTTY can make the slave its controlling
    // terminal.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    // Ignored signals stay ignored across execve, so they are reset for the client to start with
    // default handling.
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only if execve fails; _exit skips the exit handlers copied from the test program.
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

ConsoleClientProcess::~ConsoleClientProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    int ignored = 0;
    waitpid(pid_, &ignored, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void ConsoleClientProcess::Pump() {
  Reap();
  bool any = false;
  // The harness holds the slave open, so the master never reports an end here.
  ReadInto(master_, bytes_, screen_, any);
}

void ConsoleClientProcess::Type(std::string_view keys) { WriteFully(master_, keys); }

void ConsoleClientProcess::Signal(int signal_number) {
  // Running reaps first, so no signal goes to a process number that was already collected and may
  // be in use again.
  if (Running()) kill(pid_, signal_number);
}

bool ConsoleClientProcess::Running() {
  Reap();
  return !status_.has_value();
}

void ConsoleClientProcess::Reap() {
  if (status_ || pid_ <= 0) return;
  int wstatus = 0;
  if (waitpid(pid_, &wstatus, WNOHANG) != pid_) return;
  // Death by a signal is stored as 128 plus its number, so SIGTERM (15) gives 143. Once set, the
  // status stops further waitpid calls.
  status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

termios ConsoleClientProcess::CurrentModes() const {
  termios modes{};
  // Asks the harness's own slave descriptor, so the modes can still be read after the client has
  // ended.
  tcgetattr(slave_, &modes);
  return modes;
}

bool SameTerminalModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace vanto::e2e

/*
 * Starts a program in a child process between two emulated terminals and carries the bytes among
 * them. Start builds the sysop's pty, the caller's line and the standard error pipe, then forks;
 * from then on Pump is the one step that moves things along, reaping the child and feeding what
 * arrived through ReadAvailable to the buffers and screens. The waits are loops around Pump, and
 * WriteAll pumps as well when the door is not taking input. status_ is the shared sign of the
 * door's end: Reap sets it once, and Running, the waits and the destructor go by it.
 */
#include "e2e/door_session.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "e2e/cp437_glyphs.h"
#include "support/exec_arguments.h"
#include "support/process_runner.h"

extern char** environ;

namespace vanto::e2e {
namespace {

// How long one poll may sleep while the door runs, so that its end is noticed soon.
constexpr milliseconds kPollSlice{10};

// The old flags are read first and kept; setting O_NONBLOCK alone would drop the others.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The -1 left behind makes a second close harmless, and poll, ReadAvailable and WriteAll all pass
// over a negative descriptor.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A connected pair of TCP sockets on the loopback interface, both close-on-exec.
// receive_buffer (0: the host's own) is set before the connection, so that the window
// the caller offers is the small one.
void ConnectLoopback(int& caller, int& door, int receive_buffer) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so bind lets the kernel pick a free one and getsockname reads it back into
  // address for the connect below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no loopback listener");
  caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (caller >= 0 && receive_buffer > 0)
    setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  // One thread can connect before it accepts, because the kernel completes the handshake into the
  // listener's backlog.
  if (caller < 0 || connect(caller, reinterpret_cast<sockaddr*>(&address), length) != 0)
    throw std::runtime_error("loopback connect failed");
  door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (door < 0) throw std::runtime_error("loopback accept failed");
}

// An unset variable and an empty one both come back as an empty string, which Start takes as
// nothing to pass on.
std::string ParentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

// If both caller_utf8 and caller_vt are set, UTF-8 wins. Both screens exist before Start runs, so
// the first bytes have somewhere to go.
DoorSession::DoorSession(testing::RaInstallation& bbs, SessionOptions options)
    : options_(std::move(options)),
      caller_screen_(25, 80, options_.caller_utf8 ? ByteEncoding::Utf8
                     : options_.caller_vt ? ByteEncoding::VtCp437
                                          : ByteEncoding::Cp437),
      sysop_screen_(options_.rows, options_.cols, ByteEncoding::Utf8) {
  Start(bbs);
}

DoorSession::~DoorSession() {
  // A child that is still running is killed and then waited for with a blocking Reap, so no zombie
  // outlives the session.
  if (Running() && pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  CloseFd(sysop_master_);
  CloseFd(sysop_slave_);
  CloseFd(caller_end_);
  CloseFd(caller_pty_slave_);
  CloseFd(stderr_pipe_);
}

void DoorSession::Start(testing::RaInstallation& bbs) {
  // Must come before bbs.Write, so that the port lands in the installation. A port the test chose
  // is kept, and with no caller a 0 stays 0.
  if (options_.link != CallerLink::None && bbs.modem_port == 0) bbs.modem_port = 1;
  std::filesystem::path program = options_.program;
  if (options_.write_installation) bbs.Write();
  if (program.empty()) {
    program = bbs.HomeDir() / "vanto";
    std::error_code ignored;
    // create_symlink fails on an existing name, so a link left by an earlier session on the same
    // installation goes first; finding none is no error.
    std::filesystem::remove(program, ignored);
    std::filesystem::create_directories(bbs.HomeDir());
    std::filesystem::create_symlink(testing::VantoBinary(), program);
  }
  std::filesystem::path directory = options_.directory.empty() ? bbs.NodeDir() : options_.directory;

  // The sysop's terminal.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.cols);
  if (openpty(&sysop_master_, &sysop_slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  SetCloseOnExec(sysop_master_);
  SetCloseOnExec(sysop_slave_);
  // Taken before the fork, so that a test can compare the modes the door leaves with those it
  // found.
  tcgetattr(sysop_slave_, &initial_modes_);

  // The caller's line.
  int door_end = -1;
  std::string port_value;
  const int k = options_.caller_fd;
  switch (options_.link) {
    case CallerLink::Socket:
    case CallerLink::Telnet:
    case CallerLink::Stdio: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("socketpair failed");
      caller_end_ = pair[0];
      door_end = pair[1];
      // Small buffers at both ends make a door that writes faster than the caller reads feel it
      // after a few KiB.
      if (options_.caller_read_bytes > 0) {
        const int buffer = 4096;
        setsockopt(caller_end_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        setsockopt(door_end, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
      }
      port_value = options_.link == CallerLink::Socket   ? "fd:" + std::to_string(k)
                   : options_.link == CallerLink::Telnet ? "telnet:" + std::to_string(k)
                                                         : "stdio";
      break;
    }
    case CallerLink::Tcp: {
      ConnectLoopback(caller_end_, door_end, options_.caller_receive_buffer);
      port_value = "fd:" + std::to_string(k);
      break;
    }
    case CallerLink::Pty:
    case CallerLink::StdioPty: {
      char name[256] = {};
      // openpty fills name with the slave's path. On a Pty link that path is the port value and
      // the door opens it for itself; on StdioPty the child gets the slave as its standard
      // descriptors.
      if (openpty(&caller_end_, &caller_pty_slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
      SetCloseOnExec(caller_end_);
      SetCloseOnExec(caller_pty_slave_);
      tcgetattr(caller_pty_slave_, &initial_caller_modes_);
      // Status flags belong to the open file, which a StdioPty door shares with the harness, so an
      // O_NONBLOCK it leaves set would show here afterwards.
      initial_caller_flags_ = fcntl(caller_pty_slave_, F_GETFL);
      port_value = options_.link == CallerLink::Pty ? std::string(name) : std::string("stdio");
      break;
    }
    case CallerLink::None:
      break;
  }

  int err_pipe[2] = {-1, -1};
  if (!options_.stderr_on_terminal) {
    if (pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    stderr_pipe_ = err_pipe[0];
  }

  // Built from nothing, not copied from the test's own environment, so settings of the host do not
  // reach the door; only the sanitizers' options are handed on.
  std::map<std::string, std::string> environment;
  environment["RA"] = bbs.RaDir().string();
  environment["PATH"] = "/usr/bin:/bin";
  environment["TERM"] = options_.term;
  environment["LANG"] = "C.UTF-8";
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (!ParentVariable(name).empty()) environment[name] = ParentVariable(name);
  if (options_.link != CallerLink::None) {
    // Ports count from 1 and the variables from 0: modem_port 1 gives VANTO_PORT0.
    std::string n = std::to_string(bbs.modem_port - 1);
    environment["VANTO_PORT" + n] = port_value;
    if (options_.caller_utf8) environment["VANTO_CHARSET" + n] = "utf8";
  }
  // Applied last, so a test's value replaces any default above, the port variable included.
  for (const auto& [name, value] : options_.environment) environment[name] = value;

  // Everything the child needs is made before the fork.
  testing::ExecArguments exec(program.string(), options_.arguments, environment);
  const bool stdio = options_.link == CallerLink::Stdio;
  const bool stdio_pty = options_.link == CallerLink::StdioPty;
  const int null_fd = options_.headless ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  const bool fd_link = options_.link == CallerLink::Socket || options_.link == CallerLink::Telnet ||
                       options_.link == CallerLink::Tcp;

  // Closed before the fork, so the line is already dead when the door first looks at it.
  if (options_.caller_gone) CloseFd(caller_end_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can take one with TIOCSCTTY, so setsid
    // comes first.
    setsid();
    if (!options_.headless) ioctl(stdio_pty ? caller_pty_slave_ : sysop_slave_, TIOCSCTTY, 0);
    // A stdio link takes precedence over headless: /dev/null is used only when the caller is not
    // on standard input and output.
    const int standard_io = stdio       ? door_end
                            : stdio_pty ? caller_pty_slave_
                            : null_fd >= 0 ? null_fd
                                           : sysop_slave_;
    // dup2 clears close-on-exec on the copy, so 0, 1 and 2 survive the exec while their sources do
    // not.
    dup2(standard_io, 0);
    dup2(standard_io, 1);
    dup2(options_.stderr_on_terminal ? sysop_slave_ : err_pipe[1], 2);
    if (fd_link) {
      // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so in
      // that case the flag is cleared by hand. Otherwise dup2 closes whatever held number k, which
      // is why the standard descriptors are copied before this.
      if (door_end == k)
        fcntl(k, F_SETFD, 0);
      else
        dup2(door_end, k);
      // Leaves the door just 0, 1, 2 and k. With k = 7 this closes 3 to 6 and the next call 8 and
      // up; with k = 3 there is nothing between.
      if (k > 3) close_range(3, static_cast<unsigned>(k - 1), 0);
      close_range(static_cast<unsigned>(k + 1), ~0u, 0);
    } else {
      close_range(3, ~0u, 0);
    }
    // A host shell starts programs with default signal handling.
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Status 126 tells a directory that could not be entered from 127, a program that could not be
    // started. _exit skips the exit handlers and buffered output copied from the test process.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), exec.Argv(), exec.Envp());
    _exit(127);
  }
  // The parent's copies must go: while one is open, the harness never reads end of file on the
  // caller's line or the standard error pipe.
  if (door_end >= 0) close(door_end);
  if (null_fd >= 0) close(null_fd);
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  SetNonBlocking(sysop_master_);
  if (caller_end_ >= 0) SetNonBlocking(caller_end_);
  if (stderr_pipe_ >= 0) SetNonBlocking(stderr_pipe_);
  // Makes a write to a line the door has closed fail with an error that WriteAll can handle, where
  // the signal would end the test process. It holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
}

void DoorSession::Reap(bool block) {
  if (!Running() || pid_ <= 0) return;
  int wstatus = 0;
  pid_t got = waitpid(pid_, &wstatus, block ? 0 : WNOHANG);
  // 0 means the child still runs and -1 that the call failed; either way the status stays open for
  // a later try.
  if (got != pid_) return;
  // The moment the end was noticed, which can trail the real one by the time between two pumps.
  // Below, a door killed by SIGKILL (9) gets status 137.
  exit_time_ = Clock::now();
  if (WIFEXITED(wstatus))
    status_ = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus))
    status_ = 128 + WTERMSIG(wstatus);
  else
    status_ = -1;
}

// Reads until the descriptor has no more, or just once when a limit is given. fd is the member
// itself, so closing it here also tells Pump and the senders that the line is gone.
void DoorSession::ReadAvailable(int& fd, std::string& into, VirtualTerminal* screen,
                                TelnetReader* telnet, size_t limit) {
  char buffer[4096];
  while (fd >= 0) {
    ssize_t n = read(fd, buffer, limit > 0 ? std::min(limit, sizeof buffer) : sizeof buffer);
    if (n > 0) {
      std::string_view chunk(buffer, static_cast<size_t>(n));
      into.append(chunk);
      if (screen != nullptr) {
        // The raw bytes are kept in into; the screen and caller_data_ get them with the telnet
        // commands taken out, where a reader is given.
        std::string data = telnet != nullptr ? telnet->Data(chunk) : std::string(chunk);
        if (screen == &caller_screen_) caller_data_ += data;
        screen->Feed(data);
        std::string replies = screen->TakeReplies();
        // A real terminal answers the queries it is sent; the answer is best effort.
        if (!replies.empty()) {
          ssize_t ignored = write(fd, replies.data(), replies.size());
          (void)ignored;
        }
      }
      if (limit > 0) return;  // one read of a slow reader's at a time
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // End of file, a reset, or a pty with no slave left: nothing more comes.
    CloseFd(fd);
  }
}

void DoorSession::Pump(milliseconds timeout) {
  pollfd fds[3] = {{sysop_master_, POLLIN, 0}, {caller_end_, POLLIN, 0}, {stderr_pipe_, POLLIN, 0}};
  // Once the door has ended there is nothing to wait for, so what is left is read without
  // sleeping.
  milliseconds wait = Running() ? std::min(timeout, kPollSlice) : milliseconds{0};
  if (options_.caller_read_bytes > 0) wait = std::min(wait, options_.caller_read_every);
  if (wait.count() > 0) poll(fds, 3, static_cast<int>(wait.count()));
  // The door's end is looked at first, so that everything it sent before is read below.
  Reap(false);
  ReadAvailable(sysop_master_, sysop_bytes_, &sysop_screen_, nullptr);
  const size_t limit = options_.caller_read_bytes;
  if (limit == 0) {
    ReadAvailable(caller_end_, caller_bytes_, &caller_screen_,
                  options_.link == CallerLink::Telnet ? &telnet_ : nullptr);
  } else if (Clock::now() - last_caller_read_ >= options_.caller_read_every || !Running()) {
    // One read of the slow caller's at a time.
    last_caller_read_ = Clock::now();
    // After the door's end the limit falls away, so the rest of a slow caller's data is drained in
    // one go.
    ReadAvailable(caller_end_, caller_bytes_, &caller_screen_, nullptr, Running() ? limit : 0);
  }
  ReadAvailable(stderr_pipe_, stderr_bytes_, nullptr, nullptr);
}

bool DoorSession::WaitUntil(const std::function<bool()>& predicate, milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // Pumping and testing come before the deadline is looked at, so a condition that already holds
  // succeeds even with a timeout of 0.
  Pump();
  while (!predicate()) {
    if (!Running()) {
      // The end may have been noticed by code that read nothing after it, so one more pump
      // collects the last bytes before the final answer.
      Pump();
      return predicate();
    }
    Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // The cast rounds down: with 0.4 ms left it gives 0, and without the extra millisecond the
    // loop would spin without sleeping until the deadline.
    Pump(std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds{1});
  }
  return true;
}

bool DoorSession::WaitFor(Side side, std::string_view utf8, milliseconds timeout) {
  VirtualTerminal& screen = Screen(side);
  return WaitUntil([&] { return screen.Contains(utf8); }, timeout);
}

bool DoorSession::WaitForBytes(std::string_view bytes, milliseconds timeout) {
  return WaitUntil([&] { return caller_bytes_.find(bytes) != std::string::npos; }, timeout);
}

bool DoorSession::WaitForByteCount(size_t count, milliseconds timeout) {
  return WaitUntil([&] { return caller_bytes_.size() >= count; }, timeout);
}

void DoorSession::WriteAll(int fd, std::string_view bytes) {
  // One deadline covers the whole text, partial writes included. When it passes, the rest is
  // dropped without a report, and the test notices by what fails to appear.
  const Clock::time_point deadline = Clock::now() + kDefaultTimeout;
  size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return;  // the other side is gone
    if (Clock::now() >= deadline) return;
    // The door may be waiting for its own output to be read first.
    Pump(kPollSlice);
  }
}

void DoorSession::SendCaller(std::string_view bytes) { WriteAll(caller_end_, bytes); }

void DoorSession::SendSysop(std::string_view bytes) { WriteAll(sysop_master_, bytes); }

void DoorSession::Hangup() {
  // Takes in what the door has already sent, since bytes left unread would turn the close of a
  // socketpair into a reset.
  Pump();
  CloseFd(caller_end_);
  CloseFd(caller_pty_slave_);
}

// Does not pump first, unlike Hangup, so that unread bytes stay in the line. On a pty setsockopt
// has no effect and this is a plain close.
void DoorSession::Reset() {
  if (caller_end_ >= 0) {
    linger abort{1, 0};
    setsockopt(caller_end_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  CloseFd(caller_end_);
  CloseFd(caller_pty_slave_);
}

void DoorSession::ResizeSysopTerminal(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel signals the terminal's foreground process group. Only the pty changes size here;
  // the emulated sysop_screen_ keeps its own.
  ioctl(sysop_master_, TIOCSWINSZ, &size);
}

void DoorSession::CloseSysopTerminal() {
  Pump();
  CloseFd(sysop_master_);
  CloseFd(sysop_slave_);
}

void DoorSession::Signal(int signal_number) {
  // Once the child is reaped its process number may belong to another process, so nothing is sent
  // then.
  if (Running() && pid_ > 0) kill(pid_, signal_number);
}

std::optional<int> DoorSession::WaitExit(milliseconds timeout) {
  // The result is not needed: after a timeout status_ is still empty, and comparing it with an
  // expected status fails the test.
  WaitUntil([this] { return !Running(); }, timeout);
  Pump();
  return status_;
}

// Does not pump, so it shows the state as of the last read.
std::string DoorSession::Dump() const {
  std::string out = "door " + (status_ ? "ended with status " + std::to_string(*status_)
                                       : std::string("still running"));
  out += "\n--- sysop's screen ---\n" + sysop_screen_.Screen();
  out += "\n--- caller's screen ---\n" + caller_screen_.Screen();
  out += "\n--- standard error ---\n" + stderr_bytes_;
  out += "\n--- caller's line: " + std::to_string(caller_bytes_.size()) + " bytes ---\n";
  return out;
}

// The newline is added after the conversion, because Cp437Text turns each byte into a glyph, a
// line feed as well.
std::string Utf8Line(std::string_view cp437_text) { return Cp437Text(cp437_text) + "\n"; }

}  // namespace vanto::e2e

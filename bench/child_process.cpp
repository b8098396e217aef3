/*
 * Starts a program with its descriptors laid out as a SpawnSpec asks, and keeps the bench's ends
 * of them until the object goes. The constructor opens the lines, forks, and then closes the
 * program's ends in the bench; Wait reaps the process and remembers its status, which Terminate
 * and the destructor consult. The free functions read and write those ends, and rely on them being
 * non-blocking. Failures before or at the fork throw, while failures in the child show up only as
 * exit status 127.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "support/exec_arguments.h"

namespace vanto::bench {
namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// A signal is reported as a shell does it: SIGTERM, 15, becomes 143. Wait calls waitpid without
// asking for stopped children, so a raw status is either an exit or a signal.
int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

ChildProcess::ChildProcess(const SpawnSpec& spec) {
  std::map<std::string, std::string> environment = spec.environment;
  int line[2] = {-1, -1};
  const bool socket_line =
      spec.caller_line == CallerLine::Socket || spec.caller_line == CallerLine::StandardIo;
  if (socket_line && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
    throw std::runtime_error("socketpair failed");
  if (socket_line && spec.socket_buffer > 0) {
    for (int end : line) {
      setsockopt(end, SOL_SOCKET, SO_SNDBUF, &spec.socket_buffer, sizeof spec.socket_buffer);
      setsockopt(end, SOL_SOCKET, SO_RCVBUF, &spec.socket_buffer, sizeof spec.socket_buffer);
    }
  }
  if (spec.caller_line == CallerLine::Pty) {
    line[0] = posix_openpt(O_RDWR | O_NOCTTY);
    std::array<char, 128> name{};
    if (line[0] < 0 || grantpt(line[0]) != 0 || unlockpt(line[0]) != 0 ||
        ptsname_r(line[0], name.data(), name.size()) != 0)
      throw std::runtime_error("no pty");
    SetCloseOnExec(line[0]);
    pty_slave_ = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty_slave_ < 0) throw std::runtime_error("cannot open the pty's slave");
    // Replaces any value the spec gave this variable. line[1] stays -1 for a pty, so the steps
    // below that handle the program's end pass it by.
    environment[spec.pty_path_variable] = name.data();
  }
  int console_slave = -1;
  if (spec.console_rows > 0) {
    console_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::array<char, 128> name{};
    if (console_ < 0 || grantpt(console_) != 0 || unlockpt(console_) != 0 ||
        ptsname_r(console_, name.data(), name.size()) != 0)
      throw std::runtime_error("no pty for the console");
    const winsize size{spec.console_rows, spec.console_columns, 0, 0};
    console_slave = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (console_slave < 0 || ioctl(console_slave, TIOCSWINSZ, &size) != 0)
      throw std::runtime_error("cannot open the console's pty");
  }
  int err[2] = {-1, -1};
  if (spec.stderr_pipe && pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);

  // Everything the child needs is made before the fork.
  testing::ExecArguments exec(spec.program.string(), spec.arguments, environment);
  // A named copy, so the child only has to take c_str(): allocating between fork and exec can hang
  // if another thread held the allocator's lock.
  const std::string directory = spec.directory.string();
  const int standard_io = spec.caller_line == CallerLine::StandardIo ? line[1]
                          : console_slave >= 0                        ? console_slave
                                                                      : null_fd;

  // Taken before the fork for the child to compare with getppid(): a parent that was gone before
  // prctl ran would send no signal. The kernel ties that signal to the thread that forked, so
  // start processes from a thread that outlives them.
  const pid_t bench = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A bench that is interrupted or killed leaves no door behind: the kernel sends
    // SIGTERM when it goes, also when it went before this line ran.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != bench) _exit(127);
    // The signals the bench holds for its watcher are the program's own again.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors 0 to 2 are filled before 3, because err[1] or null_fd may itself be number 3 and
    // would be overwritten if the line went there first.
    dup2(standard_io, 0);
    dup2(standard_io, 1);
    dup2(spec.stderr_pipe ? err[1] : null_fd, 2);
    // dup2 clears close-on-exec; a descriptor that is 3 already keeps it unless cleared.
    if (spec.caller_line == CallerLine::Socket && line[1] != 3) dup2(line[1], 3);
    if (spec.caller_line == CallerLine::Socket && line[1] == 3) fcntl(3, F_SETFD, 0);
    // Comes before the exec, so a relative program path containing a slash is resolved from the
    // new directory.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    if (spec.search_path) {
      // execvp takes no environment, so environ is replaced first; the PATH it searches is then
      // the one in the spec.
      environ = exec.Envp();
      execvp(exec.Argv()[0], exec.Argv());
    } else {
      execve(exec.Argv()[0], exec.Argv(), exec.Envp());
    }
    // _exit skips the bench's exit handlers and does not flush its copied stdio buffers a second
    // time.
    _exit(127);
  }
  close(null_fd);
  if (console_slave >= 0) close(console_slave);
  if (console_ >= 0) SetNonBlocking(console_);
  // While the bench held this copy of the program's end, our end would never see end of file after
  // the program had gone. The same holds for err[1] below.
  if (line[1] >= 0) close(line[1]);
  if (line[0] >= 0) {
    caller_ = line[0];
    SetNonBlocking(caller_);
  }
  if (spec.stderr_pipe) {
    close(err[1]);
    stderr_ = err[0];
    SetNonBlocking(stderr_);
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      caller_(other.caller_),
      pty_slave_(other.pty_slave_),
      stderr_(other.stderr_),
      console_(other.console_),
      status_(other.status_) {
  other.console_ = -1;
  // With pid_ at -1 the emptied object's destructor signals nobody, so moving one into a vector
  // does not end the program.
  other.pid_ = -1;
  other.caller_ = -1;
  other.pty_slave_ = -1;
  other.stderr_ = -1;
}

ChildProcess::~ChildProcess() {
  // The process is ended while its line is still open, so it meets SIGTERM before a hang-up.
  Terminate();
  HangUp();
  if (stderr_ >= 0) close(stderr_);
  if (console_ >= 0) close(console_);
}

void ChildProcess::HangUp() {
  if (caller_ >= 0) close(caller_);
  if (pty_slave_ >= 0) close(pty_slave_);
  caller_ = -1;
  pty_slave_ = -1;
}

std::optional<int> ChildProcess::Wait(milliseconds timeout) {
  // The status is kept because a child can be reaped only once, and its number may then belong to
  // another process.
  if (pid_ < 0 || status_) return status_;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    int raw = 0;
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = StatusOf(raw);
      return status_;
    }
    if (done < 0 && errno != EINTR) return status_;
    // Checked after waitpid, so a timeout of 0 still takes one look.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(microseconds(200));
  }
}

void ChildProcess::Terminate() {
  if (pid_ < 0 || status_) return;
  kill(pid_, SIGTERM);
  if (!Wait(milliseconds(3000))) {
    kill(pid_, SIGKILL);
    Wait(milliseconds(3000));
  }
}

bool WaitReadable(int fd, microseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // poll's resolution is a millisecond: round up so a short wait still waits.
    int ready = poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count() + 1, 0)));
    // A hang-up or an error also counts as ready, so true does not promise that bytes follow.
    if (ready > 0) return true;
    if (ready < 0 && errno == EINTR) continue;
    if (Clock::now() >= deadline) return false;
  }
}

namespace {

// Reads without waiting, handing each piece to keep.
template <typename Keep>
size_t ReadEach(int fd, bool* ended, Keep keep) {
  std::array<char, 65536> buffer;
  size_t total = 0;
  for (;;) {
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got > 0) {
      keep(buffer.data(), static_cast<size_t>(got));
      total += static_cast<size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (ended && (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))) *ended = true;
    return total;
  }
}

}  // namespace

size_t ReadAvailable(int fd, bool* ended) {
  return ReadEach(fd, ended, [](const char*, size_t) {});
}

size_t ReadAppend(int fd, std::string& into, bool* ended) {
  return ReadEach(fd, ended,
                  [&into](const char* bytes, size_t count) { into.append(bytes, count); });
}

size_t ReadUntilQuiet(int fd, milliseconds quiet, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  size_t total = 0;
  bool ended = false;
  // A line at its end stays readable, so without ended this would spin until the limit. The limit
  // is checked between waits, so the call can overrun it by about one quiet period.
  while (!ended && Clock::now() < deadline) {
    if (!WaitReadable(fd, quiet)) break;
    total += ReadAvailable(fd, &ended);
  }
  return total;
}

void WriteByte(int fd, char byte) {
  for (;;) {
    ssize_t put = write(fd, &byte, 1);
    if (put == 1) return;
    if (put < 0 && errno == EINTR) continue;
    // A full buffer on a non-blocking line ends up here too.
    throw std::runtime_error("write to the caller's line failed");
  }
}

// Takes its own copy, so sorting leaves the caller's order alone. Values 4, 1, 3, 2 give (2 + 3) /
// 2 = 2.5, and an empty list gives NAN.
double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

}  // namespace vanto::bench

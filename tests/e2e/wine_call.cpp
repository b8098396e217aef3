#include "e2e/wine_call.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "support/exec_arguments.h"

extern char** environ;

namespace vanto::e2e {

namespace {

using std::chrono::milliseconds;

// Wine's first start in a prefix takes a few seconds; later ones well under one.
constexpr milliseconds kStartLimit{60000};
// The longest sleep of one Pump, so an exit, or a predicate that depends on the clock, is looked
// at again soon even when no descriptor stirs.
constexpr milliseconds kPollSlice{10};

// The -1 makes a second close harmless, ends the read loops and makes poll pass over the entry.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The PE header's machine field: 0x8664 for x86-64, 0x14C for i386.
uint16_t PeMachine(const std::filesystem::path& program) {
  std::ifstream file(program, std::ios::binary);
  char header[0x40] = {};
  // A missing or short file gives 0, which LoaderFor treats like any program that is not x86-64.
  if (!file.read(header, sizeof header)) return 0;
  // The header's offset is little-endian: bytes 80 00 give 0x80. The casts through unsigned char
  // keep a byte of 0x80 or more from being sign-extended.
  const auto at = static_cast<uint32_t>(static_cast<unsigned char>(header[0x3C])) |
                  static_cast<uint32_t>(static_cast<unsigned char>(header[0x3D])) << 8;
  char signature[6] = {};
  file.seekg(at);
  if (!file.read(signature, sizeof signature) || std::string_view(signature, 4) != std::string_view("PE\0\0", 4)) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(signature[4]) | static_cast<unsigned char>(signature[5]) << 8);
}

std::string LoaderFor(const std::filesystem::path& program) {
  if (PeMachine(program) != 0x8664) return "wine";
  return std::filesystem::exists("/usr/lib/wine/wine64") ? "/usr/lib/wine/wine64" : "wine64";
}

}  // namespace

// The list is split at colons and empty entries are dropped: "a::b" gives a and b. The machine
// type of standin-bbs.exe decides the loader for the whole directory.
std::vector<WindowsBuild> WindowsBuildsToTest() {
  std::vector<WindowsBuild> builds;
  const char* list = std::getenv("VANTO_WINDOWS_BUILDS");
  if (list == nullptr) return builds;
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t end = rest.find(':');
    const std::filesystem::path directory(std::string(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!directory.empty()) builds.push_back({directory, LoaderFor(directory / "standin-bbs.exe")});
  }
  return builds;
}

// Z: is the host's root in a default wine prefix, so /tmp/a becomes Z:\tmp\a; a relative path is
// first resolved against the current directory.
std::string WineDrivePath(const std::filesystem::path& host_path) {
  std::string out = "Z:";
  for (char c : std::filesystem::absolute(host_path).string()) out.push_back(c == '/' ? '\\' : c);
  return out;
}

std::map<std::string, std::string> WineEnvironment(const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string name(text.substr(0, equals));
    // The door's settings are the test's alone, whatever the shell that runs it has.
    if (name == "RA" || name.starts_with("VANTO_")) continue;
    variables[name] = text.substr(equals + 1);
  }
  variables.erase("DISPLAY");  // no window, whatever the machine has
  variables.erase("WAYLAND_DISPLAY");
  if (!variables.contains("WINEDEBUG")) variables["WINEDEBUG"] = "-all";
  // Last, so that a test's own entries win over the inherited ones, the removals and the WINEDEBUG
  // default.
  for (const auto& [name, value] : environment) variables[name] = value;
  return variables;
}

std::filesystem::path InstallWindowsDoor(const testing::RaInstallation& bbs, const WindowsBuild& build) {
  testing::WriteBytes(bbs.RaDir() / "CONFIG.RA",
                      testing::EncodeSystemConfig(WineDrivePath(bbs.MenuDir()),
                                                  WineDrivePath(bbs.FileBaseDir()) + "\\"));
  const std::filesystem::path door = bbs.HomeDir() / "vanto.exe";
  // copy_file without options fails on an existing target, so an installation takes one door only.
  std::filesystem::copy_file(build.directory / "vanto.exe", door);
  return door;
}

WineCall::WineCall(const WindowsBuild& build, const std::filesystem::path& door,
                   const std::filesystem::path& directory,
                   const std::map<std::string, std::string>& environment,
                   const std::vector<std::string>& door_arguments, CallerPace pace)
    : pace_(pace) {
  const std::map<std::string, std::string> variables = WineEnvironment(environment);
  std::vector<std::string> arguments = {(build.directory / "standin-bbs.exe").string(), "0", WineDrivePath(door)};
  arguments.insert(arguments.end(), door_arguments.begin(), door_arguments.end());
  testing::ExecArguments exec(build.loader, arguments, variables);

  int reports[2] = {-1, -1};
  int errors[2] = {-1, -1};
  // dup2 clears close-on-exec on its copies, so the child's program keeps just descriptors 0, 1
  // and 2 of these.
  if (pipe2(reports, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) return;
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::string loader = build.loader;
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // the stand-in, the door and wine's helpers end together
    dup2(null_fd, 0);
    dup2(reports[1], 1);
    dup2(errors[1], 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execvpe(loader.c_str(), exec.Argv(), exec.Envp());
    _exit(127);
  }
  close(null_fd);
  // With the parent's write ends closed, a pipe reaches its end once the last process under wine
  // lets go of it.
  close(reports[1]);
  close(errors[1]);
  reports_pipe_ = reports[0];
  errors_pipe_ = errors[0];
  fcntl(reports_pipe_, F_SETFL, O_NONBLOCK);
  fcntl(errors_pipe_, F_SETFL, O_NONBLOCK);
  // The telnet replies go out with plain write, which would otherwise kill the test when the other
  // side has closed. Set after the fork, because an ignored signal stays ignored across exec.
  signal(SIGPIPE, SIG_IGN);

  uint16_t port = 0;
  if (pid_ < 0 || !AwaitPort(port)) return;
  caller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Before the connection, so that the window it offers is the small one.
  if (pace_.receive_buffer > 0)
    setsockopt(caller_, SOL_SOCKET, SO_RCVBUF, &pace_.receive_buffer, sizeof pace_.receive_buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    errors_ += "caller: connect to port " + std::to_string(port) + " failed\n";
    CloseFd(caller_);
    return;
  }
  // Only after the blocking connect; ReadCaller relies on EAGAIN to know that the socket is empty.
  fcntl(caller_, F_SETFL, O_NONBLOCK);
  connected_ = true;
}

WineCall::~WineCall() {
  // Once the child is reaped its number may be reused, so the group is killed only while no status
  // has been taken.
  if (pid_ > 0 && !status_) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseFd(caller_);
  CloseFd(reports_pipe_);
  CloseFd(errors_pipe_);
}

bool WineCall::AwaitPort(uint16_t& port) {
  const bool reported = WaitUntil([&] { return ReportTime("listening ").has_value(); }, kStartLimit);
  if (!reported) return false;
  for (const Report& report : report_lines_) {
    // "listening 4567" gives 4567: the prefix is 10 characters long.
    if (report.line.starts_with("listening ")) port = static_cast<uint16_t>(std::stoi(report.line.substr(10)));
  }
  return port != 0;
}

void WineCall::ReadCaller() {
  char buffer[4096];
  const bool paced = pace_.bytes > 0 && !status_;
  if (paced) {
    // Bytes not yet due stay in the socket, where the small receive buffer makes the sender feel
    // the slow line.
    if (Clock::now() - last_read_ < pace_.every) return;
    last_read_ = Clock::now();
  }
  while (caller_ >= 0) {
    const ssize_t n = read(caller_, buffer, paced ? std::min(pace_.bytes, sizeof buffer) : sizeof buffer);
    if (n > 0) {
      const std::string_view chunk(buffer, static_cast<size_t>(n));
      raw_.append(chunk);
      screen_.Feed(telnet_.Data(chunk));
      // Each timing mark answered as PuTTY answers it (inetutils telnet says WILL).
      std::string replies = screen_.TakeReplies();
      // TimingMarks is a running total and marks_answered_ catches up with it, so each mark gets
      // one answer, sent after the bytes before it were read.
      for (; marks_answered_ < telnet_.TimingMarks(); ++marks_answered_) replies += "\xFF\xFC\x06";
      if (!replies.empty()) {
        const ssize_t ignored = write(caller_, replies.data(), replies.size());
        (void)ignored;
      }
      if (paced) return;  // one read of the slow caller's at a time
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    CloseFd(caller_);  // the stand-in hung up
  }
}

void WineCall::ReadReports() {
  char buffer[4096];
  for (int* fd : {&reports_pipe_, &errors_pipe_}) {
    while (*fd >= 0) {
      const ssize_t n = read(*fd, buffer, sizeof buffer);
      if (n > 0) {
        (fd == &reports_pipe_ ? reports_ : errors_).append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      CloseFd(*fd);
    }
  }
  // Whole lines become reports, stamped when first seen; Windows ends them with CR LF.
  std::vector<std::string> lines;
  std::string_view pending(reports_);
  for (size_t end; (end = pending.find('\n')) != std::string_view::npos; pending.remove_prefix(end + 1)) {
    std::string line(pending.substr(0, end));
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
  }
  // All the text is split anew each time, but only lines beyond those already known are added, so
  // earlier stamps stand. An unfinished "listening 45" waits for its newline and is not taken for
  // a port.
  for (size_t i = report_lines_.size(); i < lines.size(); ++i) report_lines_.push_back({lines[i], Clock::now()});
}

void WineCall::Pump(milliseconds timeout) {
  pollfd fds[3] = {{caller_, POLLIN, 0}, {reports_pipe_, POLLIN, 0}, {errors_pipe_, POLLIN, 0}};
  milliseconds wait = std::min(timeout, kPollSlice);
  if (pace_.bytes > 0) wait = std::min(wait, pace_.every);
  // A paced caller's socket is left out of the poll: its unread bytes would end every sleep at
  // once and the loop would spin.
  if (timeout.count() > 0 && !status_) poll(fds + (pace_.bytes > 0 ? 1 : 0), pace_.bytes > 0 ? 2 : 3, static_cast<int>(wait.count()));
  // The exit is looked for before the reads, so the pass that finds it also collects the output
  // written before it.
  if (pid_ > 0 && !status_) {
    int wstatus = 0;
    if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
  }
  ReadCaller();
  ReadReports();
}

bool WineCall::WaitUntil(const std::function<bool()>& predicate, milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  Pump(milliseconds{0});
  while (!predicate()) {
    // After the exit, one more pass and the predicate's last word; a wait on a predicate that
    // stays false therefore ends early.
    if (status_) {
      Pump(milliseconds{0});
      return predicate();
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // The cast rounds down: 0.4 ms left would become 0, and Pump(0) does not sleep. The extra
    // millisecond prevents a busy loop up to the deadline.
    Pump(std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds{1});
  }
  return true;
}

std::optional<int> WineCall::WaitExit(milliseconds timeout) {
  WaitUntil([this] { return status_.has_value(); }, timeout);
  Pump(milliseconds{0});
  return status_;
}

void WineCall::Send(std::string_view bytes) {
  size_t done = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (caller_ >= 0 && done < bytes.size() && Clock::now() < deadline) {
    const ssize_t n = send(caller_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      // The socket's buffer is full: reading meanwhile keeps the two sides from each waiting for
      // the other to read.
      Pump(kPollSlice);
    }
  }
}

void WineCall::HangUp() {
  Pump(milliseconds{0});
  CloseFd(caller_);
}

std::optional<WineCall::Clock::time_point> WineCall::ReportTime(std::string_view prefix) const {
  // The first match counts, and its time is when Pump saw the line, not when it was written.
  for (const Report& report : report_lines_) {
    if (report.line.starts_with(prefix)) return report.at;
  }
  return std::nullopt;
}

// Reads nothing new: it shows the state as the last Pump left it.
std::string WineCall::Dump() const {
  std::string out = "stand-in " + (status_ ? "ended with status " + std::to_string(*status_) : std::string("still running"));
  out += "\n--- caller's screen ---\n" + screen_.Screen();
  out += "\n--- stand-in's reports ---\n" + reports_;
  out += "\n--- standard error ---\n" + errors_;
  out += "\n--- " + std::to_string(raw_.size()) + " bytes to the caller ---\n";
  return out;
}

}  // namespace vanto::e2e

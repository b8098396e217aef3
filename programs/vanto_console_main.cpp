// vanto-console <path>: attaches this terminal to the local console that a headless
// door serves on the Unix-domain socket at path (its VANTO_CONSOLE). The door's screen
// is shown here and every key goes to the door as a key of the local keyboard;
// Ctrl-] detaches. The terminal gets its modes and screen back on every way out.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/raw_terminal_modes.h"
#include "programs/console_clip.h"
#include "programs/standard_options.h"

namespace {

constexpr char kDetachKey = '\x1D';  // Ctrl-]
// The door's console: 80 x 25 cells, its two bottom rows the sysop's status bar.
constexpr int kConsoleColumns = 80;
constexpr int kConsoleRows = 25;
// The door's drawing begins with an escape sequence; a refusal is a plain line. The
// full-screen mode is entered at the first escape, so a refusal stays readable.
constexpr std::string_view kEnterFullScreen = "\x1B[?1049h";
constexpr std::string_view kLeaveFullScreen = "\x1B[0m\x1B[?7h\x1B[?25h\x1B[?1049l";

volatile std::sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int signal_number) { g_stop_signal = signal_number; }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// This terminal's size, when it has one.
std::optional<winsize> TerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return std::nullopt;
  return size;
}

// When this terminal is smaller than the door's console: what of it is not shown.
std::optional<std::string> CutOffLine() {
  const std::optional<winsize> known = TerminalSize();
  if (!known) return std::nullopt;
  const winsize size = *known;
  const int rows = size.ws_row;
  const int columns = size.ws_col;
  if (rows >= kConsoleRows && columns >= kConsoleColumns) return std::nullopt;
  // Rows 24 and 25 are the status bar: the caller and the node, then security and time.
  std::string cut;
  if (rows == kConsoleRows - 1) {
    cut = "row 25 (the status bar's security and time)";
  } else if (rows == kConsoleRows - 2) {
    cut = "rows 24 and 25 (the status bar: the caller, the node, security and time)";
  } else if (rows < kConsoleRows - 2) {
    cut = "rows " + std::to_string(rows + 1) +
          " to 25 (the status bar with the caller and the node among them)";
  }
  if (columns < kConsoleColumns) {
    if (!cut.empty()) cut += " and ";
    cut += columns == kConsoleColumns - 1 ? "column 80"
                                          : "columns " + std::to_string(columns + 1) + " to 80";
  }
  return "vanto-console: this terminal is " + std::to_string(columns) + " x " +
         std::to_string(rows) + ", the door's console 80 x 25: " + cut + " will not be shown";
}

// The local terminal, raw while attached, put back by the destructor whatever the way out.
class LocalTerminal {
 public:
  LocalTerminal() {
    is_terminal_ = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &original_) == 0;
    if (!is_terminal_) return;
    // Ctrl-C is a key for the door as on its own console.
    termios raw = vanto::RawKeyboardModes(original_);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
  ~LocalTerminal() {
    if (full_screen_) WriteAll(STDOUT_FILENO, kLeaveFullScreen);
    if (is_terminal_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &original_);
  }
  LocalTerminal(const LocalTerminal&) = delete;
  LocalTerminal& operator=(const LocalTerminal&) = delete;

  bool IsTerminal() const { return is_terminal_; }
  // The door's bytes, cut to this terminal's size as it is now; the full-screen mode
  // starts with the first drawing.
  bool Show(std::string_view bytes) {
    if (!drawn_ && bytes.find('\x1B') != std::string_view::npos) {
      drawn_ = true;
      // The door took this terminal: what of its console does not fit is said now, and
      // stays readable in the terminal after the full-screen mode.
      if (std::optional<std::string> line = CutOffLine()) WriteAll(STDERR_FILENO, *line + "\n");
      if (isatty(STDOUT_FILENO) == 1) {
        if (!WriteAll(STDOUT_FILENO, kEnterFullScreen)) return false;
        full_screen_ = true;
      }
    }
    const std::optional<winsize> size = TerminalSize();
    clip_.rows = size ? size->ws_row : 0;
    clip_.columns = size ? size->ws_col : 0;
    return WriteAll(STDOUT_FILENO, clip_.Filter(bytes));
  }
  // True once the door's drawing came: the door accepted this terminal.
  bool Drawn() const { return drawn_; }

 private:
  bool is_terminal_ = false;
  bool drawn_ = false;
  bool full_screen_ = false;
  termios original_{};
  vanto::ConsoleClip clip_;
};

int Connect(const char* path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path, std::strlen(path));
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void InstallSignals() {
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;  // no restart: the poll ends and the loop sees the flag
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal_number, &stop, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

constexpr std::string_view kUsage =
    "usage: vanto-console <socket>\n"
    "Attaches this terminal (80 x 25) to the sysop console that a headless door serves\n"
    "on the socket its VANTO_CONSOLE names: the door's screen is shown here, and keys\n"
    "go to the door as keys of its local keyboard. Ctrl-] detaches; the door and its\n"
    "caller go on.\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "Exit status: 0 detached or the door ended, 1 no door took this terminal or the\n"
    "connection failed, 2 no socket given (this text then goes to standard error),\n"
    "128+n ended by signal n.\n";

// After "cannot attach": why no door answered, when the socket says so.
std::optional<std::string> NoDoorLine(const char* path, int error) {
  const std::string head = std::string("vanto-console: no door is serving ") + path + ": ";
  if (error == ENOENT) {
    return head + "a door started with VANTO_CONSOLE=" + path +
           " makes the socket while it runs and removes it when it ends";
  }
  if (error != ECONNREFUSED) return std::nullopt;
  struct stat status {};
  if (stat(path, &status) == 0 && !S_ISSOCK(status.st_mode)) return head + "it is not a socket";
  return head + "the socket is left from a door that has ended";
}

enum class Ending { DoorClosed, Detached, Signalled, Failed };

// Copies keys to the door and its drawing to the terminal until one side ends.
Ending Relay(int door, LocalTerminal& terminal) {
  bool keyboard_open = true;
  for (;;) {
    if (g_stop_signal != 0) return Ending::Signalled;
    pollfd fds[2] = {{door, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int ready = poll(fds, keyboard_open ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Ending::Failed;
    }
    char buffer[4096];
    if (fds[0].revents != 0) {
      ssize_t got = read(door, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return Ending::DoorClosed;
      if (!terminal.Show(std::string_view(buffer, static_cast<size_t>(got)))) return Ending::Failed;
    }
    if (keyboard_open && fds[1].revents != 0) {
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // Input ended (a pipe, say): the drawing is still shown until the door ends.
        keyboard_open = false;
        shutdown(door, SHUT_WR);
        continue;
      }
      std::string_view keys(buffer, static_cast<size_t>(got));
      size_t detach = terminal.IsTerminal() ? keys.find(kDetachKey) : std::string_view::npos;
      if (!WriteAll(door, keys.substr(0, detach))) return Ending::DoorClosed;
      if (detach != std::string_view::npos) return Ending::Detached;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> answered =
          vanto::AnswerStandardOption(argc, argv, "vanto-console", kUsage)) {
    return *answered;
  }
  if (argc != 2 || argv[1][0] == '\0') {
    WriteAll(STDERR_FILENO, kUsage);
    return 2;
  }
  InstallSignals();
  int door = Connect(argv[1]);
  if (door < 0) {
    const int error = errno;
    WriteAll(STDERR_FILENO, std::string("vanto-console: cannot attach to ") + argv[1] + ": " +
                                std::strerror(error) + "\n");
    if (std::optional<std::string> line = NoDoorLine(argv[1], error))
      WriteAll(STDERR_FILENO, *line + "\n");
    return 1;
  }
  Ending ending;
  bool drawn = false;
  {
    LocalTerminal terminal;
    ending = Relay(door, terminal);
    drawn = terminal.Drawn();
  }
  close(door);
  switch (ending) {
    case Ending::Detached:
      WriteAll(STDERR_FILENO, "vanto-console: detached\n");
      return 0;
    case Ending::DoorClosed:
      if (!drawn) {
        WriteAll(STDERR_FILENO, "vanto-console: the door did not take this terminal\n");
        return 1;
      }
      WriteAll(STDERR_FILENO, "vanto-console: the door closed its console\n");
      return 0;
    case Ending::Signalled:
      return 128 + g_stop_signal;
    case Ending::Failed:
      break;
  }
  WriteAll(STDERR_FILENO, "vanto-console: the connection failed\n");
  return 1;
}

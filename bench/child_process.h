// The real programs as whole processes: started with a caller's line when asked (one
// end of a socketpair on descriptor 3 or on standard I/O, or a pty's slave named in the
// environment) and standard error on a pipe, ended by their own process id when their
// owner goes, and by the kernel when the bench itself dies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vanto::bench {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// How the caller's line reaches the program; our end is always Caller().
enum class CallerLine {
  None,
  Socket,      // descriptor 3 is the program's end of a socketpair
  StandardIo,  // descriptors 0 and 1 are the program's end of a socketpair
  Pty,         // the program opens the slave by the path in pty_path_variable
};

struct SpawnSpec {
  std::filesystem::path program;  // run as argv[0]
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // the whole environment
  std::filesystem::path directory;                 // empty: the current one
  CallerLine caller_line = CallerLine::None;
  std::string pty_path_variable;  // set to the slave's path for CallerLine::Pty
  bool stderr_pipe = false;       // else standard error goes to /dev/null
  bool search_path = false;       // program is a name looked up on PATH
  // Socket lines: the buffers of both ends, in bytes (0: the host's own), as a slow or
  // congested line has them.
  int socket_buffer = 0;
  // A local console: standard input and output on a pty of this many rows and columns
  // (0: /dev/null, as on a host whose doors run headless); our end is Console().
  unsigned short console_rows = 0;
  unsigned short console_columns = 0;
};

class ChildProcess {
 public:
  explicit ChildProcess(const SpawnSpec& spec);
  ~ChildProcess();  // SIGTERM and reap when still running, close our ends
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess& operator=(ChildProcess&&) = delete;

  pid_t Pid() const { return pid_; }
  // Our end of the caller's line (non-blocking), -1 when there is none or it was hung up.
  int Caller() const { return caller_; }
  // Closes our end of the caller's line, as a caller who hangs up.
  void HangUp();
  // The read end of standard error (non-blocking), -1 when it is not a pipe.
  int Stderr() const { return stderr_; }
  // The master of the local console's pty (non-blocking), -1 when there is none.
  int Console() const { return console_; }
  // The exit status (or 128 + signal) once it has ended within timeout.
  std::optional<int> Wait(milliseconds timeout);
  void Terminate();

 private:
  pid_t pid_ = -1;
  int caller_ = -1;
  int pty_slave_ = -1;  // held open: reads on the master fail while no slave is open
  int stderr_ = -1;
  int console_ = -1;
  std::optional<int> status_;
};

// True when fd has bytes (or an end) within timeout.
bool WaitReadable(int fd, microseconds timeout);
// Reads without waiting; answers the count. Sets ended at end of file or an error.
size_t ReadAvailable(int fd, bool* ended = nullptr);
// The same, with the bytes appended to into.
size_t ReadAppend(int fd, std::string& into, bool* ended = nullptr);
// Reads until fd has been silent for quiet, at most limit in all; answers the count.
size_t ReadUntilQuiet(int fd, milliseconds quiet, milliseconds limit);
void WriteByte(int fd, char byte);

double Median(std::vector<double> values);

}  // namespace vanto::bench

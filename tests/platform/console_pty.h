// Runs a piece of a test in a child process whose standard input and output are a
// fresh 80 x 25 pty, as when a program runs in the sysop's terminal, and collects what
// the child sent to the terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace vanto::testing {

struct PtyChild {
  int result_fd = -1;  // a pipe back to the test
  int ready_fd = -1;
  // Tells the test to type its input now.
  void Ready() const {
    char byte = 'R';
    [[maybe_unused]] ssize_t n = write(ready_fd, &byte, 1);
  }
};

struct PtyRun {
  std::string terminal;  // everything the child sent to the terminal
  std::string results;   // what it wrote to result_fd
  int status = -1;
  termios modes_after{};  // the terminal's modes once the child is gone
};

inline std::string ReadAll(int fd) {
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

// input is typed into the terminal once the child calls Ready.
inline PtyRun RunInPty(const std::function<void(const PtyChild&)>& body, const std::string& input = "") {
  PtyRun run;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  std::string slave_name = ptsname(master);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  int results[2], ready[2];
  if (pipe(results) != 0 || pipe(ready) != 0) return run;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    close(master);
    close(results[0]);
    close(ready[0]);
    setenv("TERM", "xterm-256color", 1);
    body(PtyChild{results[1], ready[1]});
    std::fflush(stdout);
    _exit(0);
  }
  close(results[1]);
  close(ready[1]);
  fcntl(results[0], F_SETFL, O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[4096];
  bool master_open = true;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{master, POLLIN, 0}, {ready[0], POLLIN, 0}};
    int n = poll(fds, master_open ? 2 : 1, 50);
    if (n > 0 && (fds[1].revents & POLLIN)) {
      char byte;
      if (read(ready[0], &byte, 1) == 1 && !input.empty())
        [[maybe_unused]] ssize_t written = write(master, input.data(), input.size());
    }
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        run.terminal.append(buffer, static_cast<size_t>(got));
        continue;
      }
    }
    if (waitpid(child, &run.status, WNOHANG) == child) break;
  }
  if (run.status == -1) {
    kill(child, SIGKILL);
    waitpid(child, &run.status, 0);
  }
  tcgetattr(master, &run.modes_after);
  run.results = ReadAll(results[0]);
  close(results[0]);
  close(ready[0]);
  close(master);
  return run;
}

}  // namespace vanto::testing

#include "support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/exec_arguments.h"

namespace vanto::testing {

#ifndef VANTO_TEST_BINARY_DIR
#define VANTO_TEST_BINARY_DIR "."
#endif

std::filesystem::path VantoBinary() { return std::filesystem::path(VANTO_TEST_BINARY_DIR) / "vanto"; }
std::filesystem::path VantoIdxBinary() {
  return std::filesystem::path(VANTO_TEST_BINARY_DIR) / "vantoidx";
}
std::filesystem::path VantoMenuBinary() {
  return std::filesystem::path(VANTO_TEST_BINARY_DIR) / "vanto-menu";
}

ProcessResult RunProcess(const ProcessSpec& spec) {
  ProcessResult result;
  // Close-on-exec, so that a process another thread starts meanwhile does not keep
  // them open; dup2 clears the flag on the child's copies.
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    return result;
  }
  // Everything the child needs is made before the fork: a test may run this from one
  // thread while others allocate. A child that took the allocator's lock held by another
  // thread would hang, holding every descriptor of the test (other programs' lines among
  // them) for ever.
  ExecArguments exec(spec.argv0.empty() ? spec.program.string() : spec.argv0, spec.arguments,
                     spec.environment);
  const std::string directory = spec.directory.string();
  const std::string program = spec.program.string();

  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), exec.Argv(), exec.Envp());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (spec.input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  }
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() + spec.deadline;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
    if (!out_open) fds[0].fd = -1;
    if (!err_open) fds[1].fd = -1;
    poll(fds, in_pipe[1] >= 0 ? 3 : 2, static_cast<int>(left.count()));
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        (i == 0 ? out_open : err_open) = false;
      }
    }
    if (in_pipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in_pipe[1], spec.input.data() + written, spec.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == spec.input.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  return result;
}

}  // namespace vanto::testing

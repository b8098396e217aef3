// Records what a caller receives: runs the door with one end of a socket pair as FOSSIL
// port 0, sends the given keys once the screen is quiet, and writes every byte the
// caller received up to then into a file (CP437 and ANSI, as on the line). Then leaves
// with ESC ESC.
//   capture_caller <out-file> <keys> <program> [arguments...]
// Keys are bytes; "\e" in them stands for ESC.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Reads until the line has been quiet for quiet_ms.
void ReadUntilQuiet(int fd, std::string& received, int quiet_ms) {
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) return;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    received.append(buffer, static_cast<size_t>(n));
  }
}

std::string Unescape(const std::string& keys) {
  std::string out;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\\' && i + 1 < keys.size() && keys[i + 1] == 'e') {
      out.push_back('\x1B');
      ++i;
    } else {
      out.push_back(keys[i]);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: capture_caller <out-file> <keys> <program> [arguments...]\n");
    return 2;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pair[1], 3);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("VANTO_PORT0", "fd:3", 1);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  close(pair[1]);
  std::string received;
  ReadUntilQuiet(pair[0], received, 1500);
  std::string keys = Unescape(argv[2]);
  for (char key : keys) {
    if (write(pair[0], &key, 1) != 1) break;
    ReadUntilQuiet(pair[0], received, 200);
  }
  ReadUntilQuiet(pair[0], received, 500);
  // The picture is the screen from the last clear on (the backdrop's own).
  size_t start = received.rfind("\x1B[2J");
  std::ofstream(argv[1], std::ios::binary) << received.substr(start == std::string::npos ? 0 : start);
  if (write(pair[0], "\x1B\x1B", 2) != 2) return 1;
  std::string rest;
  ReadUntilQuiet(pair[0], rest, 2000);
  close(pair[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The reference program: as little as a C++ program on the door's libraries can be.
// "wait" blocks in poll on descriptor 3 until the other end closes; "tick" wakes from
// that poll every 100 ms, as a program that checks its line on a timer would, and does
// nothing else; "echo" sends back every byte that arrives there until the other end
// closes.
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  // The libraries are loaded and used, as the door's are.
  const std::string mode = argc > 1 ? argv[1] : "wait";
  if (curses_version() == nullptr) return 2;
  char buffer[4096];
  for (;;) {
    pollfd line{3, POLLIN, 0};
    if (poll(&line, 1, mode == "tick" ? 100 : -1) < 0) continue;
    if (mode != "echo") {
      if ((line.revents & (POLLHUP | POLLERR)) != 0) return 0;
      continue;
    }
    ssize_t got = read(3, buffer, sizeof buffer);
    if (got <= 0) return 0;
    if (write(3, buffer, static_cast<size_t>(got)) != got) return 1;
  }
}

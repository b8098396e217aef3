// Lets a person be the demo's caller: waits on a loopback port for one telnet
// connection, then runs the door with that socket as FOSSIL port 0 (telnet:<fd>).
//   listen_for_caller <port> <program> [arguments...]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: listen_for_caller <port> <program> [arguments...]\n");
    return 2;
  }
  int port = std::atoi(argv[1]);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0) {
    std::perror("listen_for_caller");
    return 1;
  }
  std::fprintf(stderr, "Waiting for a caller: telnet localhost %d\n", port);
  int caller = accept(listener, nullptr, nullptr);
  close(listener);
  if (caller < 0) {
    std::perror("accept");
    return 1;
  }
  fcntl(caller, F_SETFD, 0);  // the door inherits it
  std::string channel = "telnet:" + std::to_string(caller);
  setenv("VANTO_PORT0", channel.c_str(), 1);
  execv(argv[2], argv + 2);
  std::perror("execv");
  return 1;
}

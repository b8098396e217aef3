#include "platform/posix/door32_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "records/door32_sys.h"

namespace vanto {

namespace {

// getcwd sizes its own buffer rather than a PATH_MAX array on the stack.
std::string CurrentDirectory() {
  char* current = ::getcwd(nullptr, 0);
  if (current == nullptr) return "unknown";
  std::string directory = current;
  std::free(current);
  return directory;
}

// The file's first bytes; nothing, with the host's cause, when it cannot be read. A
// FIFO or a device would block or never end, so only a regular file is read.
std::optional<std::string> ReadHead(const std::string& path, std::string& cause) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    cause = std::strerror(errno);
    return std::nullopt;
  }
  std::string contents(kDoor32ReadLimit, '\0');
  size_t got = 0;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    cause = S_ISDIR(info.st_mode) ? "a directory" : "not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  while (got < contents.size()) {
    const ssize_t n = ::read(fd, contents.data() + got, contents.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      cause = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  contents.resize(got);
  return contents;
}

}  // namespace

std::optional<ChannelAddress> ReadDoor32Channel(const std::string& path, std::string& reason) {
  const std::optional<Door32Line> line = ReadDoor32Line(path, ReadHead, CurrentDirectory(), reason);
  if (!line) return std::nullopt;
  ChannelAddress address;
  switch (line->kind) {
    case Door32LineKind::Local:
      address.kind = ChannelKind::Local;
      return address;
    case Door32LineKind::Serial:
      address.kind = ChannelKind::Descriptor;
      break;
    case Door32LineKind::Telnet:
      address.kind = ChannelKind::Telnet;
      break;
  }
  if (line->handle > static_cast<uint64_t>(INT_MAX)) {
    reason = path + " line 2: " + std::to_string(line->handle) + " is not a descriptor";
    return std::nullopt;
  }
  address.descriptor = static_cast<int>(line->handle);
  return address;
}

}  // namespace vanto

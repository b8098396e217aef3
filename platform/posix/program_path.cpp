#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/host_platform.h"

namespace vanto {

std::string ProgramPath(const char* argv0) {
  if (argv0 != nullptr && std::strchr(argv0, '/') != nullptr) return argv0;
  // Found on PATH: the host knows which file it started. The link may be longer than
  // any fixed buffer, so grow until it fits.
  std::string target(256, '\0');
  while (true) {
    const ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) return argv0 != nullptr ? argv0 : "";
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace vanto

// DOOR32.SYS, the drop file in which a BBS hands a 32-bit door its caller's line:
// line 1 the kind of line, line 2 its handle (a descriptor, a SOCKET or a COM
// HANDLE). Only these two lines are read; the rest (BBS name, caller, time left)
// belongs to the BBS. Pure: the host reads the file and hands its bytes in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vanto {

enum class Door32LineKind : uint8_t { Local = 0, Serial = 1, Telnet = 2 };

struct Door32Line {
  Door32LineKind kind = Door32LineKind::Local;
  uint64_t handle = 0;  // not read for a local call
};

// The line, or why there is none: a reason that names the file, the line and what was
// expected there (`DOOR32.SYS line 2: "abc" is not a handle number`).
struct Door32Reading {
  std::optional<Door32Line> line;
  std::string failure;
};

// Enough for the two lines read; a host reads at most this much of the file.
inline constexpr size_t kDoor32ReadLimit = 64 * 1024;

// file_name is the file as the sysop named it, for the reason.
Door32Reading ParseDoor32Sys(std::string_view contents, std::string_view file_name);

// The reason for a file that cannot be read at all: the name, the host's cause, and the
// directory a relative name is looked up in (BBSes write the file there).
std::string Door32UnreadableReason(std::string_view file_name, std::string_view cause,
                                   std::string_view current_directory);

// The host's bounded read of a regular file: its first kDoor32ReadLimit bytes, or
// nothing with the host's cause.
using Door32HeadReader = std::function<std::optional<std::string>(const std::string& path,
                                                                  std::string& cause)>;
// The file read by the host and parsed: the line, or nothing with the reason.
std::optional<Door32Line> ReadDoor32Line(const std::string& path, const Door32HeadReader& read_head,
                                         std::string_view current_directory, std::string& reason);

}  // namespace vanto

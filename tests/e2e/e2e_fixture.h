// What every end-to-end test starts from: a whole BBS of its own in a temporary
// directory, and readers for the node's menu file that the hand-back rewrites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/ra_writer.h"

namespace vanto::e2e {

struct E2eBbs {
  testing::TempDir temp;
  testing::RaInstallation bbs{temp.path()};
};

// A menu file holds 464-byte records; the type byte is at 0 and the command data, a
// length byte and up to 135 characters, at 276. Records count from 1.
inline constexpr size_t kMenuRecord = 464;
inline constexpr size_t kMenuCommandAt = 276;

inline int MenuType(const testing::Bytes& menu, size_t record) {
  size_t at = (record - 1) * kMenuRecord;
  return at < menu.size() ? menu[at] : -1;
}

inline std::string MenuCommand(const testing::Bytes& menu, size_t record) {
  size_t at = (record - 1) * kMenuRecord + kMenuCommandAt;
  if (at >= menu.size()) return "<no record>";
  size_t length = menu[at];
  if (length > 135 || at + 1 + length > menu.size()) return "<bad length>";
  return std::string(menu.begin() + static_cast<std::ptrdiff_t>(at + 1),
                     menu.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
}

}  // namespace vanto::e2e

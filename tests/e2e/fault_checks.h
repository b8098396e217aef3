// What every fault test asks of a door that has ended: how the node's menu file came
// out (untouched, or rewritten whole by the hand-back), whether the sysop's terminal got
// its modes and cursor back, and what a still running door has cost in processor time.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "support/ra_writer.h"

namespace vanto::e2e {

inline constexpr size_t kHandBackBytes = 2 * kMenuRecord;

// The menu file the hand-back writes from the old one: the old first 928 bytes (zeros
// where the file was shorter), record 2 typed 1 with the command in its data field.
inline testing::Bytes RewrittenMenu(const testing::Bytes& before, const std::string& command) {
  testing::Bytes after(kHandBackBytes, 0);
  std::copy_n(before.begin(), std::min(before.size(), after.size()), after.begin());
  after[kMenuRecord] = 1;
  after[kMenuRecord + kMenuCommandAt] = static_cast<uint8_t>(command.size());
  std::copy(command.begin(), command.end(), after.begin() + kMenuRecord + kMenuCommandAt + 1);
  return after;
}

enum class MenuOutcome { Untouched, Rewritten, Broken };

inline const char* OutcomeName(MenuOutcome outcome) {
  switch (outcome) {
    case MenuOutcome::Untouched: return "untouched";
    case MenuOutcome::Rewritten: return "rewritten";
    case MenuOutcome::Broken: return "BROKEN";
  }
  return "?";
}

// Untouched byte for byte, or exactly what a hand-back with command makes of before.
inline MenuOutcome ClassifyMenu(const testing::Bytes& before, const testing::Bytes& now,
                                const std::string& command) {
  if (now == before) return MenuOutcome::Untouched;
  if (now == RewrittenMenu(before, command)) return MenuOutcome::Rewritten;
  return MenuOutcome::Broken;
}

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// The sysop's pty has the modes it had before the door started, and the cursor shows.
inline void ExpectHostTerminalRestored(DoorSession& door) {
  termios after{};
  ASSERT_EQ(tcgetattr(door.SysopSlave(), &after), 0);
  EXPECT_TRUE(SameModes(door.InitialSysopModes(), after))
      << "lflag " << std::hex << door.InitialSysopModes().c_lflag << " became " << after.c_lflag;
  EXPECT_TRUE(door.Sysop().CursorVisible()) << "the cursor is left hidden";
}

// User plus system time of a running process, in seconds; negative once it is gone.
inline double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks; the fields count after it.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n)
    if (n == 14 || n == 15) ticks += std::stod(field);  // utime, stime
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs one case per thread, at most width at a time: every door spends most of its life
// in the banner's waits, so cases that each need a whole door run side by side. The
// harness forks only with everything the child needs made beforehand, and assertions
// of GoogleTest are safe from any thread.
template <typename Case, typename Body>
void RunSideBySide(const std::vector<Case>& cases, Body body, size_t width = 8) {
  for (size_t first = 0; first < cases.size(); first += width) {
    std::vector<std::thread> threads;
    for (size_t i = first; i < std::min(cases.size(), first + width); ++i)
      threads.emplace_back([&cases, &body, i] { body(cases[i]); });
    for (std::thread& thread : threads) thread.join();
  }
}

inline const std::string kCarrierLost = "\xE2\x96\xA0 Error - Carrier lost\n";

}  // namespace vanto::e2e

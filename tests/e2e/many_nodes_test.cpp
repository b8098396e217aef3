// Many nodes of one BBS at once: a door per node, each with its own caller on a socket,
// its own node directory and its own menu file, while the indexer rewrites VANTO.IDX
// over and over. The callers press random keys (seeded) and leave at random: ESC ESC,
// a hang-up, a reset, some before the banner has ended. No door may crash, hang or spin,
// and every menu file ends untouched or rewritten whole by its own door.
//
// VANTO_MANY_NODES sets the number of nodes (50 by default), VANTO_MANY_NODES_SEED the
// seed of the callers.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/fault_checks.h"
#include "records/menu_records.h"
#include "support/process_runner.h"

namespace vanto::e2e {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

constexpr int kGroups = 4;
constexpr int kAreasPerGroup = 5;
constexpr double kCpuLimitSeconds = 2.0;
constexpr milliseconds kEndDeadline{6000};  // from the caller's leaving to the door's end

int EnvironmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// The file base in one of two versions, each header file replaced whole, so that the
// indexer's figures change between its runs while doors read the index.
void WriteFileBase(const testing::RaInstallation& bbs, int version) {
  for (int area = 1; area <= kGroups * kAreasPerGroup; ++area) {
    Bytes bytes;
    for (int file = 0; file < area + version * 10; ++file) {
      Bytes record = testing::EncodeFileHeader("F" + std::to_string(file) + ".ZIP", 1000 * area);
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    const fs::path path = bbs.FileBaseDir() / "HDR" / ("FDB" + std::to_string(area) + ".HDR");
    const fs::path temporary = path.string() + ".new";
    testing::WriteBytes(temporary, bytes);
    fs::rename(temporary, path);
  }
}

// A menu file that names its node, so that a door writing another node's file shows.
Bytes NodeMenu(int node) {
  Bytes bytes = testing::NodeMenuBytes("MAIN");
  MenuRecord prompt = testing::EncodeMenuItem({0, "Node " + std::to_string(node) + " changes areas", "", ""});
  std::copy(prompt.begin(), prompt.end(), bytes.begin());
  return bytes;
}

enum class Leave { EscEsc, Hangup, Reset, EarlyHangup };

const char* LeaveName(Leave leave) {
  switch (leave) {
    case Leave::EscEsc: return "ESC ESC";
    case Leave::Hangup: return "hang-up";
    case Leave::Reset: return "reset";
    case Leave::EarlyHangup: return "hang-up in the banner";
  }
  return "?";
}

// One caller's visit, drawn from its own seeded generator.
struct Script {
  std::vector<std::pair<milliseconds, std::string>> keys;  // pause before, then bytes
  Leave leave;
};

Script MakeScript(std::mt19937& random) {
  static const std::vector<std::string> kKeys = {
      "\x1B[A", "\x1B[B", "\x1B[C", "\x1B[D", std::string("\0H", 2), std::string("\0P", 2),
      std::string("\0I", 2), std::string("\0Q", 2), std::string("\0G", 2), std::string("\0O", 2),
      std::string("\0K", 2), std::string("\0M", 2), "2", "8", "4", "6", "9", "3", "7", "1",
      "\t", "\x1B", "x", "\r"};
  Script script;
  const int roll = std::uniform_int_distribution<int>(0, 99)(random);
  script.leave = roll < 40 ? Leave::EscEsc : roll < 70 ? Leave::Hangup : roll < 85 ? Leave::Reset
                                                                                    : Leave::EarlyHangup;
  if (script.leave == Leave::EarlyHangup) return script;
  const int count = std::uniform_int_distribution<int>(0, 25)(random);
  for (int i = 0; i < count; ++i) {
    std::string key;
    // Now and then a byte of any value, or several keys in one write.
    const int kind = std::uniform_int_distribution<int>(0, 19)(random);
    if (kind == 0) {
      key.push_back(static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)));
    } else {
      const int keys_at_once = kind == 1 ? 4 : 1;
      for (int k = 0; k < keys_at_once; ++k)
        key += kKeys[std::uniform_int_distribution<size_t>(0, kKeys.size() - 1)(random)];
    }
    script.keys.emplace_back(milliseconds{std::uniform_int_distribution<int>(5, 150)(random)}, key);
  }
  return script;
}

struct Node {
  int number = 0;
  Script script;
  std::unique_ptr<DoorSession> door;
  Bytes menu_before;
  size_t next_key = 0;
  Clock::time_point next_at{};
  bool on_screen = false;
  std::optional<Clock::time_point> left;  // when the caller left
  bool closed = false;                    // the harness has let go of the line
  double cpu = 0;
};

// A hand-back the door may have made: the caller's own group and area, or a real pair.
bool PlausibleCommand(const std::string& command, int node) {
  for (int g = 1; g <= kGroups; ++g)
    for (int a = 1; a <= kGroups * kAreasPerGroup; ++a) {
      const bool own = g == 1 + node % kGroups && a == 1 + (g - 1) * kAreasPerGroup;
      const bool member = a > (g - 1) * kAreasPerGroup && a <= g * kAreasPerGroup;
      if ((own || member) &&
          command == "FILEMENU /FG=" + std::to_string(g) + " /F=" + std::to_string(a))
        return true;
    }
  return false;
}

TEST(ManyNodes, DoorsOnEveryNodeEndCleanlyWhileTheIndexerRuns) {
  const int count = EnvironmentNumber("VANTO_MANY_NODES", 50);
  const unsigned seed = static_cast<unsigned>(EnvironmentNumber("VANTO_MANY_NODES_SEED", 1954));
  ASSERT_GT(count, 0);
  E2eBbs fixture;
  testing::RaInstallation& bbs = fixture.bbs;
  bbs.modem_port = 1;
  bbs.file_groups.clear();
  bbs.file_areas.clear();
  for (uint16_t g = 1; g <= kGroups; ++g) {
    bbs.file_groups.push_back({"Group " + std::to_string(g)});
    for (int a = 1; a <= kAreasPerGroup; ++a)
      bbs.file_areas.push_back({"Area " + std::to_string(g) + "." + std::to_string(a), {g, 0, 0, 0}});
  }
  bbs.cfg.stats_template = "$FILES files in $AREANAME";
  bbs.Write();
  WriteFileBase(bbs, 0);
  fs::create_symlink(testing::VantoBinary(), bbs.HomeDir() / "vanto");
  fs::create_symlink(testing::VantoIdxBinary(), bbs.HomeDir() / "vantoidx");
  testing::ProcessSpec indexer;
  indexer.program = bbs.HomeDir() / "vantoidx";
  indexer.environment = {{"RA", bbs.RaDir().string()}, {"PATH", "/usr/bin:/bin"}};
  indexer.directory = bbs.HomeDir();
  ASSERT_EQ(testing::RunProcess(indexer).status, 0);

  // Node n: its directory with its caller's EXITINFO.BBS, and VANTO-<n>.MNU.
  std::vector<Node> nodes(static_cast<size_t>(count));
  std::mt19937 scripts(seed);
  for (int n = 1; n <= count; ++n) {
    Node& node = nodes[static_cast<size_t>(n - 1)];
    node.number = n;
    node.script = MakeScript(scripts);
    CallerState caller = testing::RaInstallation::DefaultCaller();
    caller.FileGroup = static_cast<uint16_t>(1 + n % kGroups);
    caller.FileArea = static_cast<uint16_t>(1 + (caller.FileGroup - 1) * kAreasPerGroup);
    const fs::path directory = bbs.root / ("NODE" + std::to_string(n));
    testing::WriteBytes(directory / "EXITINFO.BBS", testing::EncodeExitInfo(caller));
    const fs::path menu = bbs.MenuDir() / ("VANTO-" + std::to_string(n) + ".MNU");
    testing::WriteBytes(menu, NodeMenu(n));
    node.menu_before = testing::ReadBytes(menu);
  }

  // The indexer runs over and over, each time over the other version of the file base.
  std::atomic<bool> stop{false};
  std::atomic<int> indexer_runs{0}, indexer_failures{0};
  std::thread indexing([&] {
    for (int version = 1; !stop.load(); version ^= 1) {
      WriteFileBase(bbs, version);
      if (testing::RunProcess(indexer).status != 0) ++indexer_failures;
      ++indexer_runs;
    }
  });

  const Clock::time_point start = Clock::now();
  for (Node& node : nodes) {
    SessionOptions options;
    options.write_installation = false;
    options.arguments = {std::to_string(node.number)};
    options.directory = bbs.root / ("NODE" + std::to_string(node.number));
    options.program = bbs.HomeDir() / "vanto";
    node.door = std::make_unique<DoorSession>(bbs, options);
    node.next_at = Clock::now();
  }

  // One thread drives every caller: read what each door sent, press the next key when
  // it is due, leave when the script is done, and watch each door's processor time.
  const Clock::time_point give_up = Clock::now() + milliseconds{120000};
  for (size_t running = nodes.size(); running > 0 && Clock::now() < give_up;) {
    running = 0;
    for (Node& node : nodes) {
      DoorSession& door = *node.door;
      door.Pump();
      if (door.Running()) {
        const double cpu = ProcessCpuSeconds(door.Pid());
        if (cpu >= 0) node.cpu = cpu;
      }
      const Clock::time_point now = Clock::now();
      if (!door.Running()) {
        if (!node.closed && !node.left) node.left = now;  // it ended by itself (a random key)
        if (!node.closed) door.Hangup();
        node.closed = true;
        continue;
      }
      ++running;
      if (node.left) {
        if (now - *node.left > kEndDeadline) door.Signal(SIGKILL);  // reported below
        continue;
      }
      if (node.script.leave == Leave::EarlyHangup) {
        if (door.RawBytesReceived().size() >= 200) {
          door.Hangup();
          node.closed = true;
          node.left = now;
        }
        continue;
      }
      if (!node.on_screen) {
        node.on_screen = door.Caller().Contains("Area ");
        if (!node.on_screen) continue;
        node.next_at = now;
      }
      if (now < node.next_at) continue;
      if (node.next_key < node.script.keys.size()) {
        door.SendCaller(node.script.keys[node.next_key].second);
        ++node.next_key;
        if (node.next_key < node.script.keys.size())
          node.next_at = now + node.script.keys[node.next_key].first;
        continue;
      }
      node.left = now;
      switch (node.script.leave) {
        case Leave::EscEsc:
          // A lone ESC the random keys left armed would make these three: send them
          // apart from any sequence, as a caller presses them.
          door.SendCaller("x\x1B\x1B");
          break;
        case Leave::Hangup:
          door.Hangup();
          node.closed = true;
          break;
        case Leave::Reset:
          door.Reset();
          node.closed = true;
          break;
        case Leave::EarlyHangup:
          break;
      }
    }
    std::this_thread::sleep_for(milliseconds{5});
  }
  stop = true;
  indexing.join();
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);

  int by_leave[4] = {}, handed_back = 0, carrier_lost = 0;
  double most_cpu = 0;
  for (Node& node : nodes) {
    DoorSession& door = *node.door;
    SCOPED_TRACE("node " + std::to_string(node.number) + ", " + LeaveName(node.script.leave) +
                 " after " + std::to_string(node.next_key) + " key presses");
    ++by_leave[static_cast<int>(node.script.leave)];
    most_cpu = std::max(most_cpu, node.cpu);
    const std::optional<int> status = door.WaitExit(milliseconds{0});
    ASSERT_TRUE(status.has_value()) << "never ended\n" << door.Dump();
    ASSERT_TRUE(node.left.has_value());
    EXPECT_LE(std::chrono::duration_cast<milliseconds>(door.ExitTime() - *node.left), kEndDeadline)
        << door.Dump();
    EXPECT_EQ(*status, 0) << door.Dump();
    EXPECT_LT(node.cpu, kCpuLimitSeconds) << "processor time of the door";

    const Bytes menu = testing::ReadBytes(bbs.MenuDir() / ("VANTO-" + std::to_string(node.number) + ".MNU"));
    if (menu == node.menu_before) {
      EXPECT_NE(node.script.leave, Leave::EscEsc) << "ESC ESC hands back\n" << door.Dump();
      EXPECT_EQ(door.Stderr(), kCarrierLost) << door.Dump();
      ++carrier_lost;
    } else {
      const std::string command = MenuCommand(menu, 2);
      EXPECT_EQ(menu, RewrittenMenu(node.menu_before, command)) << "the menu is not whole";
      EXPECT_TRUE(PlausibleCommand(command, node.number)) << command;
      EXPECT_EQ(door.Stderr(), "") << door.Dump();
      ++handed_back;
    }
    ExpectHostTerminalRestored(door);
  }
  EXPECT_EQ(indexer_failures.load(), 0);
  EXPECT_GT(indexer_runs.load(), 0);
  EXPECT_EQ(testing::ReadBytes(bbs.HomeDir() / "VANTO.IDX").size(),
            8u * static_cast<size_t>(kGroups * kAreasPerGroup));
  std::printf(
      "%d nodes in %lld ms: %d ESC ESC, %d hang-ups, %d resets, %d hang-ups in the banner; "
      "%d handed back, %d carrier lost; %d indexer runs; most processor time of a door %.2f s\n",
      count, static_cast<long long>(took.count()), by_leave[0], by_leave[1], by_leave[2],
      by_leave[3], handed_back, carrier_lost, indexer_runs.load(), most_cpu);
}

}  // namespace
}  // namespace vanto::e2e

#include "bench/slow_line_bench.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/stall_bench.h"
#include "e2e/example_door.h"

namespace vanto::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kModemBytesPerSecond = 240.0;  // 2400 bps, ten bits a byte
constexpr milliseconds kPaceTick{50};
constexpr size_t kBytesPerTick = 12;            // 240 bytes a second
// The smallest buffers the host allows: a line that holds hardly anything the caller
// has not read.
constexpr int kSmallBuffer = 1024;
// A screen is complete when the caller, reading at the pace, finds nothing for this long.
constexpr milliseconds kScreenQuiet{1500};
// The intro's own pace: two sweeps of fifteen steps of six 5 ms waits.
constexpr double kIntroSeconds = 0.9;

// The examples' files over eight groups of twenty areas, every group and area described.
DoorInstall ExampleDoor(const fs::path& door) {
  return DoorInstall(door, [](testing::RaInstallation& bbs) { e2e::InstallExamples(bbs, 20, true); });
}

// The door with its caller on a socket whose buffers are socket_buffer bytes (0: the
// host's own).
SpawnSpec OnSocket(const DoorInstall& install, int socket_buffer) {
  SpawnSpec spec = install.Door(LineKind::Socket);
  spec.socket_buffer = socket_buffer;
  return spec;
}

// Reads at most kBytesPerTick every tick until the line has been silent for quiet;
// answers the bytes read and when the last of them came.
size_t ReadAtModemPace(int fd, Clock::time_point& last_byte) {
  size_t total = 0;
  char buffer[kBytesPerTick];
  Clock::time_point silent_since = Clock::now();
  const Clock::time_point limit = Clock::now() + milliseconds(120000);
  while (Clock::now() - silent_since < kScreenQuiet) {
    if (Clock::now() > limit) throw std::runtime_error("the screen was not complete within 120 s");
    std::this_thread::sleep_for(kPaceTick);
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      total += static_cast<size_t>(got);
      last_byte = silent_since = Clock::now();
    } else if (got == 0) {
      throw std::runtime_error("the door closed the line");
    }
  }
  return total;
}

TableRow ModemScreenRow(const DoorInstall& install) {
  const Clock::time_point started = Clock::now();
  ChildProcess door(OnSocket(install, kSmallBuffer));
  Clock::time_point last_byte = started;
  const size_t bytes = ReadAtModemPace(door.Caller(), last_byte);
  const double seconds = std::chrono::duration<double>(last_byte - started).count();
  const double own = static_cast<double>(bytes) / kModemBytesPerSecond;
  TableRow row;
  row.figure = "start to a complete selection screen, the caller reading 240 bytes a second";
  row.measured = Fixed(seconds, 2) + " s (" + std::to_string(bytes) + " bytes)";
  row.budget = "within the intro's own 0.9 s + 0.6 s of those bytes' time";
  row.reference = Fixed(own, 2) + " s, those bytes at 240 bytes a second";
  row.ratio = seconds / own;
  row.pass = seconds <= own + kIntroSeconds + 0.6;
  return row;
}

// Bytes a caller reading at once gets for the first screen and for the moves of a key:
// a group Down (a new list of areas, its description) and an area Down (two lines, the
// statistics line, the description), each the largest of several; beside what drawing
// the panes the key redraws costs when every one of their cells is sent once.
std::vector<TableRow> KeyBytesRows(const DoorInstall& install) {
  ChildProcess door(OnSocket(install, 0));
  if (!WaitReadable(door.Caller(), milliseconds(5000))) throw std::runtime_error("the door sent nothing");
  // The intro's steps are 5 ms apart: the screen is complete when the line falls silent.
  const size_t first_screen = ReadUntilQuiet(door.Caller(), milliseconds(300), milliseconds(10000));
  std::vector<TableRow> rows;
  auto key_bytes = [&door](const char* key) {
    ReadUntilQuiet(door.Caller(), milliseconds(5), milliseconds(200));
    std::string got;
    for (const char* c = key; *c != '\0'; ++c) WriteByte(door.Caller(), *c);
    if (!WaitReadable(door.Caller(), milliseconds(2000))) throw std::runtime_error("no answer to a key");
    const Clock::time_point until = Clock::now() + milliseconds(1000);
    for (Clock::time_point quiet = Clock::now(); Clock::now() - quiet < milliseconds(50) && Clock::now() < until;) {
      if (ReadAppend(door.Caller(), got) > 0) quiet = Clock::now();
      std::this_thread::sleep_for(milliseconds(1));
    }
    return got.size();
  };
  size_t group_down = 0, area_down = 0;
  for (int i = 0; i < 5; ++i) group_down = std::max(group_down, key_bytes("\x1B[B"));
  key_bytes("\x1B[C");
  for (int i = 0; i < 10; ++i) area_down = std::max(area_down, key_bytes("\x1B[B"));
  // The examples' panes: 13 lines of 40 in each, a statistics line of 38 and a
  // description of five lines of 30.
  constexpr size_t kAreaPaneCells = 13 * 40 + 38 + 5 * 30;
  constexpr size_t kGroupPaneCells = 13 * 40;
  auto row = [](const std::string& figure, size_t bytes, size_t budget, size_t cells) {
    TableRow r;
    r.figure = figure;
    r.measured = std::to_string(bytes) + " bytes, the largest";
    r.budget = "at most " + std::to_string(budget) + " bytes";
    r.reference = std::to_string(cells) + " bytes, every cell of what it redraws sent once";
    r.ratio = static_cast<double>(bytes) / static_cast<double>(cells);
    r.pass = bytes <= budget;
    return r;
  };
  constexpr size_t kScreenCells = 80 * 25;
  rows.push_back(row("bytes to the caller for the first screen, the intro included", first_screen,
                     4000, kScreenCells));
  rows.back().measured = std::to_string(first_screen) + " bytes";
  rows.push_back(row("bytes to the caller for an area-pane Down, the examples, 8 groups of 20 areas",
                     area_down, 300, kAreaPaneCells));
  rows.push_back(row("bytes to the caller for a group-pane Down, the same", group_down, 700,
                     kAreaPaneCells + kGroupPaneCells));
  return rows;
}

TableRow IntroHangUpRow(const DoorInstall& install, int runs) {
  std::vector<double> took;
  for (int i = 0; i < runs; ++i) {
    ChildProcess door(OnSocket(install, 0));
    if (!WaitReadable(door.Caller(), milliseconds(5000)))
      throw std::runtime_error("the door sent nothing within 5 s");
    std::this_thread::sleep_for(milliseconds(50));
    const Clock::time_point hung_up = Clock::now();
    door.HangUp();
    if (!door.Wait(milliseconds(5000))) throw std::runtime_error("no end within 5 s of a hang-up");
    took.push_back(std::chrono::duration<double>(Clock::now() - hung_up).count());
  }
  const double longest = *std::max_element(took.begin(), took.end());
  TableRow row;
  row.figure = "hang-up 0.05 s into the intro to the door's end";
  row.measured = Fixed(longest, 3) + " s, the longest of " + std::to_string(runs);
  row.budget = "at most 1.5 s";
  row.reference = "the 1 s pause after a lost carrier";
  row.ratio = longest / 1.0;
  row.pass = longest <= 1.5;
  return row;
}

}  // namespace

std::vector<TableRow> RunSlowLineBenchmarks(const BenchOptions& options, const ProgramPaths& programs) {
  const DoorInstall install = ExampleDoor(programs.door);
  std::vector<TableRow> rows;
  try {
    rows.push_back(ModemScreenRow(install));
  } catch (const std::exception& error) {
    rows.push_back(BrokenRow("start to a complete selection screen at 240 bytes a second",
                             error.what()));
  }
  try {
    for (TableRow& row : KeyBytesRows(install)) rows.push_back(std::move(row));
  } catch (const std::exception& error) {
    rows.push_back(BrokenRow("bytes to the caller for a key", error.what()));
  }
  try {
    rows.push_back(StallRow(install, options.quick));
  } catch (const std::exception& error) {
    rows.push_back(BrokenRow("a caller who stops reading and reads again", error.what()));
  }
  try {
    rows.push_back(IntroHangUpRow(install, options.quick ? 1 : 5));
  } catch (const std::exception& error) {
    rows.push_back(BrokenRow("hang-up 0.05 s into the intro to the door's end", error.what()));
  }
  return rows;
}

}  // namespace vanto::bench

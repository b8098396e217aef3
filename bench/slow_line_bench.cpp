#include "bench/slow_line_bench.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/example_door.h"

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

struct ExampleInstall {
  testing::TempDir temp;
  testing::RaInstallation bbs{temp.path()};
  fs::path program;

  explicit ExampleInstall(const fs::path& door) {
    testing::WriteExampleDoor(bbs, VANTO_BENCH_EXAMPLES);
    program = bbs.HomeDir() / "vanto";
    fs::create_symlink(door, program);
  }
  SpawnSpec Door(int socket_buffer) const {
    SpawnSpec spec;
    spec.program = program;
    spec.arguments = {"1"};
    spec.environment = {{"RA", bbs.RaDir().string()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"},
                        {"VANTO_PORT0", "fd:3"}};
    spec.directory = bbs.NodeDir();
    spec.caller_line = CallerLine::Socket;
    spec.socket_buffer = socket_buffer;
    return spec;
  }
};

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

TableRow ModemScreenRow(const ExampleInstall& install) {
  const Clock::time_point started = Clock::now();
  ChildProcess door(install.Door(kSmallBuffer));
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

TableRow IntroHangUpRow(const ExampleInstall& install, int runs) {
  std::vector<double> took;
  for (int i = 0; i < runs; ++i) {
    ChildProcess door(install.Door(0));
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
  const ExampleInstall install(programs.door);
  std::vector<TableRow> rows;
  try {
    rows.push_back(ModemScreenRow(install));
  } catch (const std::exception& error) {
    rows.push_back(BrokenRow("start to a complete selection screen at 240 bytes a second",
                             error.what()));
  }
  try {
    rows.push_back(IntroHangUpRow(install, options.quick ? 1 : 5));
  } catch (const std::exception& error) {
    rows.push_back(BrokenRow("hang-up 0.05 s into the intro to the door's end", error.what()));
  }
  return rows;
}

}  // namespace vanto::bench

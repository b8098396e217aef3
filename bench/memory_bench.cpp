#include "bench/memory_bench.h"

#include <array>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/bench_bbs.h"
#include "bench/proc_stats.h"

namespace vanto::bench {
namespace {

// A caller's keys before the memory is read: ten group changes down and ten back up.
constexpr int kKeys = 20;
// How much more of its own memory a door with its console in a 200 x 50 window may
// hold than in 80 x 25 (resident pages of the program and libraries vary by more).
constexpr double kWindowMarginMb = 0.05;
// What an area may add to a waiting door: its catalogue entry of 48 bytes, and room
// for what the lists round up to.
constexpr double kBytesPerAreaBudget = 64.0;

// Reads every line of the doors until all of them have been silent together for quiet:
// a console's pty left unread would in the end hold its door's drawing back.
void AwaitQuiet(const std::vector<ChildProcess*>& doors, milliseconds quiet) {
  const Clock::time_point deadline = Clock::now() + milliseconds(10000);
  for (bool silent = false; !silent;) {
    if (Clock::now() > deadline) throw std::runtime_error("a door kept drawing for 10 s");
    std::this_thread::sleep_for(quiet);
    silent = true;
    for (ChildProcess* door : doors) {
      silent = ReadAvailable(door->Caller()) == 0 && silent;
      if (door->Console() >= 0) silent = ReadAvailable(door->Console()) == 0 && silent;
    }
  }
  for (ChildProcess* door : doors)
    if (door->Wait(milliseconds(0))) throw std::runtime_error("a door ended");
}

// The doors at their first screens, then the same keys to each, every answer drawn.
void DriveToWait(const std::vector<ChildProcess*>& doors) {
  for (ChildProcess* door : doors)
    if (!WaitReadable(door->Caller(), milliseconds(5000)))
      throw std::runtime_error("a door sent nothing within 5 s");
  AwaitQuiet(doors, milliseconds(300));
  for (int key = 0; key < kKeys; ++key) {
    for (ChildProcess* door : doors) WriteByte(door->Caller(), key % 2 == 0 ? '2' : '8');
    AwaitQuiet(doors, milliseconds(30));
  }
  std::this_thread::sleep_for(milliseconds(300));
}

// Resident, and the door's own pages (heap, stack, written data): a lone door's private
// dirty memory would also count the program's pages the page cache has not written back.
struct DoorMemory {
  uint64_t rss_kb = 0;
  uint64_t anonymous_kb = 0;
};

DoorMemory MemoryOf(const ChildProcess& door) {
  return {StatusKb(door.Pid(), "VmRSS"), RollupKb(door.Pid(), "Anonymous")};
}

// A door waiting with its local console on a terminal of the given size.
DoorMemory ConsoleDoorMemory(const DoorInstall& install, unsigned short rows,
                             unsigned short columns) {
  SpawnSpec spec = install.Door();
  spec.console_rows = rows;
  spec.console_columns = columns;
  spec.environment["TERM"] = "xterm-256color";
  ChildProcess door(spec);
  DriveToWait({&door});
  return MemoryOf(door);
}

std::string Described(const DoorMemory& m) {
  return Fixed(KbToMb(m.rss_kb), 2) + " MB (anonymous " + Fixed(KbToMb(m.anonymous_kb), 3) + " MB)";
}

}  // namespace

std::vector<TableRow> ConsoleMemoryRows(const DoorInstall& install) {
  DoorMemory headless;
  {
    ChildProcess door(install.Door());
    DriveToWait({&door});
    headless = MemoryOf(door);
  }
  const DoorMemory small = ConsoleDoorMemory(install, 25, 80);
  const DoorMemory large = ConsoleDoorMemory(install, 50, 200);

  TableRow at_80;
  at_80.figure = "memory of one waiting door with its local console in an 80 x 25 window, resident";
  at_80.measured = Described(small);
  at_80.budget = "under 4 MB";
  at_80.reference = Described(headless) + ", the same door headless";
  at_80.ratio = static_cast<double>(small.rss_kb) / static_cast<double>(headless.rss_kb);
  at_80.pass = small.rss_kb < 4 * 1024;

  TableRow at_200;
  at_200.figure = "memory of one waiting door with its local console in a 200 x 50 window, resident";
  at_200.measured = Described(large);
  at_200.budget = "under 4 MB; anonymous at most " + Fixed(kWindowMarginMb, 2) + " MB above 80 x 25";
  at_200.reference = Described(small) + ", the door in 80 x 25";
  at_200.ratio = static_cast<double>(large.rss_kb) / static_cast<double>(small.rss_kb);
  at_200.pass = large.rss_kb < 4 * 1024 &&
                KbToMb(large.anonymous_kb) - KbToMb(small.anonymous_kb) <= kWindowMarginMb;
  return {at_80, at_200};
}

TableRow InstallationMemoryRow(const BenchOptions& options, const ProgramPaths& programs) {
  constexpr std::array<uint16_t, 3> kAreas = {10, 255, kLargestAreas};
  const size_t count = options.quick ? 3 : 20;
  EnsureDescriptors(2 * count + 64);
  std::array<double, kAreas.size()> kb_each{};
  for (size_t i = 0; i < kAreas.size(); ++i) {
    const uint16_t areas = kAreas[i];
    const DoorInstall install(programs.door,
                              [areas](testing::RaInstallation& bbs) { WriteBbsOfAreas(bbs, areas); });
    ProcessSet doors = StartSet(count, install.Door());
    DriveToWait(Members({&doors}));
    uint64_t kb = 0;
    for (const ChildProcess& door : doors) kb += RollupKb(door.Pid(), "Private_Dirty");
    kb_each[i] = static_cast<double>(kb) / static_cast<double>(count);
  }
  ProcessSet minimal = StartSet(count, Waiter(programs, "wait"));
  std::this_thread::sleep_for(milliseconds(300));
  uint64_t minimal_kb = 0;
  for (const ChildProcess& p : minimal) minimal_kb += RollupKb(p.Pid(), "Private_Dirty");

  const double per_area =
      (kb_each.back() - kb_each.front()) * 1024.0 / static_cast<double>(kAreas.back() - kAreas.front());
  TableRow row;
  row.figure = "memory of a waiting door against the installation's size, private dirty a door (" +
               std::to_string(count) + " doors each)";
  row.measured = Fixed(kb_each[0] / 1024.0, 3) + " / " + Fixed(kb_each[1] / 1024.0, 3) + " / " +
                 Fixed(kb_each[2] / 1024.0, 3) + " MB at 10 / 255 / 2048 areas: " +
                 Fixed(per_area, 0) + " bytes an area";
  row.budget = "at most " + Fixed(kBytesPerAreaBudget, 0) + " bytes an area";
  row.reference = Fixed(KbToMb(minimal_kb) / static_cast<double>(count), 3) +
                  " MB, a minimal C++ program waiting beside them";
  row.ratio = kb_each.back() / kb_each.front();
  row.pass = per_area <= kBytesPerAreaBudget;
  return row;
}

}  // namespace vanto::bench

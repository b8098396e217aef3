// The door and the minimal program as processes, for the figures taken from outside:
// the largest catalogue installed once, the door started on each kind of caller's
// line, the wait for its first screen, and the time from a key to its answer.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/child_process.h"
#include "support/ra_writer.h"

namespace vanto::bench {

struct ProgramPaths {
  std::filesystem::path door;
  std::filesystem::path indexer;
  std::filesystem::path waiter;  // the minimal program on the same libraries
};

// The kinds of caller's line a sysop names in VANTO_PORT0.
enum class LineKind { Socket, Pty, StandardIo, Telnet };
inline constexpr std::array<LineKind, 4> kLineKinds = {LineKind::Socket, LineKind::Pty,
                                                       LineKind::StandardIo, LineKind::Telnet};
const char* LineKindName(LineKind kind);

// The largest catalogue (or the one write makes) with the door linked into its home
// directory.
struct DoorInstall {
  testing::TempDir temp;
  testing::RaInstallation bbs{temp.path()};
  std::filesystem::path program;

  explicit DoorInstall(const std::filesystem::path& door);
  DoorInstall(const std::filesystem::path& door,
              const std::function<void(testing::RaInstallation&)>& write);
  // The door on node 1 with its caller on the given kind of line.
  SpawnSpec Door(LineKind line = LineKind::Socket) const;
};

// A host with every node in the door: 250 nodes, 10 in a quick run.
size_t HostNodes(const BenchOptions& options);

// Processes started from one spec, ended (SIGTERM, then reaped) when the set goes.
using ProcessSet = std::vector<ChildProcess>;
ProcessSet StartSet(size_t count, const SpawnSpec& spec);
std::vector<ChildProcess*> Members(const std::vector<ProcessSet*>& sets);

// The bench holds our end of every line: a low soft limit on descriptors is raised as far
// as the hard one lets it; a hard limit below needed ends the measurement.
void EnsureDescriptors(size_t needed);

// The minimal program in one of its modes ("wait", "tick", "echo") on a socket.
SpawnSpec Waiter(const ProgramPaths& programs, const std::string& mode);

// Each door's first screen has been sent and it waits for a key: every line has
// carried bytes, then all stay silent together for a while.
void AwaitSelectionScreens(const std::vector<ChildProcess*>& doors);
// Every line has carried bytes within 5 s, then all stay silent together for quiet.
void AwaitSilence(const std::vector<ChildProcess*>& doors, milliseconds quiet);

// Milliseconds from a byte sent to the first byte back; the answer is read until the
// line is silent again, so the next key starts from a sleeping process.
double AnswerMs(ChildProcess& process, char key);
// keys answers back to back; alternate sends 2 and 8 (down and up), else x.
std::vector<double> AnswerTimes(ChildProcess& process, int keys, bool alternate);

double Ms(Clock::duration d);

}  // namespace vanto::bench

// The figures of doors that wait for a key: their processor time beside processes
// blocked in poll, their wake-ups on each kind of line, a key and a hang-up after the
// wait, and a host with many nodes in the door at once.
#pragma once

#include <vector>

#include "bench/bench_table.h"
#include "bench/door_processes.h"

namespace vanto::bench {

// A set of doors on sockets and a few on each kind of line wait through one window
// beside the references; then each socket door gets a key and the others hang up.
std::vector<TableRow> WaitingDoorRows(const BenchOptions& options, const DoorInstall& install,
                                      const ProgramPaths& programs);

// Many doors waiting through one window beside as many processes blocked in poll.
TableRow ManyWaitingDoorsRow(const BenchOptions& options, const DoorInstall& install,
                             const ProgramPaths& programs);

}  // namespace vanto::bench

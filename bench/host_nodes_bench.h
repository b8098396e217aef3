// What a host with every node in the door pays: the memory of its waiting doors beside as
// many minimal programs, and the time until every caller of doors started at once has
// the full selection screen, beside one door started alone.
#pragma once

#include <vector>

#include "bench/bench_table.h"
#include "bench/door_processes.h"

namespace vanto::bench {

// PSS summed over the waiting doors, and their private dirty memory, a door each.
std::vector<TableRow> HostMemoryRows(const BenchOptions& options, const DoorInstall& install,
                                     const ProgramPaths& programs);

// The doors started one right after another, as when a board comes back up with every
// node called, to the last caller's full selection screen.
TableRow HostStartRow(const BenchOptions& options, const DoorInstall& install);

}  // namespace vanto::bench

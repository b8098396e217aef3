// What a waiting door's memory depends on: the sysop's window, when the door draws its
// local console there, and the size of the installation, so that a change that makes
// an area or the console cost more shows.
#pragma once

#include <vector>

#include "bench/bench_table.h"
#include "bench/door_processes.h"

namespace vanto::bench {

// One door resident with its local console on a terminal of 80 x 25, then of 200 x 50,
// beside the same door headless.
std::vector<TableRow> ConsoleMemoryRows(const DoorInstall& install);

// Waiting doors' private dirty memory, a door each, at 10, 255 and 2048 areas.
TableRow InstallationMemoryRow(const BenchOptions& options, const ProgramPaths& programs);

}  // namespace vanto::bench

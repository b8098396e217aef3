// The figures of the caller's line: a caller who reads 240 bytes a second (a 2400 bps
// modem) through small buffers, from the door's start to a complete selection screen
// beside the time those bytes take at that pace; the bytes of the first screen and of a
// key, beside every cell of what it redraws sent once; and a caller who hangs up while
// the intro is on its way.
#pragma once

#include <vector>

#include "bench/bench_table.h"
#include "bench/door_processes.h"

namespace vanto::bench {

std::vector<TableRow> RunSlowLineBenchmarks(const BenchOptions& options, const ProgramPaths& programs);

}  // namespace vanto::bench

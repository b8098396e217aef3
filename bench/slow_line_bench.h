// The figures of a slow line: a caller who reads 240 bytes a second (a 2400 bps modem)
// through small buffers, from the door's start to a complete selection screen beside
// the time those bytes take at that pace; and a caller who hangs up while the intro is
// on its way.
#pragma once

#include <vector>

#include "bench/bench_table.h"
#include "bench/door_processes.h"

namespace vanto::bench {

std::vector<TableRow> RunSlowLineBenchmarks(const BenchOptions& options, const ProgramPaths& programs);

}  // namespace vanto::bench

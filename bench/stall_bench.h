// A caller who stops reading for a while and then reads everything: how long after its
// line has drained the next frame comes, for stalls of 0.6 to 4 s, with the caller's
// keys stopping at the stall or going on through it.
#pragma once

#include "bench/bench_table.h"
#include "bench/door_processes.h"

namespace vanto::bench {

TableRow StallRow(const DoorInstall& install, bool quick);

}  // namespace vanto::bench

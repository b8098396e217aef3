#!/bin/sh
# Builds the optimised programs and the benchmark suite in build/bench, runs every
# benchmark and prints one table: each figure, its budget, a reference measured in the
# same run, their ratio and pass or FAIL. A full run fails when a figure misses its
# budget.
#   sh scripts/bench.sh            the full run (a few minutes the first time, while
#                                  the indexer's file base of about 190 MB is made in /tmp)
#   sh scripts/bench.sh --quick    every benchmark once, briefly: does it still run? (CI)
#   sh scripts/bench.sh --only P   one part: waiting, answer, drawing, start, memory or indexer
# The waiting part: 30 doors on sockets and 3 on each kind of line (socket, pty, stdio,
# telnet) wait 10 s beside 30 processes blocked in poll and 30 that wake every 100 ms:
# their processor time, the wake-ups on each kind of line, then a key to each socket
# door and a hang-up of the others after that wait; and 250 doors wait 10 s beside 250
# blocked processes. The start part: one door to its first byte, and 250 doors started at
# once until every caller has its full selection screen, beside one door alone. The
# memory part: one door's resident size, and 250 waiting doors' PSS and private dirty
# memory a door, beside 250 minimal programs; a door with its local console in 80 × 25
# and 200 × 50 windows; and waiting doors' memory at 10, 255 and 2048 areas. A quick run waits 1 s with 3 doors, 1 of
# each kind, and uses 10 doors where a full run uses 250. docs/benchmarks.md says what
# each row measures.
# VANTO_BUILD_ROOT holds the build directory bench (default build); VANTO_JOBS sets the
# parallel jobs (default: every core).
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh
jobs=${VANTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
root=${VANTO_BUILD_ROOT:-build}
log=$root/bench-build.log
mkdir -p "$root"
if ! { cmake -S . -B "$root/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTO_TESTS=OFF \
         -DVANTO_BENCH=ON &&
       cmake --build "$root/bench" -j "$jobs" --target vanto_bench; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi
exec "$root/bench/bench/vanto_bench" "$@"

#!/bin/sh
# Builds the optimised programs and the benchmark suite in build/bench, runs every
# benchmark and prints one table: each figure, its budget, a reference measured in the
# same run, their ratio and pass or FAIL. A full run fails when a figure misses its
# budget.
#   sh scripts/bench.sh            the full run (a few minutes the first time, while
#                                  the indexer's file base of about 190 MB is made in /tmp)
#   sh scripts/bench.sh --quick    every benchmark once, briefly: does it still run? (CI)
#   sh scripts/bench.sh --only P   one part: waiting, answer, drawing, start, memory or indexer
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh
jobs=$(nproc 2>/dev/null || echo 2)
log=build/bench-build.log
mkdir -p build
if ! { cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTO_TESTS=OFF \
         -DVANTO_BENCH=ON &&
       cmake --build build/bench -j "$jobs" --target vanto_bench; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi
exec build/bench/bench/vanto_bench "$@"

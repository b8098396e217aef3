#!/bin/sh
# Builds the fuzz targets with clang (AddressSanitizer, UBSan, libFuzzer) and runs each
# one for the given number of seconds, starting from its kept inputs in
# fuzz/corpus/<target>; new inputs go to the build directory, a failing one is saved
# there and the script fails.
#
#   sh scripts/fuzz.sh [seconds-per-target] [target...]   default 10 seconds, every target
#   sh scripts/fuzz.sh --regress [target...]              the kept inputs once each
#
# VANTO_FUZZ_BUILD names the build directory (default build/fuzz); VANTO_FUZZ_JOBS runs
# that many targets at once (default 1).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=10
regress=0
case "${1:-}" in
  --regress) regress=1; shift ;;
  ''|*[!0-9]*) ;;
  *) seconds=$1; shift ;;
esac

sh scripts/ensure_packages.sh
build=${VANTO_FUZZ_BUILD:-build/fuzz}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
jobs=${VANTO_FUZZ_JOBS:-1}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTO_FUZZ=ON >/dev/null
if [ $# -eq 0 ]; then
  set -- $(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "$@"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: its log goes to $build/fuzz-logs/<target>.log and its exit status next
# to it; a failing input is left in $build/fuzz-artifacts.
run_target() {
  target=$1
  program="$build/fuzz/$target"
  kept="$root/fuzz/corpus/$target"
  log="$build/fuzz-logs/$target.log"
  if [ "$regress" = 1 ]; then
    set -- -runs=0 "$kept"
  else
    mkdir -p "$build/fuzz-corpus/$target"
    max_len=4096
    case "$target" in records_fuzz | header_count_fuzz) max_len=8192 ;; catalogue_fuzz) max_len=16384 ;; esac
    set -- -max_total_time="$seconds" -timeout=10 -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$target-" "$build/fuzz-corpus/$target" "$kept"
    [ -f "$root/fuzz/$target.dict" ] && set -- -dict="$root/fuzz/$target.dict" "$@"
  fi
  status=0
  "$program" "$@" >"$log" 2>&1 || status=$?
  echo "$status" >"$build/fuzz-logs/$target.status"
}

mkdir -p "$build/fuzz-logs" "$build/fuzz-artifacts"
running=0
for target in "$@"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait
    running=0
  fi
done
wait

failed=""
for target in "$@"; do
  log="$build/fuzz-logs/$target.log"
  if [ "$(cat "$build/fuzz-logs/$target.status")" != 0 ]; then
    failed="$failed $target"
    echo "FAILED  $target, see $log"
    grep -E "property does not hold|ERROR|SUMMARY|Test unit written" "$log" | head -5
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p; s/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
    echo "ok      $target, ${runs:-?} runs"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: failing targets:$failed" >&2
  exit 1
fi

#!/bin/sh
# Builds everything and runs every test, under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a plain optimised build of the same tree, after the
# check that the includes keep to the layers (scripts/check_layers.sh). Prints a
# line as each build and its tests start, a summary of each build, the tests that
# failed and the compiler's errors; the whole log
# stays in the file named at the end. Fails when anything failed.
# VANTO_BUILD_ROOT holds the build directories asan and release (default build);
# VANTO_JOBS sets the parallel jobs (default: every core).
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh
jobs=${VANTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
root=${VANTO_BUILD_ROOT:-build}
mkdir -p "$root"
log=$(cd "$root" && pwd)/test.log
: >"$log"
failed=0

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# suite <name> <cmake options...>: configure, build and test one build directory.
suite() {
  name=$1
  shift
  dir=$root/$name
  echo "==== $name: configure and build" >>"$log"
  echo "$name: configuring and building in $dir ($jobs jobs)"
  start=$(date +%s)
  if ! cmake -S . -B "$dir" -G Ninja "$@" >>"$log" 2>&1 ||
     ! cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1; then
    [ -f "$dir.build.log" ] && cat "$dir.build.log" >>"$log"
    echo "$name: the build failed:"
    grep -E 'error:|FAILED:|Error' "$dir.build.log" 2>/dev/null | head -20 | sed 's/^/  /'
    failed=1
    return
  fi
  cat "$dir.build.log" >>"$log"
  echo "==== $name: tests" >>"$log"
  echo "$name: built in $(($(date +%s) - start)) s; running the tests"
  status=0
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300) >"$dir.ctest.log" 2>&1 || status=$?
  cat "$dir.ctest.log" >>"$log"
  seconds=$(($(date +%s) - start))
  summary=$(grep -E 'tests passed' "$dir.ctest.log" || echo "no test summary (ctest status $status)")
  echo "$name: $summary (${seconds} s)"
  if [ "$status" -ne 0 ]; then
    sed -n '/The following tests FAILED:/,$p' "$dir.ctest.log" |
      grep -E '^[[:space:]]+[0-9]+ - ' | sed 's/^[[:space:]]*/  /'
    failed=1
  fi
  rm -f "$dir.build.log" "$dir.ctest.log"
}

echo "layers: checking the includes"
if ! sh scripts/check_layers.sh || ! sh scripts/check_layers.sh --self-test >>"$log" 2>&1; then
  echo "layers: an include goes against the layers (above), or the check's self-test failed"
  failed=1
fi
suite asan -DCMAKE_BUILD_TYPE=Debug -DVANTO_SANITIZE=ON
suite release -DCMAKE_BUILD_TYPE=Release
echo "The whole log: $log"
exit "$failed"

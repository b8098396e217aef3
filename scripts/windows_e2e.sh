#!/bin/sh
# The Windows door's end-to-end call under wine, for the 32-bit and the 64-bit build that
# scripts/windows.sh made: the stand-in BBS (tests/win32/) built beside each door, then
# the Linux test (tests/e2e/windows_call_test.cpp) that starts it under wine, calls on
# telnet with Enter, Esc Esc and a hang-up, and compares every byte the caller receives
# and the node menu with the Linux door's for the same installation and keys (the
# Windows door's timing marks left out); then two slow callers (240 bytes a second, 64
# bytes every 20 ms) beside the Linux door's, whose figures it prints and holds the
# Windows door to.
# Fails when any step fails. VANTO_BUILD_ROOT holds the build directories (default build);
# VANTO_JOBS sets the parallel jobs (default 6).
set -eu
cd "$(dirname "$0")/.."
root=${VANTO_BUILD_ROOT:-build}
jobs=${VANTO_JOBS:-6}

builds=""
for arch in i686 x86_64; do
  dir=$root/windows/$arch
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "windows_e2e: no Windows build in $dir; run sh scripts/windows.sh first" >&2
    exit 1
  fi
  cmake --build "$dir" -j "$jobs" --target vanto standin-bbs >/dev/null
  # The built program, not a copy staged for a zip: the shortest path.
  door=$(find "$dir" -name vanto.exe | awk '{ print length($0), $0 }' | sort -n | head -n 1 | cut -d' ' -f2-)
  [ -n "$door" ] || { echo "windows_e2e: no vanto.exe in $dir" >&2; exit 1; }
  builds="$builds${builds:+:}$(cd "$(dirname "$door")" && pwd)"
done

# The Linux door and the test, optimised as the release tests are.
linux=$root/release
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux" -j "$jobs" --target test_e2e vanto >/dev/null

. scripts/wine_setup.sh
trap wine_stop EXIT
status=0
VANTO_WINDOWS_BUILDS=$builds timeout 600 "$linux/tests/test_e2e" \
  --gtest_filter='WindowsCall.*:Door32Call.*:WindowsCom.*' --gtest_brief=1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "windows_e2e: the call under wine FAILED (status $status)" >&2
  exit 1
fi
echo "windows_e2e: the call under wine matches the Linux door's, 32-bit and 64-bit"

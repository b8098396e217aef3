#!/bin/sh
# Builds the programs, writes the demo BBS (its door directory made of the installed
# examples), sets up the node menu with vanto-menu, indexes the file base and runs the
# door on it in this terminal, which is the sysop's console. When the door has ended it
# shows what the door handed back: the node menu's second record as the BBS reads it.
#   scripts/demo.sh              the door in this terminal, local caller
#   scripts/demo.sh --caller     the door waits for a caller: telnet localhost 2323
# VANTO_BUILD_DIR chooses the build directory (default build/release).
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh
jobs=$(nproc 2>/dev/null || echo 2)
build=${VANTO_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target vanto vantoidx vanto-menu make_demo_bbs listen_for_caller >/dev/null
build=$(cd "$build" && pwd)

demo=$build/demo-bbs
"$build/demo/make_demo_bbs" "$demo" examples ${1:-} >/dev/null
cp "$build/vanto" "$build/vantoidx" "$build/vanto-menu" "$demo/DOOR/"
export RA="$demo/RA"
"$demo/DOOR/vanto-menu" 1 >/dev/null
(cd "$demo/DOOR" && ./vantoidx >/dev/null)

cd "$demo/NODE1"
status=0
if [ "${1:-}" = "--caller" ]; then
  "$build/demo/listen_for_caller" 2323 "$demo/DOOR/vanto" 1 || status=$?
else
  "$demo/DOOR/vanto" 1 || status=$?
fi
echo "The door ended with status $status. What the BBS reads back:"
"$demo/DOOR/vanto-menu" --check 1 | sed -n 1p
exit "$status"

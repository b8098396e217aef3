#!/bin/sh
# Builds the programs, writes the demo BBS, indexes its file base and runs the door on
# it in this terminal, which is the sysop's console.
#   scripts/demo.sh              the door in this terminal, local caller
#   scripts/demo.sh --caller     the door waits for a caller: telnet localhost 2323
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target vanto vantoidx make_demo_bbs listen_for_caller >/dev/null

top=$(pwd)
demo=$top/build/demo-bbs
./build/release/demo/make_demo_bbs "$demo" examples ${1:-} >/dev/null
cp build/release/vanto build/release/vantoidx "$demo/DOOR/"
export RA="$demo/RA"
(cd "$demo/DOOR" && ./vantoidx >/dev/null)

cd "$demo/NODE1"
if [ "${1:-}" = "--caller" ]; then
  exec "$top/build/release/demo/listen_for_caller" 2323 "$demo/DOOR/vanto" 1
fi
exec "$demo/DOOR/vanto" 1

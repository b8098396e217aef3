#!/bin/sh
# Builds the programs, writes the demo BBS (its door directory made of the installed
# examples), sets up the node menu with vanto-menu, indexes the file base and runs the
# door on it in this terminal, which is the sysop's console. When the door has ended it
# shows what the door handed back: the node menu's second record as the BBS reads it.
#   scripts/demo.sh              the door in this terminal, local caller
#   scripts/demo.sh --caller     the door waits for a caller: telnet localhost 2323
# VANTO_BUILD_ROOT and VANTO_JOBS as for scripts/demo_bbs.sh.
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh
. scripts/demo_bbs.sh
demo_bbs demo-bbs "${1:-}" listen_for_caller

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

#!/bin/sh
# Builds the programs, writes the demo BBS (its door directory made of the installed
# examples), sets up the node menu with vanto-menu, indexes the file base and runs the
# door on it in this terminal, which is the sysop's console. When the door has ended it
# shows what the door handed back: the node menu's second record as the BBS reads it.
#   scripts/demo.sh              the door in this terminal, local caller
#   scripts/demo.sh --caller     the door waits for a caller: telnet localhost 2323
#     (the telnet client is inetutils-telnet: installed here as root, else named). The
#     door sends CP437; for a UTF-8 terminal run VANTO_CHARSET0=utf8 sh scripts/demo.sh
#     --caller, or call with a CP437 terminal (PuTTY set to CP437, SyncTERM)
# VANTO_BUILD_ROOT and VANTO_JOBS as for scripts/demo_bbs.sh.
set -eu
cd "$(dirname "$0")/.."
# The door draws the sysop's console on this terminal: without one it would have
# nobody to show it to.
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo: run me in a terminal: the door draws the sysop's console (80 x 25) on it" >&2
  exit 1
fi
sh scripts/ensure_packages.sh
. scripts/demo_bbs.sh
demo_bbs demo-bbs "${1:-}" listen_for_caller

# The caller needs a telnet client, on this machine or another.
caller_client() {
  command -v telnet >/dev/null 2>&1 && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing the telnet client: inetutils-telnet" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq inetutils-telnet >/dev/null && return 0
  fi
  echo "No telnet client here: sudo apt-get install -y inetutils-telnet" >&2
}

cd "$demo/NODE1"
status=0
if [ "${1:-}" = "--caller" ]; then
  caller_client
  if [ "${VANTO_CHARSET0:-}" != utf8 ]; then
    echo "The door sends CP437: call with a CP437 terminal (PuTTY set to CP437, SyncTERM)," >&2
    echo "or, from a UTF-8 terminal, run the demo as VANTO_CHARSET0=utf8 sh scripts/demo.sh --caller" >&2
  fi
  "$build/demo/listen_for_caller" 2323 "$demo/DOOR/vanto" 1 || status=$?
else
  "$demo/DOOR/vanto" 1 || status=$?
fi
echo "The door ended with status $status. What the BBS reads back:"
"$demo/DOOR/vanto-menu" --check 1 | sed -n 1p
exit "$status"

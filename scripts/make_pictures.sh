#!/bin/sh
# Regenerates the README's pictures from a real run: the demo door with a caller on a
# socket, the caller's stream rendered by ansilove (a CP437 ANSI renderer).
# VANTO_BUILD_ROOT and VANTO_JOBS as for scripts/demo_bbs.sh.
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh
if ! command -v ansilove >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y -qq ansilove >/dev/null
  else echo "Run:  sudo apt-get install -y ansilove" >&2; exit 1; fi
fi
. scripts/demo_bbs.sh
demo_bbs pictures-bbs --caller capture_caller
mkdir -p docs
capture() {  # name keys
  (cd "$demo/NODE1" && "$build/demo/capture_caller" "$demo/$1.ans" "$2" "$demo/DOOR/vanto" 1)
  ansilove -q -c 80 -o "docs/$1.png" "$demo/$1.ans" >/dev/null
}
capture groups "22"
capture areas "\e[C\e[B\e[B"
echo "docs/groups.png docs/areas.png"

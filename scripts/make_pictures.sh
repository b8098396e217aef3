#!/bin/sh
# Regenerates the README's pictures from a real run: the demo door with a caller on a
# socket, the caller's stream rendered by ansilove (a CP437 ANSI renderer). The same
# tree gives the same pictures, byte for byte (scripts/check_pictures.sh holds them to it).
#   sh scripts/make_pictures.sh [<directory>]   writes groups.png and areas.png there
#                                               (default docs)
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
out=${1:-docs}
mkdir -p "$out"
capture() {  # name keys
  (cd "$demo/NODE1" && "$build/demo/capture_caller" "$demo/$1.ans" "$2" "$demo/DOOR/vanto" 1)
  ansilove -q -c 80 -o "$out/$1.png" "$demo/$1.ans" >/dev/null
}
capture groups "22"
capture areas "\e[C\e[B\e[B"
echo "$out/groups.png $out/areas.png"

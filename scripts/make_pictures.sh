#!/bin/sh
# Regenerates the README's pictures from a real run: the demo door with a caller on a
# socket, the caller's stream rendered by ansilove (a CP437 ANSI renderer).
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh
if ! command -v ansilove >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y -qq ansilove >/dev/null
  else echo "Run:  sudo apt-get install -y ansilove" >&2; exit 1; fi
fi
build=${VANTO_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vanto vantoidx vanto-menu make_demo_bbs capture_caller >/dev/null
build=$(cd "$build" && pwd)
demo=$build/pictures-bbs
"$build/demo/make_demo_bbs" "$demo" examples --caller >/dev/null
cp "$build/vanto" "$build/vantoidx" "$build/vanto-menu" "$demo/DOOR/"
export RA="$demo/RA"
"$demo/DOOR/vanto-menu" 1 >/dev/null
(cd "$demo/DOOR" && ./vantoidx >/dev/null)
mkdir -p docs
capture() {  # name keys
  (cd "$demo/NODE1" && "$build/demo/capture_caller" "$demo/$1.ans" "$2" "$demo/DOOR/vanto" 1)
  ansilove -q -c 80 -o "docs/$1.png" "$demo/$1.ans" >/dev/null
}
capture groups "22"
capture areas "\e[C\e[B\e[B"
echo "docs/groups.png docs/areas.png"

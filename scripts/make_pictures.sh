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
top=$(pwd)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target vanto vantoidx make_demo_bbs capture_caller >/dev/null
demo=$top/build/pictures-bbs
./build/release/demo/make_demo_bbs "$demo" examples --caller >/dev/null
cp build/release/vanto build/release/vantoidx "$demo/DOOR/"
export RA="$demo/RA"
(cd "$demo/DOOR" && ./vantoidx >/dev/null)
mkdir -p docs
capture() {  # name keys
  (cd "$demo/NODE1" && "$top/build/release/demo/capture_caller" "$demo/$1.ans" "$2" "$demo/DOOR/vanto" 1)
  ansilove -q -c 80 -o "docs/$1.png" "$demo/$1.ans" >/dev/null
}
capture groups "22"
capture areas "\e[C\e[B\e[B"
echo "docs/groups.png docs/areas.png"

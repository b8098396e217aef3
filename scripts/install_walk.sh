#!/bin/sh
# The README's install section as a sysop follows it. From a fresh clone of the
# committed tree, the commands between the README's install-walk marks run as they
# stand, with the README's example paths moved into a scratch directory: an empty
# prefix for /opt/vanto, a door directory for /srv/bbs/doors/vanto, and for /srv/ra a
# BBS written by the demo's RA writer (its door's own files left to the examples and
# its node menu to vanto-menu). Then the installed door runs once, through its symlink,
# with the caller on standard I/O, leaves with Esc Esc, and the node menu's second
# record is read back. The first step that fails ends the walk with what it saw.
# VANTO_BUILD_ROOT: where the demo's RA writer is built, in its release directory
# (default build); VANTO_JOBS: the parallel jobs of every build (default every core).
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=${VANTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
tools=${VANTO_BUILD_ROOT:-build}/release
walk=$(mktemp -d "${TMPDIR:-/tmp}/vanto-walk.XXXXXX")

say() { echo "install walk: $*"; }
fail() {
  echo "install walk: FAILED: $*" >&2
  echo "install walk: everything is left in $walk" >&2
  exit 1
}

say "a fresh clone and a BBS in $walk"
git clone --quiet "$top" "$walk/src" || fail "git clone $top"
cmake -S . -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$walk/tools.log" 2>&1 &&
  cmake --build "$tools" -j "$jobs" --target make_demo_bbs >>"$walk/tools.log" 2>&1 ||
  fail "building the demo's RA writer (see $walk/tools.log)"
"$tools/demo/make_demo_bbs" "$walk/bbs" "$walk/src/examples" --caller >/dev/null ||
  fail "writing the BBS"
rm -rf "$walk/bbs/DOOR"

# The README's commands, its example paths moved here; its parallel build is held to
# VANTO_JOBS by a shell function that stands in for nproc.
awk '/^<!-- install-walk: scripts/ { on = 1; next }
     /^<!-- install-walk: end -->/ { on = 0 }
     on && /^    / { sub(/^    /, ""); print }' "$walk/src/README.md" |
  sed -e "s|/srv/bbs/doors/vanto|$walk/door|g" -e "s|/opt/vanto|$walk/prefix|g" \
      -e "s|/srv/ra|$walk/bbs/RA|g" >"$walk/steps.sh"
grep -q 'cmake --install' "$walk/steps.sh" && grep -q 'vanto-menu' "$walk/steps.sh" ||
  fail "the README's install section has lost its marks or its commands"
{ echo "nproc() { echo $jobs; }"; cat "$walk/steps.sh"; } >"$walk/install.sh"
[ ! -e "$walk/prefix" ] || fail "the prefix is not empty"
say "the README's commands:"
sed 's/^/    /' "$walk/steps.sh"
if ! (cd "$walk/src" && sh -eux "$walk/install.sh") >"$walk/install.log" 2>&1; then
  tail -n 20 "$walk/install.log" >&2
  fail "a README command failed (the whole output: $walk/install.log)"
fi

for file in bin/vanto bin/vantoidx bin/vanto-menu bin/vanto-console \
            share/man/man1/vanto.1 share/man/man1/vantoidx.1 share/man/man1/vanto-menu.1 \
            share/man/man1/vanto-console.1; do
  [ -f "$walk/prefix/$file" ] || fail "the install lacks $file"
done
diff -r -x .gitattributes "$walk/src/examples" "$walk/prefix/share/vanto/examples" >&2 ||
  fail "the installed examples differ from the tree's"
for file in VANTO.CFG VANTO.COL VANTO.ANS DESCRIPT/FG1.TXT VANTO.IDX; do
  [ -f "$walk/door/$file" ] || fail "the door directory lacks $file"
done
for program in vanto vantoidx vanto-menu; do
  [ -L "$walk/door/$program" ] || fail "the door directory lacks the symlink $program"
done
say "installed: 4 programs, 4 man pages, the examples; a door directory with VANTO.IDX"

# The door on node 1, the caller's line a FIFO held open here and a file.
mkfifo "$walk/line"
(
  cd "$walk/bbs/NODE1"
  export RA="$walk/bbs/RA" VANTO_PORT0=stdio
  exec "$walk/door/vanto" 1 <"$walk/line" >"$walk/caller.bytes" 2>"$walk/door.err"
) &
door=$!
exec 3>"$walk/line"
tries=0
until grep -q -a 'Esc Esc leave' "$walk/caller.bytes" 2>/dev/null; do
  kill -0 "$door" 2>/dev/null || fail "the door ended before its screen was up: $(cat "$walk/door.err")"
  tries=$((tries + 1))
  [ "$tries" -lt 300 ] || { kill "$door"; fail "no selection screen within 30 s"; }
  sleep 0.1
done
printf '\033\033' >&3
status=0
wait "$door" || status=$?
exec 3>&-
[ "$status" -eq 0 ] || fail "the door ended with status $status: $(cat "$walk/door.err")"
[ ! -s "$walk/door.err" ] || fail "the door wrote to standard error: $(cat "$walk/door.err")"
grep -q -a 'Tools that keep a PC running' "$walk/caller.bytes" ||
  fail "the caller did not see the example description of group 1"

report=$(RA="$walk/bbs/RA" "$walk/door/vanto-menu" --check 1) ||
  fail "vanto-menu --check after the hand-back: $report"
expected='ok, record 2: type 1 (goto menu), data "FILEMENU /FG=1 /F=5"'
echo "$report" | sed -n 1p | grep -q -F "$expected" ||
  fail "the node menu after Esc Esc: $(echo "$report" | sed -n 1p), not $expected"
say "the door handed back: $(echo "$report" | sed -n 1p | sed 's/.*: ok, //')"
rm -rf "$walk"
say "done"

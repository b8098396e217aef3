#!/bin/sh
# The Windows zip's README.txt walked as a new sysop walks it, under wine: the 32-bit zip
# that scripts/windows.sh made unzipped into C:\BBS\DOORS\VANTO of a fresh wine prefix,
# then README.txt's commands as written there, in cmd.exe: its first block (the demo
# BBS, its node menu, its index and a local session through VANTO.BAT) and its second
# (the install for the BBS, with the demo BBS's RA directory for C:\RA, since the demo
# is the BBS here). Each command is followed by a stop when it fails. The programs'
# help, asked for as on Windows (--help, /?), has Windows words and status 0. Then a telnet
# caller through the stand-in BBS, whose door entry is the shipped "VANTO.BAT *N M":
# the caller picks a message area, and the node menu hands back that area alone
# (tests/e2e/windows_call_test.cpp). VANTO_BUILD_ROOT holds the build directories
# (default build); VANTO_JOBS sets the parallel jobs (default 6).
set -eu
cd "$(dirname "$0")/.."
root=${VANTO_BUILD_ROOT:-build}
jobs=${VANTO_JOBS:-6}
fail() { echo "windows_readme_walk: $*" >&2; exit 1; }

version=$(sed -n 's/^project(vanto VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
zip=$root/windows/vanto-$version-win32.zip
build32=$root/windows/i686
[ -f "$zip" ] && [ -f "$build32/CMakeCache.txt" ] || fail "no 32-bit zip or build in $root/windows; run sh scripts/windows.sh first"
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
cmake --build "$build32" -j "$jobs" --target standin-bbs >/dev/null
build32=$(cd "$build32" && pwd)
linux=$root/release
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux" -j "$jobs" --target test_e2e >/dev/null

. scripts/wine_setup.sh
trap wine_stop EXIT
drive=$WINEPREFIX/drive_c
door=$drive/BBS/DOORS/VANTO
[ ! -e "$drive/BBS" ] && [ ! -e "$drive/VANTODEMO" ] || fail "the fresh prefix $WINEPREFIX already holds a BBS"
mkdir -p "$door"
(cd "$door" && unzip -q "$zip") || fail "unzip $zip"
[ -f "$door/README.txt" ] && [ -f "$door/VANTO.BAT" ] || fail "the zip does not hold its files at its top"

# README.txt's command blocks: its lines indented by seven spaces, one block after each
# run of them.
walk=$drive/walk.bat
tr -d '\r' <"$door/README.txt" | awk '
  /^       [^ ]/ { if (!on) { block++; on = 1 } sub(/^       /, ""); print block "\t" $0; next }
  { on = 0 }' >"$root/windows/readme-commands.txt"
[ "$(cut -f1 "$root/windows/readme-commands.txt" | sort -u | wc -l)" -ge 2 ] || fail "README.txt has fewer than two command blocks"
awk -F '\t' '
  BEGIN { print "@echo off" }
  $1 > 2 { exit }
  {
    command = $2
    if ($1 == 2) gsub(/C:\\RA/, "C:\\VANTODEMO\\RA", command)
    # A batch file typed at the prompt returns to it; one named in a batch file needs call.
    if (command ~ /\.BAT( |$)/) command = "call " command
    print "echo walk^> " command
    print command
    print "if errorlevel 1 (echo walk: failed with status %errorlevel%: " command " & exit /b 1)"
  }
  END { print "echo walk: done" }' "$root/windows/readme-commands.txt" | sed 's/$/\r/' >"$walk"

log=$root/windows/readme-walk.log
status=0
(cd "$drive" && timeout 300 "$WINE32" cmd /c 'C:\walk.bat') >"$log" 2>&1 </dev/null || status=$?
tr -d '\r' <"$log" | grep -q '^walk: done$' && [ "$status" = 0 ] || {
  cat "$log" >&2
  fail "README.txt's commands failed under wine (status $status; the log: $log)"
}
for file in "$door/VANTO.CFG" "$door/VANTO.IDX" "$drive/VANTODEMO/RA/MENUS/VANTO-1.MNU" \
            "$drive/VANTODEMO/RA/MENUS/VANTO-4.MNU" "$drive/VANTODEMO/NODE1/DOOR32.SYS"; do
  [ -f "$file" ] || { cat "$log" >&2; fail "README.txt's commands did not make $file"; }
done
echo "windows_readme_walk: README.txt's commands ran as written from the unzipped zip" >&2

# The help as a Windows sysop asks for it: Windows words, status 0.
for ask in "vanto.exe --help" "vanto-menu.exe /?" "vantoidx.exe /?"; do
  (cd "$door" && $WINE32 $ask) >"$root/windows/help.txt" 2>/dev/null </dev/null || fail "$ask ended with status $?"
  help=$(tr -d '\r' <"$root/windows/help.txt")
  echo "$help" | grep -q '^usage: ' || fail "$ask printed no usage"
  if echo "$help" | grep -q -i -w -E 'symlink|/dev|stdio|VANTO_CONSOLE'; then fail "$ask speaks of Linux: $help"; fi
done

VANTO_WINDOWS_BUILDS=$build32 VANTO_WINDOWS_DOOR=$door VANTO_WINDOWS_NODE=$drive/VANTODEMO/NODE1 \
VANTO_WINDOWS_RA='C:\VANTODEMO\RA' timeout 300 "$linux/tests/test_e2e" \
  --gtest_filter='WindowsCall.TheZipsBatchFileHandsBackAMessageArea' --gtest_brief=1 ||
  fail "the call through VANTO.BAT *N M under wine failed"
echo "windows_readme_walk: a caller through the stand-in BBS and VANTO.BAT 1 M picked a message area"

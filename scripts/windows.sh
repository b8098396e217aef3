#!/bin/sh
# Cross-builds vanto, vantoidx, vanto-menu and the demo BBS writer for 32-bit and 64-bit
# Windows with Debian's mingw-w64 (Release, stripped, linked statically: only Windows'
# own DLLs), and makes build/windows/vanto-<version>-win32.zip and -win64.zip: the
# programs, VANTO.BAT, the examples, sample DOOR32.SYS files, LICENSE, the Windows
# README and the Windows man pages as text, with CRLF line ends, all at the top of the
# zip. The last two lines printed are the two zips' paths, the 32-bit one first.
#   --test   also builds the unit tests and runs them under wine (ctest), both builds,
#            in a wine prefix of its own (build/windows/wineprefix).
# What it installs, as root, with apt-get when missing: cmake, ninja-build,
# g++-mingw-w64-i686-posix, g++-mingw-w64-x86-64-posix, zip, groff-base and
# bsdextrautils (col); with --test also googletest, wine, wine64 and wine32:i386, for
# which it adds the i386 architecture to dpkg, a lasting change to the system: outside
# CI (CI=true) it asks first, or takes VANTO_ADD_I386=yes. Not as root it prints the
# command to run instead. VANTO_JOBS: the parallel jobs (default every core);
# VANTO_BUILD_ROOT moves build/ elsewhere, as for the other scripts.
set -eu
cd "$(dirname "$0")/.."
with_tests=OFF
case "${1:-}" in
  --test) with_tests=ON ;;
  "") ;;
  *) echo "usage: sh scripts/windows.sh [--test]" >&2; exit 2 ;;
esac

packages="cmake ninja-build g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix zip groff-base bsdextrautils"
if [ "$with_tests" = ON ]; then
  packages="$packages googletest wine wine64 wine32:i386"
  # 32-bit programs run under wine32, a package of the i386 architecture.
  . scripts/i386_architecture.sh
  ensure_i386 windows
fi
sh scripts/ensure_packages.sh $packages

jobs=${VANTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "${VANTO_BUILD_ROOT:-build}/windows"
out=$(cd "${VANTO_BUILD_ROOT:-build}/windows" && pwd)
log=$out/build.log
: >"$log"
version=$(sed -n 's/^project(vanto VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "windows: no version in CMakeLists.txt" >&2; exit 1; }

# Text for Windows: CRLF line ends, whatever the source has.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

build() {  # arch, build directory
  echo "windows: building for $1 in $2 (the log: $log)" >&2
  if ! { cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-$1.cmake" -DVANTO_TESTS=$with_tests &&
         cmake --build "$2" -j "$jobs"; } >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "windows: the $1 build failed (the log: $log)" >&2
    exit 1
  fi
  for program in vanto vantoidx vanto-menu make_demo_bbs; do
    dlls=$("$1-w64-mingw32-objdump" -p "$2/$program.exe" | sed -n 's/^\s*DLL Name: //p')
    if echo "$dlls" | grep -qiE 'libstdc|libgcc|libwinpthread'; then
      echo "windows: $program.exe for $1 needs DLLs of its own: $dlls" >&2
      exit 1
    fi
  done
}

package() {  # build directory, zip name
  stage=$out/stage/$2
  rm -rf "$stage" "$out/$2.zip"
  mkdir -p "$stage/examples" "$stage/samples" "$stage/man"
  cp "$1/vanto.exe" "$1/vantoidx.exe" "$1/vanto-menu.exe" "$1/make_demo_bbs.exe" "$stage/"
  cp -R examples/. "$stage/examples/"
  rm -f "$stage/examples/.gitattributes"
  cp packaging/windows/samples/*.SYS "$stage/samples/"
  crlf packaging/windows/VANTO.BAT "$stage/VANTO.BAT"
  crlf LICENSE "$stage/LICENSE.txt"
  crlf packaging/windows/README.txt "$stage/README.txt"
  # The Windows form of each page: register W set, as the pages read it.
  for page in vanto vantoidx vanto-menu; do
    sed "s/@PROJECT_VERSION@/$version/g" "man/$page.1" |
      groff -man -rW1 -Tascii -P-c 2>>"$log" | col -bx >"$stage/man/$page.txt.lf"
    crlf "$stage/man/$page.txt.lf" "$stage/man/$page.txt"
    rm "$stage/man/$page.txt.lf"
  done
  # The Windows pages speak of Windows alone.
  if grep -n -w -i -E '/srv|/dev|pty|stdio|vanto-console|symlinks?' "$stage/man/"*.txt >&2; then
    echo "windows: the Windows man pages above still speak of Linux" >&2
    exit 1
  fi
  # The files at the top of the zip: unzipped into the door directory, they are in it.
  (cd "$stage" && zip -q -X -r "$out/$2.zip" .)
}

run_tests() {  # build directory
  echo "windows: the unit tests under wine in $1" >&2
  if ! (cd "$1" && ctest -j "$jobs" --output-on-failure) >>"$log" 2>&1; then
    grep -E '^\s*[0-9]+ - |FAILED' "$log" | tail -n 20 >&2
    echo "windows: unit tests failed in $1 (the log: $log)" >&2
    return 1
  fi
  echo "windows: $(grep "tests passed" "$log" | tail -n 1) in $1" >&2
}

build i686 "$out/i686"
build x86_64 "$out/x86_64"

if [ "$with_tests" = ON ]; then
  # A fresh prefix of its own, made after the packages are in; its wineserver ends with
  # us. The prefix's services start here, not in a test: they would hold ctest's output
  # open for as long as they run.
  WINEPREFIX=$out/wineprefix
  WINEDEBUG=-all
  export WINEPREFIX WINEDEBUG
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1 || true
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  if ! timeout 120 wineboot --init >>"$log" 2>&1 </dev/null; then
    echo "windows: wineboot --init failed in $WINEPREFIX (the log: $log)" >&2
    exit 1
  fi
  failed=0
  run_tests "$out/i686" || failed=1
  run_tests "$out/x86_64" || failed=1
  [ "$failed" = 0 ] || exit 1
fi

package "$out/i686" "vanto-$version-win32"
package "$out/x86_64" "vanto-$version-win64"
echo "$out/vanto-$version-win32.zip"
echo "$out/vanto-$version-win64.zip"

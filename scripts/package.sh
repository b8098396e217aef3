#!/bin/sh
# Builds the programs in Release and makes the Debian package with CPack,
# vanto_<version>_<arch>.deb, in the build directory package; the version is the
# project's. The last line printed is the package's path. As root the script installs
# what the build needs with apt-get; otherwise it prints the command to run.
# VANTO_BUILD_ROOT: where the build directory lies (default build); VANTO_JOBS: the
# parallel jobs (default every core).
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure_packages.sh cmake make g++ libncurses-dev dpkg-dev file
jobs=${VANTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
root=${VANTO_BUILD_ROOT:-build}
dir=$root/package
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
log=$dir.log

# Built as Debian builds its packages: its hardening flags, and the last commit's time
# as the changelog's date, so one commit always gives the same package.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=$(date +%s)
export SOURCE_DATE_EPOCH

echo "package: building the programs in Release in $dir (the log: $log)"
rm -f "$dir"/vanto_*.deb
if ! { cmake -S . -B "$dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
         -DVANTO_TESTS=OFF -DVANTO_BENCH=OFF -DVANTO_DEBIAN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr \
         -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" &&
       cmake --build "$dir" -j "$jobs" &&
       (cd "$dir" && cpack -G DEB); } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "package: FAILED (the whole log: $log)" >&2
  exit 1
fi
set -- "$dir"/vanto_*.deb
[ "$#" -eq 1 ] && [ -f "$1" ] || { echo "package: cpack made no vanto_*.deb in $dir" >&2; exit 1; }
echo "package: made $(basename "$1")"
echo "$1"

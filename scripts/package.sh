#!/bin/sh
# Builds the programs in Release and makes the Debian package with CPack,
# vanto_<version>_<arch>.deb, in the build directory package; the version is the
# project's for the release's own commit and a snapshot above it for any other
# (scripts/package_version.sh). The last line printed is the package's path. As root the script installs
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
# as the changelog's date, so one commit always gives the same package. Only a clean
# tree is that commit: one with changes, or one git cannot read, gets the build's own
# time, so that two different packages never carry one date. git reads a clone that
# another user owns too (root packaging a sysop's clone), for this read alone.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
read_git() { git -c safe.directory="$(pwd -P)" "$@" 2>/dev/null; }
if ! commit_time=$(read_git log -1 --format=%ct) || [ -z "$commit_time" ]; then
  SOURCE_DATE_EPOCH=$(date +%s)
  echo "package: dated with the build's time: git names no commit here" >&2
elif ! changes=$(read_git status --porcelain); then
  SOURCE_DATE_EPOCH=$(date +%s)
  echo "package: dated with the build's time: git cannot tell whether the tree has changes" >&2
elif [ -n "$changes" ]; then
  SOURCE_DATE_EPOCH=$(date +%s)
  echo "package: dated with the build's time: the tree has changes that no commit holds" >&2
else
  SOURCE_DATE_EPOCH=$commit_time
  echo "package: dated with the last commit's time, $(read_git log -1 --format='%h, %cd' --date=iso)" >&2
fi
export SOURCE_DATE_EPOCH
version=$(sh scripts/package_version.sh)
echo "package: version $version" >&2
# A snapshot's changelog opens with its own entry, dated as above; the release's entry
# under it carries the release's date: its tag's commit, else the last commit that
# changed the changelog, and always before the snapshot's.
release_date=""
case $version in
  *+git*)
    release_time=$(read_git log -1 --format=%ct "v${version%%+git*}" --) ||
      release_time=$(read_git log -1 --format=%ct -- packaging/changelog.in) || release_time=""
    if [ -z "$release_time" ] || [ "$release_time" -ge "$SOURCE_DATE_EPOCH" ]; then
      release_time=$((SOURCE_DATE_EPOCH - 1))
    fi
    release_date=$(LC_ALL=C date -u -d "@$release_time" '+%a, %d %b %Y %H:%M:%S +0000') ;;
esac

echo "package: building the programs in Release in $dir (the log: $log)"
rm -f "$dir"/vanto_*.deb
if ! { cmake -S . -B "$dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
         -DVANTO_TESTS=OFF -DVANTO_BENCH=OFF -DVANTO_DEBIAN_PACKAGE=ON -DVANTO_PACKAGE_VERSION="$version" -DVANTO_RELEASE_DATE="$release_date" -DCMAKE_INSTALL_PREFIX=/usr \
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

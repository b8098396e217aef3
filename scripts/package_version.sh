#!/bin/sh
# Prints the version of the Debian package made from this tree. The release is the
# commit tagged v<project version> (CMakeLists.txt's project()); a clean tree at that
# commit, or a tree git does not know, is that version. Any other tree is a snapshot
# after it, in Debian's form <version>+git<YYYYMMDD>.<commit>, which apt and dpkg
# order above the release, so a snapshot upgrades over the release it follows. The
# date is the last commit's (UTC), or today's for a tree with changes no commit holds.
set -eu
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(vanto VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package version: CMakeLists.txt names no project version" >&2; exit 1; }
# git reads a clone that another user owns too (root packaging a sysop's clone).
read_git() { git -c safe.directory="$(pwd -P)" "$@" 2>/dev/null; }
commit=$(read_git rev-parse --short=7 HEAD) || { echo "$version"; exit 0; }
changes=$(read_git status --porcelain) || changes=unknown
if [ -z "$changes" ] && read_git tag --points-at HEAD | grep -q -x -F "v$version"; then
  echo "$version"
  exit 0
fi
if [ -z "$changes" ]; then
  day=$(TZ=UTC0 read_git log -1 --date=format-local:%Y%m%d --format=%cd)
else
  day=$(date -u +%Y%m%d)
fi
echo "$version+git$day.$commit"

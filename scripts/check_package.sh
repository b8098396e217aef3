#!/bin/sh
# The Debian package's checks. Makes it with scripts/package.sh, then checks its files
# (dpkg-deb -c: exactly the programs, the gzipped man pages, copyright, changelog,
# lintian's overrides and the examples, owned by root, with their modes), its control
# fields (scripts/package_version.sh's version, this machine's architecture, Depends
# worked out by dpkg-shlibdeps), the version the man pages and the changelog carry,
# and lintian's verdict (no error, no warning; its notes are shown); package_version.sh
# in a clone: the release at its tag, a snapshot above it at the next commit. As root
# it then installs the package with apt-get, checks that man finds the page and that
# /usr/bin/vanto --version prints the release's version, and purges it again, with
# whatever the install brought along; then installs the release and makes the same
# apt-get install of a snapshot after it, which must upgrade it. As another user, what
# needs root is skipped, and lintian must be installed already (the script prints the
# command).
# VANTO_BUILD_ROOT, VANTO_JOBS: as for scripts/package.sh.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
sh scripts/ensure_packages.sh lintian
. "$top/scripts/package_state.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vanto-package.XXXXXX")
failures=0
checks=0
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    package_restore "$scratch/dpkg.before" >&2 || echo "package check: FAILED to purge vanto" >&2
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say() { echo "package check: $*"; }
# check <what> <command...>: one check, its failure named and counted.
check() {
  what=$1
  shift
  checks=$((checks + 1))
  if "$@" >"$scratch/check.out" 2>&1; then
    say "ok: $what"
  else
    failures=$((failures + 1))
    say "FAILED: $what"
    sed 's/^/    /' "$scratch/check.out"
  fi
}

sh scripts/package.sh >"$scratch/package.out" 2>&1 || { cat "$scratch/package.out" >&2; exit 1; }
deb=$(tail -n 1 "$scratch/package.out")
release=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$(dirname "$deb")/CMakeCache.txt")
version=$(sh scripts/package_version.sh)
arch=$(dpkg --print-architecture)
say "$deb, version $version (the release $release)"

# The version of a tree: the release at the commit tagged v<release>, a snapshot above
# it at the next commit. Walked in a clone of this tree's commit, tagged there alone.
git clone --quiet "$top" "$scratch/clone" 2>/dev/null &&
  git -C "$scratch/clone" -c user.name=check -c user.email=check@example.org tag "v$release" &&
  sh "$scratch/clone/scripts/package_version.sh" >"$scratch/version.tagged" &&
  git -C "$scratch/clone" -c user.name=check -c user.email=check@example.org \
    commit --quiet --allow-empty -m "after the release" &&
  sh "$scratch/clone/scripts/package_version.sh" >"$scratch/version.after" || true
snapshot="$release+git$(TZ=UTC0 git -C "$scratch/clone" log -1 --date=format-local:%Y%m%d --format=%cd).$(git -C "$scratch/clone" rev-parse --short=7 HEAD)"
check "the commit tagged v$release is version $release ($(cat "$scratch/version.tagged" 2>/dev/null))" \
  [ "$(cat "$scratch/version.tagged" 2>/dev/null)" = "$release" ]
check "the commit after it is $snapshot ($(cat "$scratch/version.after" 2>/dev/null)), above $release" \
  sh -c "[ \"\$(cat '$scratch/version.after')\" = '$snapshot' ] && dpkg --compare-versions '$snapshot' gt '$release'"

# The regular files the package must hold, and nothing else.
{
  for program in vanto vantoidx vanto-menu vanto-console; do
    echo "-rwxr-xr-x root/root ./usr/bin/$program"
    echo "-rw-r--r-- root/root ./usr/share/man/man1/$program.1.gz"
  done
  echo "-rw-r--r-- root/root ./usr/share/doc/vanto/copyright"
  echo "-rw-r--r-- root/root ./usr/share/doc/vanto/changelog.gz"
  echo "-rw-r--r-- root/root ./usr/share/lintian/overrides/vanto"
  (cd examples && find . -type f ! -name '.*') |
    sed 's|^\./|-rw-r--r-- root/root ./usr/share/vanto/examples/|'
} | LC_ALL=C sort >"$scratch/files.expected"
dpkg-deb -c "$deb" | awk '/^-/ { print $1, $2, $6 }' | LC_ALL=C sort >"$scratch/files.held"
check "dpkg-deb -c: the files, their owner and modes" \
  diff "$scratch/files.expected" "$scratch/files.held"
dpkg-deb -c "$deb" | awk '/^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")' >"$scratch/dirs.odd"
check "dpkg-deb -c: every directory root's, mode 0755" sh -c "! grep . '$scratch/dirs.odd'"

field() { dpkg-deb -f "$deb" "$1"; }
check "the file's name is vanto_${version}_$arch.deb" [ "$(basename "$deb")" = "vanto_${version}_$arch.deb" ]
check "Package vanto, Version $version, Architecture $arch" \
  [ "$(field Package) $(field Version) $(field Architecture)" = "vanto $version $arch" ]
check "Depends from dpkg-shlibdeps: libc6 and ncurses ($(field Depends))" \
  sh -c "dpkg-deb -f '$deb' Depends | grep -q 'libc6 (>= ' && dpkg-deb -f '$deb' Depends | grep -q 'libncursesw6 (>= '"
dpkg-deb -x "$deb" "$scratch/root"
for page in vanto vantoidx vanto-menu vanto-console; do
  check "man page $page(1) says vanto $release" \
    sh -c "zcat '$scratch/root/usr/share/man/man1/$page.1.gz' | head -n 1 | grep -q -F '\"vanto $release\"'"
done
check "changelog.gz's latest entry is $version" \
  sh -c "zcat '$scratch/root/usr/share/doc/vanto/changelog.gz' | head -n 1 | grep -q -F 'vanto ($version) '"
check "copyright holds LICENSE's notice and text" \
  sh -c "grep -q -x 'Copyright: the vanto authors' '$scratch/root/usr/share/doc/vanto/copyright' &&
         grep -q -x ' Permission is hereby granted, free of charge, to any person obtaining a copy' '$scratch/root/usr/share/doc/vanto/copyright'"

say "lintian:"
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" \
  >"$scratch/lintian.out" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$scratch/lintian.out" | sed 's/^/    /'
check "lintian: no error, no warning" [ "$lintian_status" -eq 0 ]

if [ "$(id -u)" != 0 ]; then
  say "installing with apt-get needs root: /usr/bin/vanto --version and man not checked"
elif package_installed; then
  failures=$((failures + 1))
  say "FAILED: vanto is installed here already: purge it first"
else
  package_state >"$scratch/dpkg.before"
  installed=yes
  check "apt-get install $deb" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
  if command -v man >/dev/null; then
    check "man -w vanto finds /usr/share/man/man1/vanto.1.gz" \
      sh -c "[ \"\$(man -w vanto)\" = /usr/share/man/man1/vanto.1.gz ]"
  fi
  (cd / && timeout 10 /usr/bin/vanto --version </dev/null >"$scratch/version.out" 2>&1) || true
  check "/usr/bin/vanto --version says vanto $release first ($(head -n 1 "$scratch/version.out"))" \
    [ "$(head -n 1 "$scratch/version.out")" = "vanto $release" ]
  check "apt-get purge vanto leaves no file of it and the packages as they were" \
    package_restore "$scratch/dpkg.before"
  installed=no
  # An upgrade is the same recipe once more: the release installed, then a snapshot
  # after it, which apt must take as newer. The release is this package with the
  # release's version, or the other way round when this tree is the release.
  if [ "$version" = "$release" ]; then
    older=$scratch/older.deb newer=$deb older_version="$release~" newer_version=$version
    repack_version=$older_version repack_to=$older
  else
    older=$scratch/release.deb newer=$deb older_version=$release newer_version=$version
    repack_version=$release repack_to=$older
  fi
  dpkg-deb -R "$deb" "$scratch/repack" &&
    sed -i "s/^Version: .*/Version: $repack_version/" "$scratch/repack/DEBIAN/control" &&
    dpkg-deb --root-owner-group -b "$scratch/repack" "$repack_to" >/dev/null
  package_state >"$scratch/dpkg.before"
  installed=yes
  check "apt-get install of version $older_version" \
    env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$older"
  env DEBIAN_FRONTEND=noninteractive apt-get install -y "$newer" >"$scratch/upgrade.out" 2>&1 || true
  check "the same apt-get install of $newer_version upgrades it ($(dpkg-query -W -f '${Version}' vanto 2>/dev/null))" \
    sh -c "grep -q -F 'Unpacking vanto ($newer_version) over ($older_version)' '$scratch/upgrade.out' &&
           [ \"\$(dpkg-query -W -f '\${Version}' vanto)\" = '$newer_version' ]"
  check "apt-get purge vanto after the upgrade leaves the packages as they were" \
    package_restore "$scratch/dpkg.before"
  installed=no
fi

say "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]

# Sourced by the scripts that install the Debian package to try it (install_walk.sh,
# check_package.sh): the packages dpkg holds before, and the machine brought back to
# them afterwards.

# package_installed: whether dpkg holds vanto in any state.
package_installed() {
  dpkg-query -W -f='${db:Status-Status}\n' vanto 2>/dev/null | grep -q -v -x not-installed
}

# package_state: every package dpkg holds, with its version and state, one a line.
package_state() {
  dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Status}\n' |
    grep -v ' not-installed$' | LC_ALL=C sort
}

# package_restore <state>: purges vanto and every package its install brought along
# (those dpkg holds now and the state did not list), then checks that no file of
# vanto's is left and that dpkg holds what the state (package_state's output, made
# before the install) lists. Says what differs. A state that is unreadable, empty or
# not such a list (a dpkg-query that failed) purges nothing: every package would count
# as brought along.
package_restore() {
  if [ ! -r "$1" ] || [ ! -s "$1" ] || ! grep -q '^dpkg ' "$1"; then
    echo "package_restore: $1 is unreadable, empty or no list of the packages dpkg held: nothing purged"
    return 1
  fi
  vanto_files=$(dpkg-query -L vanto 2>/dev/null) || vanto_files=""
  awk '{print $1}' "$1" | LC_ALL=C sort -u >"$1.names"
  now=$(package_state) && [ -n "$now" ] ||
    { echo "package_restore: dpkg-query lists no packages now: nothing purged"; return 1; }
  brought=$(echo "$now" | awk '{print $1}' | LC_ALL=C sort -u | LC_ALL=C comm -13 "$1.names" -)
  export DEBIAN_FRONTEND=noninteractive
  if [ -n "$brought" ]; then
    # apt would also remove a package that was there before and now depends on one of
    # these (one the install upgraded): asked first, it purges nothing when it would.
    echo "$brought" | LC_ALL=C sort -u >"$1.brought"
    others=$(apt-get -s purge $brought 2>/dev/null |
      awk '$1 == "Purg" || $1 == "Remv" {print $2}' | LC_ALL=C sort -u |
      LC_ALL=C comm -23 - "$1.brought")
    if [ -n "$others" ]; then
      echo "package_restore: purging what the install brought would also remove packages that" \
        "were there before ($(echo $others)): nothing purged"
      return 1
    fi
    apt-get purge -y -qq $brought >/dev/null || return 1
  fi
  left=""
  for path in $vanto_files; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A directory that another package holds too, such as /usr/bin, stays.
    [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
    left="$left $path"
  done
  [ -z "$left" ] || { echo "left behind by the purge:$left"; return 1; }
  package_state | diff "$1" - || { echo "the packages differ from before the install (above)"; return 1; }
}

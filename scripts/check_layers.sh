#!/bin/sh
# Holds the layers to their direction: each folder above the platform seam may include
# only its own headers, the folders below it and the seam (platform/platform.h,
# platform/program_exit.h, platform/fossil_abi.h), and of the system's headers only the
# C++ standard library's (no <unistd.h>, <windows.h>, <sys/...>). platform/ may include
# no more than the host-free screen/ and records/. Prints each include that breaks
# this, as file:line, and fails.
#   sh scripts/check_layers.sh [tree]     the tree to check (default: this one)
#   sh scripts/check_layers.sh --self-test
# The self-test checks a copy of this tree with a host header included from door/ and
# a seam header from records/: the check must fail on each, and pass on the copy as is.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

# What each folder may include besides the standard library and itself.
allowed() {
  seam="platform/platform.h platform/program_exit.h platform/fossil_abi.h"
  case $1 in
    records) echo "" ;;
    screen) echo "" ;;
    files) echo "$seam" ;;
    terminal) echo "files/ screen/ $seam" ;;
    door | indexer) echo "records/ terminal/ files/ screen/ $seam" ;;
    setup) echo "door/ records/ terminal/ files/ screen/ $seam" ;;
    platform) echo "screen/ records/" ;;
  esac
}

check_tree() {
  checked=$1
  bad=0
  for layer in records screen files terminal door indexer setup platform; do
    [ -d "$checked/$layer" ] || continue
    permitted=$(allowed "$layer")
    # platform/ holds the host sides below it, which include the system's headers.
    host_side=no
    [ "$layer" = platform ] && host_side=yes
    found=$(cd "$checked" && find "$layer" -name '*.h' -o -name '*.cpp' | sort)
    for source in $found; do
      out=$(awk -v layer="$layer" -v permitted="$permitted" -v host_side="$host_side" '
        BEGIN { n = split(permitted, allow, " ") }
        /^[ \t]*#[ \t]*include[ \t]*"/ {
          match($0, /"[^"]*"/); name = substr($0, RSTART + 1, RLENGTH - 2)
          if (index(name, layer "/") == 1) next
          ok = 0
          for (i = 1; i <= n; i++) {
            if (allow[i] ~ /\/$/ ? index(name, allow[i]) == 1 : name == allow[i]) ok = 1
          }
          if (!ok) printf "%s:%d: includes \"%s\"\n", FILENAME, FNR, name
          next
        }
        /^[ \t]*#[ \t]*include[ \t]*</ {
          if (host_side == "yes") next
          match($0, /<[^>]*>/); name = substr($0, RSTART + 1, RLENGTH - 2)
          if (name ~ /\// || name ~ /\.h$/) printf "%s:%d: includes <%s>\n", FILENAME, FNR, name
        }' "$checked/$source")
      if [ -n "$out" ]; then
        echo "$out" | sed "s|^$checked/||"
        bad=1
      fi
    done
  done
  return "$bad"
}

if [ "${1:-}" = --self-test ]; then
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  tree=$(cd "$here/.." && pwd)
  for layer in records screen files terminal door indexer setup platform; do
    cp -R "$tree/$layer" "$copy/"
  done
  check_tree "$copy" >/dev/null || { echo "check_layers: the tree as it is fails" >&2; exit 1; }
  for case in 'door/banner.cpp:#include "platform/posix/local_console.h"' \
              'door/banner.cpp:#include <unistd.h>' \
              'records/ra_records.cpp:#include "platform/platform.h"' \
              'terminal/caller_line.cpp:#include "door/door_types.h"' \
              'platform/fossil_driver.cpp:#include "terminal/terminal.h"'; do
    file=${case%%:*}
    line=${case#*:}
    cp "$copy/$file" "$copy/$file.kept"
    printf '%s\n' "$line" >>"$copy/$file"
    if check_tree "$copy" >/dev/null; then
      echo "check_layers: $file with $line passed the check" >&2
      exit 1
    fi
    mv "$copy/$file.kept" "$copy/$file"
  done
  echo "check_layers: the self-test passed"
  exit 0
fi

tree=$(cd "${1:-$here/..}" && pwd)
if ! check_tree "$tree"; then
  echo "check_layers: the includes above go against the layers (see ARCHITECTURE.md)" >&2
  exit 1
fi

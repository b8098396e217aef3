#!/bin/sh
# Installs the Debian packages named as arguments when any is missing; with none, those
# the build and the tests need. As root it runs apt-get; otherwise it prints the one
# command to run and fails.
set -eu
packages="cmake ninja-build g++ clang libclang-rt-dev pkg-config libgtest-dev libncurses-dev libvterm-dev libbenchmark-dev"
[ "$#" -eq 0 ] || packages="$*"
missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $missing >/dev/null
else
  echo "Missing packages. Run:  sudo apt-get install -y$missing" >&2
  exit 1
fi

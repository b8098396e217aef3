#!/bin/sh
# Fails when scripts/make_pictures.sh would change the README's pictures: makes them
# again in a scratch directory and compares them with docs/ byte for byte. After a
# change to what the caller sees, run sh scripts/make_pictures.sh and commit the
# pictures with it.
# VANTO_BUILD_ROOT and VANTO_JOBS as for scripts/make_pictures.sh.
set -eu
cd "$(dirname "$0")/.."
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vanto-pictures.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
sh scripts/make_pictures.sh "$scratch" >"$scratch/make.log" 2>&1 ||
  { cat "$scratch/make.log" >&2; echo "pictures: scripts/make_pictures.sh failed" >&2; exit 1; }
stale=""
for picture in groups.png areas.png; do
  cmp -s "$scratch/$picture" "docs/$picture" || stale="$stale docs/$picture"
done
if [ -n "$stale" ]; then
  echo "pictures: scripts/make_pictures.sh changes$stale: run it and commit them" >&2
  exit 1
fi
echo "pictures: docs/groups.png and docs/areas.png are what the door shows"

#!/bin/sh
# Fails on a dead relative link in README.md or docs/*.md: a linked file that is not
# there, or a "#part" that names no heading of the page it links to (headings turned
# into anchors as GitHub does: lower case, punctuation dropped, blanks as hyphens).
# Links to other sites are not followed. Run from anywhere; checks the tree it is in,
# or the one given as its argument.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

# anchors <file>: the anchors of a Markdown file's headings, one a line.
anchors() {
  awk '/^```/ { fence = !fence } !fence && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    tr 'A-Z' 'a-z' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}

dead=0
for page in README.md docs/*.md; do
  dir=$(dirname "$page")
  # Every "](target)" outside code spans and blocks.
  links=$(awk '/^```/ { fence = !fence; next } !fence && !/^    / {
      gsub(/`[^`]*`/, "")
      while (match($0, /\]\([^)]*\)/)) { print substr($0, RSTART + 2, RLENGTH - 3); $0 = substr($0, RSTART + RLENGTH) }
    }' "$page")
  for link in $links; do
    case $link in
      *://*|mailto:*) continue ;;
    esac
    file=${link%%#*}
    anchor=
    case $link in *#*) anchor=${link#*#} ;; esac
    if [ -z "$file" ]; then target=$page; else target=$dir/$file; fi
    if [ ! -e "$target" ]; then
      echo "check_docs: $page links to $link, and $target is not there" >&2
      dead=$((dead + 1))
    elif [ -n "$anchor" ] && ! anchors "$target" | grep -qx -- "$anchor"; then
      echo "check_docs: $page links to $link, and $target has no heading for #$anchor" >&2
      dead=$((dead + 1))
    fi
  done
done
[ "$dead" -eq 0 ] || { echo "check_docs: $dead dead links" >&2; exit 1; }
echo "check_docs: every relative link in README.md and docs/*.md leads somewhere"

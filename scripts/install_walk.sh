#!/bin/sh
# The README's install section as a sysop follows it, both recipes: the Debian package
# and the build from source, each followed by the README's set-up (the node menus, the
# index) and its check in the node directory. From a fresh clone of the committed tree,
# the commands between the README's install-walk marks run as they stand, each part as
# its mark says: as root, or as the BBS's user. The README's example paths move into a
# scratch directory: a door directory for /srv/bbs/doors/vanto, an empty prefix for
# /opt/vanto, the BBS's node directory for /srv/bbs/node1, and for /srv/ra a BBS written
# by the demo's RA writer (its door's own files left to the examples and its node menu
# to vanto-menu); both recipes share them, as a sysop who moves from the package to a
# prefix does. Each recipe runs twice, as a sysop running it again does; after the first
# run the sysop edits VANTO.CFG, and every later run must keep that edit. Then the
# installed door runs once as the BBS's user, through its symlink, with the caller on
# standard I/O, shows the edit, leaves with Esc Esc, and the node menu's second record
# is read back. The source build is uninstalled again as the README says, from the list
# under the prefix, its build directory removed first. The first step that fails ends
# the walk with what it saw.
# As root, the BBS's user is one the walk makes (useradd) and removes again; in each BBS
# it may write only what the README says it must, and the package is purged again with
# whatever its install brought along: the machine is left as it was found. As another
# user, the BBS's user is that user, and the package recipe, which needs root, is
# skipped.
# Arguments: the recipes to walk, package and source (default both).
# VANTO_BUILD_ROOT: where the demo's RA writer is built, in its release directory
# (default build); VANTO_JOBS: the parallel jobs of every build (default every core).
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=${VANTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
tools=${VANTO_BUILD_ROOT:-build}/release
recipes=${*:-package source}
umask 022
walk=$(mktemp -d "${TMPDIR:-/tmp}/vanto-walk.XXXXXX")
# The BBS's user and apt's download sandbox both read in here.
chmod 755 "$walk"
. "$top/scripts/package_state.sh"

say() { echo "install walk: $*"; }
fail() {
  echo "install walk: FAILED: $*" >&2
  echo "install walk: everything is left in $walk" >&2
  exit 1
}

user=$(id -un)
made_user=no
installed=no
door=""
cleanup() {
  # A door still running as the BBS's user would keep userdel from removing it.
  if [ -n "$door" ] && kill -0 "$door" 2>/dev/null; then
    kill "$door" 2>/dev/null
    wait "$door" 2>/dev/null || true
  fi
  if [ "$installed" = yes ]; then
    package_restore "$walk/dpkg.before" >&2 || echo "install walk: FAILED to purge vanto" >&2
  fi
  [ "$made_user" = no ] || userdel "$user" 2>/dev/null || echo "install walk: FAILED: userdel $user" >&2
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ "$(id -u)" = 0 ]; then
  user=vanto-walk
  ! id "$user" >/dev/null 2>&1 || fail "a user $user exists already (userdel $user, if a walk left it)"
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$user" || fail "useradd $user"
  made_user=yes
else
  case " $recipes " in
    *" package "*)
      [ -z "$*" ] || fail "the package recipe installs with apt-get: it needs root"
      say "the package recipe installs with apt-get, which needs root: skipped"
      recipes=source ;;
  esac
fi
group=$(id -gn "$user")
# $as_bbs before a command runs it as the BBS's user.
as_bbs=""
[ "$made_user" = no ] || as_bbs="setpriv --reuid=$user --regid=$group --init-groups --"

say "a fresh clone in $walk; the BBS's user is $user"
git clone --quiet "$top" "$walk/src" || fail "git clone $top"
cmake -S . -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$walk/tools.log" 2>&1 &&
  cmake --build "$tools" -j "$jobs" --target make_demo_bbs >>"$walk/tools.log" 2>&1 ||
  fail "building the demo's RA writer (see $walk/tools.log)"
# apt-get as a sysop answers it, without a terminal to ask on.
printf 'APT::Get::Assume-Yes "true";\n' >"$walk/apt.conf"

site=$walk/site
mkdir "$site"

# steps <dir> <part>...: the README's commands of the parts named (a recipe, then the
# set-up and the check that follow it), one file per marked block, named <n>.root or
# <n>.bbs in the order the README gives them, its example paths (into the site both
# recipes share) and its BBS user moved here. A mark may be indented, as in a list.
steps() {
  into=$1
  shift
  awk -v parts=" $* " -v dir="$into" '
    /^ *<!-- install-walk: / {
      # A mark names its part and whose commands follow: "package, as root -->".
      mark = $0
      sub(/^ *<!-- install-walk: /, "", mark)
      name = mark
      sub(/,.*/, "", name)
      on = mark ~ /^[a-z]+, as / && index(parts, " " name " ") > 0
      if (on) {
        block++
        out = dir "/" block (mark ~ /^[a-z]+, as root -->/ ? ".root" : ".bbs")
        printf "" >out
        indent = -1
      }
      next
    }
    # A command block is indented four spaces past the text around it.
    on && /^ *    [^ ]/ || on && indent >= 0 && /^ / {
      if (indent < 0) { match($0, /^ */); indent = RLENGTH }
      print substr($0, indent + 1) >>out
    }' "$walk/src/README.md"
  for file in "$into"/*.root "$into"/*.bbs; do
    [ -f "$file" ] || continue
    sed -i -e "s|/srv/bbs/doors/vanto|$site/door|g" -e "s|/srv/bbs/node1|$site/bbs/NODE1|g" \
           -e "s|/opt/vanto|$site/prefix|g" \
           -e "s|/srv/ra|$site/bbs/RA|g" -e "s|bbs:bbs|$user:$group|g" "$file"
  done
}

# the_bbs <dir>: the demo's BBS, in which the BBS's user may write what the README's
# list names and nothing else of RA's.
the_bbs() {
  "$tools/demo/make_demo_bbs" "$1/bbs" "$walk/src/examples" --caller >/dev/null ||
    fail "writing the BBS"
  rm -rf "$1/bbs/DOOR"
  [ "$made_user" = yes ] || return 0
  (cd "$1/bbs" &&
    chown "$user:$group" RA/MENUS RA/MENUS/FILEMENU.MNU RA/MENUS/MSGMENU.MNU \
      RA/CONFIG.RA RA/FGROUPS.RA RA/FILES.RA RA/MGROUPS.RA RA/MESSAGES.RA \
      RA/FDB/HDR/FDB1.HDR NODE1/EXITINFO.BBS NODE1/MODEM.RA) ||
    fail "giving the BBS's user its files"
}

# run_steps <recipe> <dir> [<what>]: each part as root or as the BBS's user, as its mark
# says; what names the run in the walk's lines.
run_steps() {
  ls "$2"/*.root >/dev/null 2>&1 || fail "the README's install section has lost the marks of $1"
  [ "$1" = uninstall ] || grep -q -s 'vanto-menu' "$2"/*.bbs ||
    fail "the README's install section has lost the marks or the commands of the $1 recipe"
  for file in $(ls "$2" | grep -E '^[0-9]+\.(root|bbs)$' | sort -n); do
    case $file in
      *.root) who=root; [ "$made_user" = yes ] || who="root (here $user)" ;;
      *) who="the BBS's user, $user" ;;
    esac
    say "$1${3:+, $3}, as $who:"
    sed 's/^/    /' "$2/$file"
    case $file in
      *.root)
        { echo "nproc() { echo $jobs; }"; cat "$2/$file"; } >"$2/$file.sh"
        (cd "$walk/src" && VANTO_JOBS=$jobs APT_CONFIG="$walk/apt.conf" \
          DEBIAN_FRONTEND=noninteractive sh -eux "$2/$file.sh") >>"$2/install.log" 2>&1 ;;
      *)
        (cd / && $as_bbs sh -eux "$2/$file") >>"$2/install.log" 2>&1 ;;
    esac || {
      tail -n 20 "$2/install.log" >&2
      fail "a README command of the $1 recipe failed (the whole output: $2/install.log)"
    }
  done
}

# check_install <prefix> <door directory>
check_install() {
  for file in bin/vanto bin/vantoidx bin/vanto-menu bin/vanto-console \
              share/man/man1/vanto.1.gz share/man/man1/vantoidx.1.gz \
              share/man/man1/vanto-menu.1.gz share/man/man1/vanto-console.1.gz \
              share/doc/vanto/copyright share/doc/vanto/changelog.gz; do
    [ -f "$1/$file" ] || fail "the install lacks $1/$file"
  done
  diff -r -x .gitattributes "$walk/src/examples" "$1/share/vanto/examples" >&2 ||
    fail "the installed examples differ from the tree's"
  for file in VANTO.CFG VANTO.COL VANTO.ANS DESCRIPT/FG1.TXT VANTO.IDX; do
    [ -f "$2/$file" ] || fail "the door directory lacks $file"
  done
  for program in vanto vantoidx vanto-menu; do
    [ -L "$2/$program" ] || fail "the door directory lacks the symlink $program"
    [ "$(readlink "$2/$program")" = "$1/bin/$program" ] ||
      fail "the door directory's $program leads to $(readlink "$2/$program"), not $1/bin/$program"
  done
  owner=$(stat -c %U "$2/VANTO.IDX")
  [ "$owner" = "$user" ] || fail "VANTO.IDX belongs to $owner, not the BBS's user $user"
  say "installed: 4 programs, 4 man pages, copyright and changelog, the examples;" \
      "a door directory with VANTO.IDX, written by $user"
}

# The sysop's edit of VANTO.CFG: the statistics line's template, which the caller sees.
sysop_edit() {
  (cd "$site/door" && $as_bbs sed -i 's/ files, / files here, /' VANTO.CFG) &&
    grep -q ' files here, ' "$site/door/VANTO.CFG" || fail "the sysop's edit of VANTO.CFG"
  cp "$site/door/VANTO.CFG" "$walk/VANTO.CFG.edited"
  say "the sysop edits VANTO.CFG: the statistics line reads \"files here\""
}
kept_edit() {
  cmp -s "$walk/VANTO.CFG.edited" "$site/door/VANTO.CFG" ||
    fail "$1 did not keep the sysop's VANTO.CFG: $(diff "$walk/VANTO.CFG.edited" "$site/door/VANTO.CFG" | head -5)"
}

# twice <recipe> <dir>: the recipe's parts, then all of them again; the sysop's edit made
# after the first run of the walk.
twice() {
  run_steps "$1" "$2" "first run"
  if [ -f "$walk/VANTO.CFG.edited" ]; then kept_edit "the $1 recipe"; else sysop_edit; fi
  run_steps "$1" "$2" "run again"
  kept_edit "the $1 recipe run again"
  say "$1 recipe run again: it passed and kept the sysop's VANTO.CFG"
}

# hand_back <dir>: the door on node 1 as the BBS's user, the caller's line a FIFO held
# open here and a file; Esc Esc, then the node menu as vanto-menu --check reads it.
hand_back() {
  mkfifo "$1/line"
  (
    cd "$site/bbs/NODE1"
    export RA="$site/bbs/RA" VANTO_PORT0=stdio
    exec $as_bbs "$site/door/vanto" 1 <"$1/line" >"$1/caller.bytes" 2>"$1/door.err"
  ) &
  door=$!
  exec 3>"$1/line"
  # await <text> <what>: the caller's bytes hold the text within 30 s.
  await() {
    tries=0
    until grep -q -a -F "$1" "$here/caller.bytes" 2>/dev/null; do
      kill -0 "$door" 2>/dev/null || fail "the door ended before $2: $(cat "$here/door.err")"
      tries=$((tries + 1))
      [ "$tries" -lt 300 ] || { kill "$door"; fail "not within 30 s: $2"; }
      sleep 0.1
    done
  }
  here=$1
  await 'Esc Esc leave' "its screen was up"
  # Enter takes the caller into the area pane, where the statistics line shows.
  printf '\r' >&3
  await ' files here, ' "the statistics line of the sysop's VANTO.CFG showed"
  printf '\033\033' >&3
  status=0
  wait "$door" || status=$?
  door=""
  exec 3>&-
  [ "$status" -eq 0 ] || fail "the door ended with status $status: $(cat "$1/door.err")"
  [ ! -s "$1/door.err" ] || fail "the door wrote to standard error: $(cat "$1/door.err")"
  grep -q -a 'Tools that keep a PC running' "$1/caller.bytes" ||
    fail "the caller did not see the example description of group 1"

  report=$(cd / && RA="$site/bbs/RA" $as_bbs "$site/door/vanto-menu" --check 1) ||
    fail "vanto-menu --check after the hand-back: $report"
  expected='ok, record 2: type 1 (goto menu), data "FILEMENU /FG=1 /F=5"'
  echo "$report" | sed -n 1p | grep -q -F "$expected" ||
    fail "the node menu after Esc Esc: $(echo "$report" | sed -n 1p), not $expected"
  say "the door handed back: $(echo "$report" | sed -n 1p | sed 's/.*: ok, //')"
}

say "a BBS in $site/bbs, the door directory $site/door, for every recipe"
the_bbs "$site"
for recipe in $recipes; do
  dir=$walk/$recipe
  mkdir "$dir"
  steps "$dir" "$recipe" setup check
  case $recipe in
    package)
      ! package_installed || fail "vanto is installed here already: purge it first, or walk the source recipe alone"
      package_state >"$walk/dpkg.before"
      installed=yes
      twice package "$dir"
      check_install /usr "$site/door"
      hand_back "$dir"
      package_restore "$walk/dpkg.before" || fail "apt-get purge vanto did not leave the machine as it was"
      installed=no
      say "apt-get purge vanto: no file of it left, the packages as they were" ;;
    source)
      [ ! -e "$site/prefix" ] || fail "the prefix is not empty"
      twice source "$dir"
      check_install "$site/prefix" "$site/door"
      hand_back "$dir"
      mkdir "$dir/uninstall"
      # The list of the installed files is the prefix's own: the build directory (and
      # with it the source tree) may be gone by now.
      rm -rf "$walk/src/build/install"
      steps "$dir/uninstall" uninstall
      run_steps uninstall "$dir/uninstall"
      left=$(find "$site/prefix" ! -type d)
      [ -z "$left" ] || fail "the uninstall left files under the prefix: $left"
      say "uninstalled: no file left under the prefix" ;;
    *) fail "no recipe $recipe: package or source" ;;
  esac
done
rm -rf "$walk"
say "done"

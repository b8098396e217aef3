# Sourced by windows.sh and wine_setup.sh: ensure_i386 makes sure dpkg knows the i386
# architecture, which 32-bit wine (wine32:i386) needs. Adding it is a lasting change to
# the system (apt then fetches i386 package lists), so it is made only in CI (CI=true),
# with VANTO_ADD_I386=yes, or after a yes on the terminal; otherwise the command to run
# is printed and the script fails. Only root can make it.
ensure_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "$1: 32-bit wine needs the i386 architecture. Run:  sudo dpkg --add-architecture i386" >&2
    exit 1
  fi
  if [ "${CI:-}" != true ] && [ "${VANTO_ADD_I386:-}" != yes ]; then
    answer=
    if [ -t 0 ]; then
      printf '%s: 32-bit wine needs the i386 architecture: add it to dpkg for good (dpkg --add-architecture i386)? [y/N] ' "$1" >&2
      read -r answer || answer=
    fi
    case "$answer" in
      y|Y|yes) ;;
      *) echo "$1: the i386 architecture was not added; run  dpkg --add-architecture i386  or set VANTO_ADD_I386=yes" >&2
         exit 1 ;;
    esac
  fi
  echo "$1: adding the i386 architecture to dpkg (dpkg --add-architecture i386)" >&2
  dpkg --add-architecture i386
}

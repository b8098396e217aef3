# Sourced by the scripts that run Windows programs under wine: as root it installs wine
# for 32-bit and 64-bit programs (wine, wine32:i386, wine64; the i386 architecture added
# to dpkg first, which scripts/i386_architecture.sh asks for outside CI), makes a fresh
# prefix under $VANTO_BUILD_ROOT/windows (default build), and starts a wineserver in
# the background that wine_stop ends (register it: trap wine_stop EXIT). Exports
# WINEPREFIX and WINEDEBUG; WINE32 and WINE64 name the loaders for each kind of program.
# Needs no display.
. scripts/i386_architecture.sh
ensure_i386 wine_setup
sh scripts/ensure_packages.sh wine wine32:i386 wine64
windows_build=$(mkdir -p "${VANTO_BUILD_ROOT:-build}/windows" && cd "${VANTO_BUILD_ROOT:-build}/windows" && pwd) ||
  { echo "wine_setup: no build directory for the wine prefix" >&2; exit 1; }
[ -n "$windows_build" ] || { echo "wine_setup: no build directory for the wine prefix" >&2; exit 1; }
WINEPREFIX=$windows_build/wine-prefix
WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX WINEDEBUG
WINE32=wine
WINE64=/usr/lib/wine/wine64
[ -x "$WINE64" ] || WINE64=wine64
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for the prefix's set-up and every program that follows, so none waits for
# its own to start; wine_stop ends it.
wineserver -p >/dev/null 2>&1 &
wine_stop() {
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
}
# No Mono or Gecko to offer: the programs need neither.
WINEDLLOVERRIDES="mscoree,mshtml=" timeout 120 wineboot --init >/dev/null 2>&1 || {
  echo "wine_setup: wineboot --init failed in $WINEPREFIX" >&2
  wine_stop
  exit 1
}

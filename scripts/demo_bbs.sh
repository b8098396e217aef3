# Sourced by demo.sh and make_pictures.sh. demo_bbs <name> <"" or --caller> <targets...>
# builds the programs and the demo tools named in the release build directory, writes
# the demo BBS <name> there (the installed examples as its door's own files), sets up
# its node menu with vanto-menu and indexes its file base. It leaves build (absolute),
# demo (the BBS) and RA set.
# VANTO_BUILD_ROOT holds the build directory, release (default build); VANTO_JOBS sets
# the parallel jobs (default: every core).
demo_bbs() {
  name=$1
  caller=$2
  shift 2
  jobs=${VANTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
  build=${VANTO_BUILD_ROOT:-build}/release
  # A line per stage on standard error: the first build takes most of a minute.
  echo "demo: configuring the Release build in $build" >&2
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  echo "demo: building vanto, vantoidx, vanto-menu and the demo's tools ($jobs jobs)" >&2
  cmake --build "$build" -j "$jobs" --target vanto vantoidx vanto-menu make_demo_bbs "$@" >/dev/null
  build=$(cd "$build" && pwd)
  demo=$build/$name
  echo "demo: writing the demo BBS in $demo, its node menu and its index" >&2
  "$build/demo/make_demo_bbs" "$demo" examples $caller >/dev/null
  cp "$build/vanto" "$build/vantoidx" "$build/vanto-menu" "$demo/DOOR/"
  export RA="$demo/RA"
  "$demo/DOOR/vanto-menu" 1 >/dev/null
  (cd "$demo/DOOR" && ./vantoidx >/dev/null)
}

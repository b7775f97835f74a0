#!/usr/bin/env bash
# Runs the game headless on the demo data for a fixed number of frames and checks that it
# starts, runs and shuts down cleanly (exit code 0).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
case "$build" in /*) ;; *) build=$top/$build ;; esac
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/support/lsan.supp}
demo=$build/demo
bash "$top/scripts/demo-data.sh" "$build" "$demo"
export XDG_CONFIG_HOME=$demo/config
cd "$demo"
# Both starts: the front end, and a level given on the command line (the game handler runs the
# level's start, its frames and, when the window closes, its shutdown).
for args in "" "MISSION 1"; do
  # shellcheck disable=SC2086
  RAVVIK_FRAMES=${RAVVIK_FRAMES:-180} timeout 300 "$build/ravvik" $args
  echo "smoke: the game started${args:+ with $args}, ran and shut down cleanly"
done

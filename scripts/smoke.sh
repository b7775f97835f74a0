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
RAVVIK_FRAMES=${RAVVIK_FRAMES:-180} timeout 300 "$build/ravvik"
echo "smoke: the game started, ran and shut down cleanly"

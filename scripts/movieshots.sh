#!/usr/bin/env bash
# Runs the game on the demo data in a real X window (Xvfb through xvfb-run) with its screenshot
# option, then checks the screenshots against what the demo set encoded and packed: picture 10
# of every start-up movie and the front end's last frame (the title screen: the logo and the
# main menu, which shows once the title prompt has passed, about four seconds in). movieshots.sh BUILD_DIR; the screenshots are kept in BUILD_DIR/movieshots.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
case "$build" in /*) ;; *) build=$top/$build ;; esac
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/support/lsan.supp}
# The software GL driver rasterises on the calling thread: no driver thread is still exiting
# when the leak checker stops the finished game.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0} MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
demo=$build/demo
shots=$build/movieshots
bash "$top/scripts/demo-data.sh" "$build" "$demo"
export XDG_CONFIG_HOME=$demo/config
rm -rf "$shots" && mkdir -p "$shots"
cd "$demo"
rm -f Screen[0-9][0-9][0-9].bmp
RAVVIK_SCREENSHOTS=1 RAVVIK_FRAMES=${RAVVIK_SHOT_FRAMES:-300} timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$build/ravvik"
mv Screen[0-9][0-9][0-9].bmp "$shots/"
"$build/tools/startupcheck" "$shots"
echo "movieshots: the movies and the front end's frame show what the demo set holds"

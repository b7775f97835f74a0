#!/usr/bin/env bash
# Runs the game headless on the demo data for a fixed number of frames and checks that it
# starts, runs and shuts down cleanly (exit code 0).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
case "$build" in /*) ;; *) build=$top/$build ;; esac
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/support/lsan.supp}
# The software GL driver rasterises on the calling thread: no driver thread is still exiting
# when the leak checker stops the finished game.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0} MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
demo=$build/demo
bash "$top/scripts/demo-data.sh" "$build" "$demo"
export XDG_CONFIG_HOME=$demo/config
cd "$demo"
# Both starts: the front end, and a level given on the command line (the game handler runs the
# level's start, its frames and, when the window closes, its shutdown).
# The start-up's lines of the graphics log, in the order the start-up and the shutdown write them.
startup_lines=(
  "Language Value: UK"
  "Initializing DirectX Graphics..."
  "Pad: port=0 slot=0 opened"
  'allLoad("data\harek_hud.all")'
  'allLoad("data\harshare.all")'
  'allLoad("data\soldanims.all")'
  'allLoad("data\effects\m0particle.all")'
  "Shutting down graphics system..."
  "Graphic System Shutdown Complete."
)
check_log() {
  local at=0 line n
  for line in "${startup_lines[@]}"; do
    n=$(tr -d '\r' <d3d.log | grep -n -F -x -- "$line" | cut -d: -f1 | awk -v at="$at" '$1 > at { print; exit }')
    if [ -z "$n" ]; then
      echo "smoke: d3d.log lacks \"$line\" after line $at" >&2
      exit 1
    fi
    at=$n
  done
}
debug_out=$build/smoke-debug.log
for args in "" "MISSION 1"; do
  # The debugger output (standard error) is kept to check what the start-up played.
  # shellcheck disable=SC2086
  if ! RAVVIK_FRAMES=${RAVVIK_FRAMES:-180} timeout 300 "$build/ravvik" $args 2>"$debug_out"; then
    cat "$debug_out" >&2
    echo "smoke: the game failed${args:+ with $args}" >&2
    exit 1
  fi
  check_log
  # The common particle set registers whole.
  if tr -d '\r' <d3d.log | grep -E '^Psys .* refused: |^load_particle_set: .* not found' >&2; then
    echo "smoke: the start-up's particle set did not register" >&2
    exit 1
  fi
  if [ -z "$args" ]; then
    # Every start-up movie opened, and the front end's stand-in queued its looping track.
    if grep -F "BinkMovie Error" "$debug_out" >&2; then
      echo "smoke: a start-up movie did not open" >&2
      exit 1
    fi
    if ! grep -q -E '^BinkMusic_Queue\(.+, Loop\) called' "$debug_out"; then
      echo "smoke: the front end's music track was not queued" >&2
      exit 1
    fi
  fi
  echo "smoke: the game started${args:+ with $args}, ran and shut down cleanly; d3d.log holds the start-up in order"
done
# The headless mission run: MISSION 1 of the demo set started directly, played by the recorded
# keys and pad rows of scripts/demo-run.keys on the frame clock, with the hint boxes switched off
# in the settings (as the options' tips switch leaves them) and save slot 1 empty. The save point
# writes slot 1; the run must reach "Mission Complete" (trace "mission result 1") before its
# frame limit and exit 0.
mission_out=$build/smoke-mission.log
mission_frames=${RAVVIK_MISSION_FRAMES:-1500}
set_hints() {
  if [ -f Ravvik.INI ] && grep -q '^InfoDialogs=' Ravvik.INI; then
    sed -i "s/^InfoDialogs=[0-9]*/InfoDialogs=$1/" Ravvik.INI
  elif [ "$1" = 0 ]; then
    printf '[Settings]\r\nInfoDialogs=0\r\n' >>Ravvik.INI
  fi
}
set_hints 0
rm -f Save/Ravvik01.SAV
# shellcheck disable=SC2086
if ! RAVVIK_FRAMES=$mission_frames RAVVIK_KEYS=$top/scripts/demo-run.keys RAVVIK_TRACE=1 \
    timeout 600 "$build/ravvik" MISSION 1 2>"$mission_out"; then
  set_hints 1
  cat "$mission_out" >&2
  echo "smoke: the headless mission run failed" >&2
  exit 1
fi
set_hints 1
check_log
if grep -E '^keys: ' "$mission_out" >&2; then
  echo "smoke: the mission run's key script has lines the game could not use" >&2
  exit 1
fi
result=$(tr -d '\r' <"$mission_out" | sed -n 's/^trace: \([0-9]*\) mission result \(.*\)$/\1 \2/p' | head -n 1)
if [ -z "$result" ]; then
  echo "smoke: the headless mission run did not reach the mission's end in $mission_frames frames" >&2
  exit 1
elif [ "${result#* }" != 1 ]; then
  echo "smoke: the headless mission run ended with result ${result#* }, not 1 (Mission Complete)" >&2
  exit 1
fi
if [ ! -s Save/Ravvik01.SAV ]; then
  echo "smoke: the mission run's save point did not write save slot 1" >&2
  exit 1
fi
echo "smoke: MISSION 1 played from its recorded keys through its save point (slot 1 saved) to \"Mission Complete\" on frame ${result%% *}"
# Screenshots of a real window: the movies and the front end's frame.
bash "$top/scripts/movieshots.sh" "$build"

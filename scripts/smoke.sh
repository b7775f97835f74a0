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
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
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
# The headless mission run: MISSION 1 started directly, played by the recorded pad rows of
# scripts/mission-run.keys on the frame clock; the game must exit 0 when the frames are done, and
# an end the run trace shows must be result 1 ("Mission Complete"). The keys are timed for the
# harness's mission; on the demo mission the play does not yet always reach the soldier.
mission_out=$build/smoke-mission.log
# shellcheck disable=SC2086
if ! RAVVIK_FRAMES=${RAVVIK_MISSION_FRAMES:-1500} RAVVIK_KEYS=$top/scripts/mission-run.keys RAVVIK_TRACE=1 \
    timeout 600 "$build/ravvik" MISSION 1 2>"$mission_out"; then
  cat "$mission_out" >&2
  echo "smoke: the headless mission run failed" >&2
  exit 1
fi
check_log
if grep -E '^keys: ' "$mission_out" >&2; then
  echo "smoke: the mission run's key script has lines the game could not use" >&2
  exit 1
fi
result=$(tr -d '\r' <"$mission_out" | sed -n 's/^trace: \([0-9]*\) mission result \(.*\)$/\1 \2/p' | head -n 1)
if [ -z "$result" ]; then
  echo "smoke: MISSION 1 ran its frames headless on its recorded pad and ended cleanly, before the mission's end"
elif [ "${result#* }" != 1 ]; then
  echo "smoke: the headless mission run ended with result ${result#* }, not 1 (Mission Complete)" >&2
  exit 1
else
  echo "smoke: MISSION 1 played from its recorded pad to \"Mission Complete\" on frame ${result%% *}"
fi
# Screenshots of a real window: the movies and the front end's frame.
bash "$top/scripts/movieshots.sh" "$build"

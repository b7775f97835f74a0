#!/usr/bin/env bash
# A player's way through the front end, played by the key script scripts/frontend.keys on a
# fresh copy of the demo set with no Save folder: the title, the main menu, the options hub, a
# new game as "ABC" into the demo mission, a save at its save point, back to the title, the
# load, Continue, the pause menu's Quit and the title's Quit.
#  - headless, twice: exit code 0, "Save\Ravvik01.SAV" and "hiscores.dat" as the save writer
#    makes them, the same bytes from both runs, the trace's screens, door states and sounds in
#    the scenario's order, no refusal in d3d.log;
#  - the damaged variants, headless: a slot of 143 bytes and one with a wrong checksum show
#    "Empty" on the memory screen, a "hiscores.dat" of 57 bytes leaves the default table, a
#    "mission1.dsm" without its DSMW chunk refuses New Game; each ends cleanly with its message;
#  - once in a window under Xvfb, with the shots checked by tools/screencheck.
# frontend.sh BUILD_DIR; everything a run leaves is kept in BUILD_DIR/frontend.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
case "$build" in /*) ;; *) build=$top/$build ;; esac

out=$build/frontend
keys=$top/scripts/frontend.keys
stamp="2026-03-14 09:26:53"
check=$build/tools/screencheck
files=$build/tools/frontfiles
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/support/lsan.supp}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0} MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null

if [ -z "${RAVVIK_FRONTEND_INSIDE:-}" ]; then
  bash "$top/scripts/demo-data.sh" "$build" "$build/demo"
  rm -rf "$out" && mkdir -p "$out"
fi

fail() {
  echo "frontend: $1 (runs kept in $out)" >&2
  exit 1
}

# A fresh copy of the demo set to run in, without a Save folder.
prepare() {
  rm -rf "${out:?}/$1" && cp -r "$build/demo" "$out/$1"
  rm -rf "$out/$1/Save"
}
# play NAME KEYS [SHOTS]: the game in NAME's folder on the key script, its debugger output in
# NAME.debug and its exit code in NAME.rc.
play() {
  local name=$1 script=$2 shots=${3:-0} rc=0
  (cd "$out/$name" && XDG_CONFIG_HOME=$PWD/config RAVVIK_KEYS=$script RAVVIK_TRACE=1 RAVVIK_SCREENSHOTS=$shots \
    RAVVIK_LOCALTIME="$stamp" timeout 1200 "$build/ravvik" >"$out/$name.out" 2>"$out/$name.debug") || rc=$?
  echo "$rc" >"$out/$name.rc"
}
ended_cleanly() {
  local rc
  rc=$(cat "$out/$1.rc")
  [ "$rc" = 0 ] || { tail -n 40 "$out/$1.debug" >&2; fail "$1: the game ended with exit code $rc"; }
  if grep -E -i "refused|D3DERR|INVALIDCALL" "$out/$1/d3d.log" >&2; then fail "$1: d3d.log holds a refusal"; fi
}
logged() {
  grep -q -F -- "$2" "$out/$1.debug" "$out/$1/d3d.log" || fail "$1: \"$2\" was not logged"
}
# The written files: the slot as the save writer lays out the scenario's fields, the default
# high-score table (the demo mission's score of 0 ranks below all five).
saved_as_expected() {
  "$files" slot "$out/$1/Save/Ravvik01.SAV" 1 30 ABC 5 "$stamp" || fail "$1: the saved slot is not the expected one"
  "$files" hiscores "$out/$1/Save/hiscores.dat" || fail "$1: hiscores.dat is not the default table"
}
# The trace's lines, without their frames, hold these in this order (other lines between).
trace_in_order() {
  local name=$1
  shift
  sed -n 's/^trace: [0-9]* //p' "$out/$name.debug" | tr -d '\r' >"$out/$name.trace"
  local at=0 line n
  for line in "$@"; do
    n=$(grep -n -F -x -- "$line" "$out/$name.trace" | cut -d: -f1 | awk -v at="$at" '$1 > at { print; exit }')
    [ -n "$n" ] || fail "$name: the trace lacks \"$line\" after its line $at"
    at=$n
  done
}
scenario_trace=(
  "handler front end" "door 1" "sound frontdoor_close"
  "sound new_cycle2" "sound new_cycle2" "sound new_cycle2"
  "sound new_select2" "door 2" "sound frontdoor_open" "screen 68 \"Options\"" "door 6"
  "sound new_cycle2" "sound new_cycle2" "door 7" "door 1"
  "sound new_select2" "screen 469 \"Enter Name\"" "door 6" "door 8" "door 10" "door 11" "handler game"
  "handler save point" "sound new_select2" "sound new_select2" "sound new_select2" "sound new_select2"
  "sound new_select2" "handler game" "handler front end" "door 1"
  "sound new_select2" "screen 74 \"Load Game\"" "door 6" "sound new_select2" "sound new_select2" "door 7" "door 1"
  "sound new_select2" "door 10" "door 11" "handler game" "handler message box" "handler game" "handler pause"
  "handler front end" "door 1" "door 12" "door 11" "handler none"
)

if [ -z "${RAVVIK_FRONTEND_INSIDE:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
  # The scenario twice and the damaged variants, side by side.
  for name in first second short-slot bad-sum-slot long-hiscores unmarked-mission; do prepare "$name"; done
  for name in short-slot bad-sum-slot; do
    mkdir -p "$out/$name/Save"
    "$files" "$name" "$out/$name/Save/Ravvik01.SAV" >/dev/null
    cp "$out/$name/Save/Ravvik01.SAV" "$out/$name.damaged"
  done
  mkdir -p "$out/long-hiscores/Save"
  "$files" long-hiscores "$out/long-hiscores/Save/hiscores.dat" >/dev/null
  "$files" unmarked-mission "$out/unmarked-mission/mission1.dsm" >/dev/null
  "$build/tools/pkrtool" rm "$out/unmarked-mission/data.pkr" 'data\levels' mission1.dsm >/dev/null
  "$build/tools/pkrtool" add "$out/unmarked-mission/data.pkr" 'data\levels' "$out/unmarked-mission/mission1.dsm" >/dev/null
  rm "$out/unmarked-mission/mission1.dsm"
  play first "$keys" &
  play second "$keys" &
  play short-slot "$top/scripts/frontend-slot.keys" 1 &
  play bad-sum-slot "$top/scripts/frontend-slot.keys" 1 &
  play long-hiscores "$keys" &
  play unmarked-mission "$top/scripts/frontend-mission.keys" &
  wait

  for name in first second; do
    ended_cleanly "$name"
    saved_as_expected "$name"
    trace_in_order "$name" "${scenario_trace[@]}"
    # The loaded game comes back at start point 30, past the save point of start point 29.
    [ "$(grep -c -F -x "handler save point" "$out/$name.trace")" = 1 ] || fail "$name: the save point stood more than once"
  done
  for file in Ravvik01.SAV hiscores.dat; do
    cmp "$out/first/Save/$file" "$out/second/Save/$file" || fail "two runs wrote different bytes to $file"
  done
  cmp "$out/first.trace" "$out/second.trace" || fail "two runs traced differently"
  echo "frontend: the scenario ran headless twice to exit code 0; Save\\Ravvik01.SAV and hiscores.dat hold the expected bytes, the same both times"

  # A slot that cannot be read shows "Empty" on the memory screen, whose heading row holds the
  # cursor; the damaged file is left as it was.
  for name in short-slot bad-sum-slot; do
    ended_cleanly "$name"
    logged "$name" "SAVE_ReadSlot: slot 1 is not taken: "
    trace_in_order "$name" "handler front end" "door 1" "sound new_select2" "screen 74 \"Load Game\"" "door 7" "door 1" \
      "door 12" "door 11" "handler none"
    convert "$out/$name/memory.bmp" "$out/$name/memory.ppm"
    "$check" words "$out/$name/memory.ppm" "EMPTY" >"$out/$name.check" || fail "$name: the memory screen shows no \"Empty\" slot"
    cmp "$out/$name/Save/Ravvik01.SAV" "$out/$name.damaged" || fail "$name: the damaged slot was changed"
  done
  echo "frontend: a slot of 143 bytes and one with a wrong checksum show \"Empty\" and are left as they were"
  ended_cleanly long-hiscores
  logged long-hiscores "SAVE_ReadHiscores: hiscores.dat is not taken: it is not 56 bytes"
  saved_as_expected long-hiscores
  echo "frontend: a hiscores.dat of 57 bytes leaves the default table, which the save writes whole"
  ended_cleanly unmarked-mission
  logged unmarked-mission "Mission Number not set in Editor!"
  trace_in_order unmarked-mission "handler front end" "screen 469 \"Enter Name\"" "door 8" "door 1" "door 12" "door 11" \
    "handler none"
  if grep -q -F -x "handler game" "$out/unmarked-mission.trace"; then fail "unmarked-mission: the game started"; fi
  echo "frontend: a mission1.dsm without its DSMW chunk refuses New Game and the title comes back"

  # The same scenario in a window: a 640 x 480 screen the window covers.
  prepare window
  RAVVIK_FRONTEND_INSIDE=1 xvfb-run -a -s "-screen 0 640x480x24" bash "$0" "$build"
  exit 0
fi

# Inside the virtual X server: the scenario with its shots, each checked.
export SDL_VIDEODRIVER=x11
play window "$keys" 1
ended_cleanly window
saved_as_expected window
shot() {
  local name=$1
  shift
  [ -f "$out/window/$name.bmp" ] || fail "window: the shot $name was not taken"
  convert "$out/window/$name.bmp" "$out/window/$name.ppm"
  "$check" "$1" "$out/window/$name.ppm" "${@:2}" >"$out/window/$name.check" 2>&1 || { cat "$out/window/$name.check" >&2; fail "window: the shot $name fails: $*"; }
  echo "frontend: $name: $(tail -n 1 "$out/window/$name.check")"
}
shot title logo
shot menu dim "LOAD GAME" "OPTIONS"
shot hub words "OPTIONS"
shot names words "ABC"
shot saved words "SAVE COMPLETED"
shot memory words "LOAD GAME"
shot memory words "ACT I - PART I"
shot pause words "QUIT"
shot loadable bright "LOAD GAME" "OPTIONS"
echo "frontend: the scenario ran in a window under Xvfb and every shot shows what it should"

#!/usr/bin/env bash
# Runs the game on the demo data in a window of a virtual X server (Xvfb) and checks screenshots
# of what the window shows: the legal screen's still image during the start-up's hold, the demo
# room seen through the game camera once the level runs, the debug menu opened with F12, room B
# through the open door on the recorded demo run (in the window, and in the game's own shots of
# room A with room B through its doorway), and the disc-error screen's words when a start-up
# bundle cannot be read.
# screens.sh BUILD_DIR; the screenshots are kept in BUILD_DIR/screens.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
case "$build" in /*) ;; *) build=$top/$build ;; esac

if [ -z "${RAVVIK_SCREENS_INSIDE:-}" ]; then
  bash "$top/scripts/demo-data.sh" "$build" "$build/demo"
  # A 640 x 480 screen: the game's window covers it, so the pointer is over the window and the
  # keys pressed go to it.
  RAVVIK_SCREENS_INSIDE=1 exec xvfb-run -a -s "-screen 0 640x480x24" bash "$0" "$build"
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/support/lsan.supp}
check=$build/tools/screencheck
out=$build/screens
rm -rf "$out" && mkdir -p "$out"

shot() { import -window root -depth 8 "ppm:$out/$1.ppm"; }
# A copy of the demo folder to run in; the gamma level 100 makes the window's gamma ramp leave
# colours as they are, so the screenshots compare with the pictures' own colours.
prepare() {
  rm -rf "${out:?}/$1" && cp -r "$build/demo" "$out/$1"
  printf '[Render]\r\nGammaLevel=100\r\n' >"$out/$1/Ravvik.INI"
}
start() {
  local name=$1
  shift
  (cd "$out/$name" && XDG_CONFIG_HOME=$PWD/config exec "$build/ravvik" "$@" >"$out/$name.log" 2>&1) &
  game=$!
}
stop() {
  kill "$game" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
}
fail() {
  echo "screens: $1 (screenshots and logs in $out)"
  stop
  exit 1
}
# Takes screenshots every half second until the check passes; false after the given seconds.
# until_seen SECONDS NAME CHECK ARGUMENT (a check of screencheck and its argument).
until_seen() {
  local seconds=$1 name=$2 mode=$3 argument=$4
  for _ in $(seq 1 $((seconds * 2))); do
    kill -0 "$game" 2>/dev/null || return 1
    shot "$name"
    if "$check" "$mode" "$out/$name.ppm" "$argument" >"$out/$name.check"; then return 0; fi
    sleep 0.5
  done
  return 1
}

# The legal screen, then the debug menu on the running game.
prepare menu
start menu MISSION 1
until_seen 60 legal picture 0 || fail "the legal screen's picture never showed"
echo "screens: the legal screen shows its packed picture ($(cat "$out/legal.check"))"
# The frames run once the hold and the loading of the shared bundles are over: the picture goes.
for _ in $(seq 1 120); do
  shot running
  "$check" picture "$out/running.ppm" 0 >/dev/null || break
  sleep 0.5
done
# The level runs: the game camera behind the hero shows the demo room's floor and far wall.
# The demo mission's first start point pushes the save point over the frozen level once it has
# faded in: CONTINUE, then Yes to going on without a save. The room must then show for three
# seconds running, with no save point over it.
seen_room=0
steady=0
misses=0
for _ in $(seq 1 90); do
  kill -0 "$game" 2>/dev/null || break
  shot room
  if "$check" words "$out/room.ppm" "CONTINUE" >/dev/null; then
    steady=0
    sleep 1
    python3 "$top/scripts/xkey.py" Return
    sleep 0.5
    python3 "$top/scripts/xkey.py" Left
    sleep 0.5
    python3 "$top/scripts/xkey.py" Return
    sleep 1.5
    echo "screens: the save point showed over the level; going on without a save"
  # At most a quarter of the screen is neither floor nor wall: the HUD's panel and what lies
  # above the walls.
  elif "$check" room "$out/room.ppm" 25 >"$out/room.check"; then
    seen_room=1
    steady=$((steady + 1))
    [ "$steady" -ge 6 ] && break
  else
    # The mission's first hint box stands over the level until Enter closes it, as a player
    # would: Enter after three shots without the room.
    steady=0
    misses=$((misses + 1))
    if [ $((misses % 3)) = 0 ]; then python3 "$top/scripts/xkey.py" Return; fi
  fi
  sleep 0.5
done
[ "$steady" -ge 6 ] || seen_room=0
[ "$seen_room" = 1 ] || fail "the game camera never showed the demo room"
echo "screens: MISSION 1 shows the demo room through the game camera ($(cat "$out/room.check"))"
sleep 1
python3 "$top/scripts/xkey.py" F12
until_seen 20 menu words "---- MAIN DEBUG MENU ----" || fail "F12 did not show the debug menu"
echo "screens: F12 opens the debug menu ($(cat "$out/menu.check"))"
stop

# Room B through the open door: the demo run's recorded keys and pad rows (scripts/demo-run.keys,
# on the frame clock) pass the save point, run the hero across room A, and the door's trigger
# opens the door on the hall beyond; its purple floor and mustard walls must come into view.
# The hint boxes are off and save slot 1 empty, as for the smoke's headless run of the same keys.
# The game itself saves shots of the frames in which the hero, past the door's trigger, runs up to
# the doorway (he is through it by frame 1110): in one of them the game camera, still in room A,
# must show room A's floor and walls and, through the open doorway, room B's.
prepare hall
printf '[Settings]\r\nInfoDialogs=0\r\n' >>"$out/hall/Ravvik.INI"
rm -f "$out/hall/Save/Ravvik01.SAV"
doorway_frames=$(seq 1092 4 1108)
{
  cat "$top/scripts/demo-run.keys"
  for f in $doorway_frames; do echo "$f shot doorway$f"; done
} >"$out/hall.keys"
export RAVVIK_KEYS=$out/hall.keys RAVVIK_SCREENSHOTS=1
start hall MISSION 1
unset RAVVIK_KEYS RAVVIK_SCREENSHOTS
until_seen 240 hall hall 8 || fail "room B never came into view through the open door"
echo "screens: the open door shows room B beyond it ($(cat "$out/hall.check"))"
last=$(echo "$doorway_frames" | tail -n 1)
for _ in $(seq 1 120); do
  [ -s "$out/hall/doorway$last.bmp" ] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.5
done
sleep 1
seen_doorway=""
for f in $doorway_frames; do
  [ -s "$out/hall/doorway$f.bmp" ] || continue
  convert "$out/hall/doorway$f.bmp" -depth 8 "ppm:$out/doorway$f.ppm"
  if "$check" doorway "$out/doorway$f.ppm" 2 >"$out/doorway$f.check"; then
    seen_doorway=$f
    break
  fi
done
[ -n "$seen_doorway" ] || fail "no shot of frames $(echo $doorway_frames) shows room A and, through the doorway, room B"
echo "screens: frame $seen_doorway shows room A and room B through the doorway ($(cat "$out/doorway$seen_doorway.check"))"
stop

# The disc-error screen: a start-up bundle missing from the archive.
prepare disc
"$build/tools/pkrtool" rm "$out/disc/data.pkr" data harshare.all >/dev/null
start disc MISSION 1
until_seen 60 disc words "There's a problem with the disc you're using." || fail "the disc-error screen never showed its first line"
"$check" words "$out/disc.ppm" "It may be dirty or damaged." >"$out/disc2.check" || fail "the disc-error screen lacks its second line"
echo "screens: the disc-error screen shows its words ($(cat "$out/disc.check"))"
stop

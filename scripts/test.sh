#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs every fuzz
# target for a short fixed number of runs, runs the game headless, and last runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
# The software GL driver rasterises on the calling thread: no driver thread is still exiting
# when the leak checker stops a finished process, and no shader-cache writer thread either.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0} MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/support/lsan.supp}

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVVIK_SANITIZE=ON >/dev/null
cmake --build build/test -j"$jobs"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVVIK_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$jobs"
runs=${FUZZ_RUNS:-20000}
# Targets whose one input runs many frames of the game (or of the camera) get a twentieth of the runs, so the step
# stays within minutes.
slow_targets=" hud credits effectprims herotables levelgroup pausemenu roommodel biography bossbattle "
# Each target runs in a folder of its own, so whatever it writes beside itself is its own. Its
# standard output and error are closed (libFuzzer keeps its own lines and every sanitizer report),
# and its d3d.log goes nowhere; FUZZ_KEEP_LOGS=1 keeps both, in build/fuzz/NAME.log and
# build/fuzz/work/NAME/d3d.log.
quiet=-close_fd_mask=3
[ "${FUZZ_KEEP_LOGS:-0}" = 1 ] && quiet=
# The targets run side by side, one per core; the slow ones start first so the step ends soon
# after the slowest. Each prints its line as it starts and its verdict as it ends.
fuzz_one() {
  local target=$1 name=${1##*/fuzz_}
  local corpus=build/fuzz/corpus/$name work=build/fuzz/work/$name
  rm -rf "$corpus" "$work" && mkdir -p "$corpus" "$work"
  [ -n "$quiet" ] && ln -s /dev/null "$work/d3d.log"
  if [ -x "build/test/fuzz/seeds_$name" ] && ! "build/test/fuzz/seeds_$name" "$corpus" >/dev/null; then
    echo "$name" >>build/fuzz/failed
    echo "fuzz: $name FAILED (its seed writer failed)"
    return
  fi
  local target_runs=$runs
  case "$slow_targets" in *" $name "*) target_runs=$(( (runs + 19) / 20 )) ;; esac
  echo "fuzz: $name ($(ls "$corpus" | wc -l) seeds, $target_runs runs)"
  # An input that fails (a crash, a sanitizer report, a leak, a timeout) is saved in the target's
  # folder, build/fuzz/work/NAME/, as crash-*, leak-*, timeout-* or oom-*.
  if (cd "$work" && "$top/$target" -runs="$target_runs" -max_len=1048576 -rss_limit_mb=4096 -artifact_prefix="$top/$work/" \
    $quiet "$top/$corpus" >"$top/build/fuzz/$name.log" 2>&1); then
    echo "fuzz: $name passed"
  else
    echo "$name" >>build/fuzz/failed
    echo "fuzz: $name FAILED"
  fi
}
rm -f build/fuzz/failed
ordered=()
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  case "$slow_targets" in *" $name "*) ordered=("$target" "${ordered[@]}") ;; *) ordered+=("$target") ;; esac
done
for target in "${ordered[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait
if [ -s build/fuzz/failed ]; then
  while read -r name; do
    echo "---- fuzz: $name"; tail -n 60 "build/fuzz/$name.log"; ls "build/fuzz/work/$name"
  done <build/fuzz/failed
  exit 1
fi

bash scripts/smoke.sh build/test
# Screenshots of the game's window under Xvfb: the legal screen, the debug menu, the disc error.
bash scripts/screens.sh build/test
# A player's way through the front end, headless (twice, and its damaged variants) and in a
# window under Xvfb: the written save files and the shots are checked.
bash scripts/frontend.sh build/test
# Every benchmark once, briefly, in the sanitized build: each still runs and prints its ratios.
bash scripts/bench.sh build/test

# The leak checker's own thread-stopping step at a test program's exit has been seen to crash
# ("Tracer caught signal 11") after the program's tests had passed: under heavy parallel load,
# and for some programs every time, depending on where the process's memory happens to lie (the
# length of the build's path is enough to change it). A failed test is run again, alone, up to
# three times once the others are done: a real failure fails every time and stays a failure.
# A test that still fails only because the leak checker crashed, so that no leak check can be
# had of it, runs once more with the other checks and without the leak check.
ctest --test-dir build/test --output-on-failure -j"$jobs" --timeout 900 || {
  echo "test: running the failed tests again, one at a time"
  rerun=build/test/rerun.log
  ctest --test-dir build/test --rerun-failed --output-on-failure --timeout 900 --repeat until-pass:3 2>&1 |
    tee "$rerun" || true
  if grep -q "^The following tests FAILED" "$rerun"; then
    # A leak found stays a failure; only a crash of the checker itself is run past.
    if grep -q "LeakSanitizer has encountered a fatal error" "$rerun" &&
      ! grep -q "ERROR: LeakSanitizer: detected memory leaks" "$rerun"; then
      echo "test: the leak checker crashed at the exit of the tests above; they run once more without it"
      ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir build/test --rerun-failed --output-on-failure \
        --timeout 900
    else
      exit 1
    fi
  fi
}

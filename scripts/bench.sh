#!/usr/bin/env bash
# Runs every benchmark program of a build once, briefly (RAVVIK_BENCH_QUICK: one short
# repetition each), each in a folder of its own. Fails when a program crashes or exits with an
# error, reports a benchmark error, or prints no "ratio:" line. Usage: scripts/bench.sh [BUILD]
# (default build/test). The figures of a quick run are no measurement; run a program without
# RAVVIK_BENCH_QUICK for those.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/test}
case "$build" in /*) ;; *) build=$top/$build ;; esac
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LP_NUM_THREADS=${LP_NUM_THREADS:-0} MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
export RAVVIK_BENCH_QUICK=1
limit=${BENCH_TIMEOUT:-300}

shopt -s nullglob
programs=("$build"/bench/bench_*)
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench: no benchmark programs under $build/bench"
  exit 1
fi
failed=0
for program in "${programs[@]}"; do
  [ -x "$program" ] || continue
  name=${program##*/bench_}
  work=$build/bench-work/$name
  rm -rf "$work" && mkdir -p "$work"
  log=$work/output.log
  start=$(date +%s)
  (cd "$work" && timeout "$limit" "$program" >"$log.raw" 2>&1)
  rc=$?
  sed 's/\x1b\[[0-9;]*m//g' "$log.raw" >"$log"  # the reporter's colours off
  seconds=$(($(date +%s) - start))
  why=
  if [ $rc -ne 0 ]; then why="exit status $rc"
  elif grep -q "ERROR OCCURRED" "$log"; then why="a benchmark reported an error"
  elif ! grep -q "^ratio: " "$log"; then why="no ratio line"
  fi
  if [ -n "$why" ]; then
    tail -n 40 "$log"
    echo "bench: $name FAILED ($why)"
    failed=1
  else
    echo "bench: $name (${seconds} s) $(grep '^ratio: ' "$log" | sed 's/^ratio: //' | tr '\n' ' ')"
  fi
done
exit $failed

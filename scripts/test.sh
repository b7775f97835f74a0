#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs every fuzz
# target for a short fixed number of runs, runs the game headless, and last runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/support/lsan.supp}

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVVIK_SANITIZE=ON >/dev/null
cmake --build build/test -j"$jobs"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVVIK_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$jobs"
runs=${FUZZ_RUNS:-20000}
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  corpus=build/fuzz/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus"
  if [ -x "build/test/fuzz/seeds_$name" ]; then "build/test/fuzz/seeds_$name" "$corpus"; fi
  echo "fuzz: $name ($(ls "$corpus" | wc -l) seeds, $runs runs)"
  # Run inside the build tree: anything a target writes beside itself (logs) stays out of the sources.
  (cd build/fuzz && "$top/$target" -runs="$runs" -max_len=1048576 -rss_limit_mb=4096 "$top/$corpus" >"$name.log" 2>&1) \
    || { tail -n 60 "build/fuzz/$name.log"; echo "fuzz: $name FAILED"; exit 1; }
done

bash scripts/smoke.sh build/test

ctest --test-dir build/test --output-on-failure -j"$jobs" --timeout 900

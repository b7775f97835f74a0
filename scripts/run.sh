#!/usr/bin/env bash
# Runs the game. With RAVVIK_DATA set to a folder holding the game's data (data.pkr,
# wavs.pkr, the movie and music folders) it runs there; otherwise it builds the demo data set
# with our own tools and runs on that, reading the language from the set's registry file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVVIK_BUILD:-$top/build}
if [ ! -x "$build/ravvik" ]; then
  echo "run: $build/ravvik is missing; build it first (cmake -S . -B build && cmake --build build)" >&2
  exit 1
fi
if [ -n "${RAVVIK_DATA:-}" ]; then
  cd "$RAVVIK_DATA"
else
  if [ ! -x "$build/tools/demodata" ]; then
    echo "run: $build/tools/demodata is missing; build the tools with the game" >&2
    exit 1
  fi
  bash "$top/scripts/demo-data.sh" "$build" "$build/demo"
  export RAVVIK_REGISTRY=${RAVVIK_REGISTRY:-$build/demo/config/ravvik/registry}
  cd "$build/demo"
fi
exec "$build/ravvik" "$@"

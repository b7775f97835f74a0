#!/usr/bin/env bash
# Runs the game. With RAVVIK_DATA set to a folder holding the game's data (data.pkr,
# wavs.pkr, the movie and music folders) it runs there; otherwise it builds the demo data set
# with our own tools and runs on that.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
if [ -n "${RAVVIK_DATA:-}" ]; then
  cd "$RAVVIK_DATA"
else
  bash "$top/scripts/demo-data.sh" "$build" "$build/demo"
  cd "$build/demo"
fi
exec "$build/ravvik" "$@"

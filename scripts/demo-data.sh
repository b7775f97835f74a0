#!/usr/bin/env bash
# Builds the small demo data set with our own tools: demo-data.sh BUILD_DIR OUT_DIR.
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
# The set grows as the game's readers land; each tool writes its part into $out.
if [ -x "$build/tools/demodata" ]; then "$build/tools/demodata" "$out"; fi

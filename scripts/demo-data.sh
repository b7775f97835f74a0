#!/usr/bin/env bash
# Builds the small demo data set with our own tools: demo-data.sh BUILD_DIR OUT_DIR.
# OUT_DIR gets data.pkr, wavs.pkr and config/ravvik/registry; the same bytes every time.
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
if [ -x "$build/tools/demodata" ]; then
  # The archive writer lists every file it adds on standard output; errors go to standard error.
  "$build/tools/demodata" "$out" >/dev/null
else
  echo "demo-data: $build/tools/demodata is not built; the demo set is left as it is" >&2
fi

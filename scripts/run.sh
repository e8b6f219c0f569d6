#!/usr/bin/env bash
# Builds the project and runs its main job on the embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tovik tovik-sample-trace

# Until the desktop program exists: a sample trace log, decoded in the terminal.
sample=res/sample-trace.log
if [[ ! -f "$sample" ]]; then
  sample="$build/sample-trace.log"
  "$build/bin/tovik-sample-trace" "$sample" 120
fi
exec "$build/bin/tovik" records "$sample"

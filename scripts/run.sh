#!/usr/bin/env bash
# Builds the project and runs its main job on the embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tovik

# Until the desktop program exists: the simulated adapter's card status, then a live D-channel
# trace of it, decoded as it arrives (the capture is discarded at the end).
"$build/bin/tovik" status
echo
exec "$build/bin/tovik" capture --count 40 --seconds 90

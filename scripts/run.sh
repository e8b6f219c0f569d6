#!/usr/bin/env bash
# Builds the project and starts TOVIKMON on the embedded simulated adapter: File > Open Adapter,
# then Trace > D Channel Trace shows its live trace. Capture files go to build/run/.
# Without a display it says so and shows the same live trace in the terminal with tovik capture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target TOVIKMON tovik

mkdir -p "$build/run"
cd "$build/run"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec ../bin/TOVIKMON
fi

echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set), so TOVIKMON cannot open its window."
echo "The simulated adapter's live D-channel trace in the terminal instead (tovik capture):"
echo "(with a virtual display: xvfb-run -a scripts/run.sh)"
echo
exec ../bin/tovik capture --count 40 --seconds 90

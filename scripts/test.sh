#!/usr/bin/env bash
# Builds and runs every test suite twice: a normal build (warnings as errors, benchmarks built too)
# and one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
run_suite() {
  local build=$1; shift
  echo "== $build: configure and build"
  cmake -S . -B "$build" -G Ninja -DTOVIK_WERROR=ON "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  echo "== $build: tests"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error
}

run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_BUILD_BENCH=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTOVIK_SANITIZE=address,undefined

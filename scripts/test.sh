#!/usr/bin/env bash
# Builds and runs every test suite twice: a normal build (warnings as errors, benchmarks built too)
# and one with AddressSanitizer and UndefinedBehaviorSanitizer; then the thread-heavy suites once
# more with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${JOBS:-$(nproc)}
# With SUITES set (test executables), only those are built and run.
run_suite() {
  local build=$1; shift
  echo "== $build: configure and build"
  cmake -S . -B "$build" -G Ninja -DTOVIK_WERROR=ON "$@" >/dev/null
  local targets=() filter=()
  for suite in ${SUITES:-}; do
    targets+=(--target "$suite")
  done
  cmake --build "$build" -j "$jobs" "${targets[@]}"
  if [[ -n "${SUITES:-}" ]]; then
    # ctest knows the tests by their GoogleTest names, so select the suites' test cases.
    local cases
    cases=$(for suite in $SUITES; do "$build/bin/$suite" --gtest_list_tests | grep -v '^ ' | sed 's/\..*//'; done |
              sort -u | paste -sd '|')
    filter=(-R "^($cases)\\.")
  fi
  echo "== $build: tests"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error "${filter[@]}"
}

run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_BUILD_BENCH=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTOVIK_SANITIZE=address,undefined
# The GUI suites run in both builds above; the live trace windows' suite also under TSan.
SUITES="service_tests driver_tests platform_tests connection_tests capture_reader_tests adapter_cli_tests cli_tests views_tests listing_tests" \
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan-qt.supp \
  run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_SANITIZE=thread

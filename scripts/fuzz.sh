#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan) and runs each for SECONDS (default 600).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
TOVIK_WITH_FUZZ=1 scripts/setup.sh
seconds=${1:-600}; shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_decode fuzz_tracelog fuzz_platform_parsers fuzz_listing fuzz_pcap_import fuzz_adapter_answers fuzz_capture_growth)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVIK_BUILD_FUZZ=ON -DTOVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tovik-sample-trace "${targets[@]}"
for target in "${targets[@]}"; do
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  [[ -d fuzz/seeds/$target ]] && cp -n fuzz/seeds/$target/* "$corpus"/ 2>/dev/null || true
  case $target in
    fuzz_decode) ;;
    fuzz_platform_parsers) cp res/registry.reg "$corpus/seed-registry.reg" ;;
    fuzz_pcap_import) ;;  # the captures in fuzz/seeds
    fuzz_adapter_answers) ;;  # the scripts in fuzz/seeds
    fuzz_capture_growth)  # a seed byte, then the records of generated logs without their header
      for n in 3 40; do
        "$build/bin/tovik-sample-trace" "$corpus/whole.log" "$n"
        { printf '\x07'; tail -c +53 "$corpus/whole.log"; } > "$corpus/seed-records-$n"
      done
      rm -f "$corpus/whole.log" ;;
    *)  # whole trace logs from the generator
      "$build/bin/tovik-sample-trace" "$corpus/seed-small.log" 3
      "$build/bin/tovik-sample-trace" "$corpus/seed-mixed.log" 40 ;;
  esac
  echo "== $target for ${seconds}s"
  "$build/bin/$target" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 -close_fd_mask=2 "$corpus" 2>&1 | tail -n 25
done

#!/usr/bin/env bash
# The listings against Wireshark's tshark on the same frames.
#
# usage: bench/vs-tshark.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a Release build with the tools (default build-bench)
#   RUNS       runs of each job (default 5); the medians are compared
#   CPUS=0,1   runs every job under taskset -c 0,1
#
# Generates realistic trace logs of 200 000 and 1 000 000 records with the project's generator,
# writes their D-channel frames as a LINKTYPE_LINUX_LAPD capture (with `tovik pcap` when the
# build has it, else with bench/tracelog-to-pcap.py), then runs `tovik list` against
# `tshark -r` and `tovik decode` against `tshark -V`, the two tools alternately, output to
# /dev/null, and prints the median wall-clock times and the ratios. tshark comes from Debian's
# package:
#   echo 'wireshark-common wireshark-common/install-setuid boolean false' | debconf-set-selections
#   DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends tshark
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench}
runs=${2:-5}
tovik=$build/bin/tovik
generator=$build/bin/tovik-sample-trace
for tool in "$tovik" "$generator"; do
  [[ -x $tool ]] || { echo "missing $tool: build with -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_BENCH=ON" >&2; exit 2; }
done
command -v tshark >/dev/null || { echo "tshark is not installed (see the comment at the top)" >&2; exit 2; }
pin=()
[[ -n ${CPUS:-} ]] && pin=(taskset -c "$CPUS")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

write_capture() {  # LOG PCAP
  if "$tovik" pcap --help >/dev/null 2>&1; then
    "$tovik" pcap "$1" "$2" >/dev/null
  else
    python3 "$here/tracelog-to-pcap.py" "$1" "$2" >/dev/null
  fi
}

seconds() {  # COMMAND...: runs it with its output to /dev/null and prints the wall-clock seconds
  local start end
  start=$(date +%s%N)
  "${pin[@]}" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare() {  # LABEL OURS... -- THEIRS...
  local label=$1; shift
  local ours=() theirs=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local a=() b=()
  for ((i = 0; i < runs; i++)); do
    a+=("$(seconds "${ours[@]}")")
    b+=("$(seconds "${theirs[@]}")")
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  printf '%-34s tovik %8.4f s   tshark %8.3f s   ratio %6.1fx\n' "$label" "$ma" "$mb" "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print b / a }')"
}

echo "tovik: $tovik; $(tshark --version 2>/dev/null | head -1); runs: $runs${CPUS:+; CPUs $CPUS}"
for records in 200000 1000000; do
  log=$work/trace-$records.log
  capture=$work/trace-$records.pcap
  "$generator" "$log" "$records" >/dev/null
  write_capture "$log" "$capture"
  frames=$(tshark -r "$capture" -T fields -e frame.number 2>/dev/null | tail -1)
  echo "$records records ($frames D-channel frames in the capture)"
  compare "  list vs tshark -r" "$tovik" list "$log" -- tshark -r "$capture"
  compare "  decode vs tshark -V" "$tovik" decode "$log" -- tshark -V -r "$capture"
done

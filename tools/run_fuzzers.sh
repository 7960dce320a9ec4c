#!/usr/bin/env bash
# Runs every libFuzzer target in a folder for a bounded time; fails on the first finding.
set -euo pipefail
dir=$1
seconds=${2:-30}
shopt -s nullglob
found=0
for fuzzer in "$dir"/*; do
  [ -x "$fuzzer" ] || continue
  found=1
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  seeds="$(dirname "$0")/../tests/fuzz_seeds/$name"
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
  rm -rf "$corpus"
done
[ "$found" = 1 ] || { echo "no fuzz targets in $dir"; exit 1; }

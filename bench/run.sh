#!/usr/bin/env bash
# make bench: the callers display generator on a large made-up activity log
# (years of calls, most of them of other days), against grep -c -F looking
# for the same texts in the same file. Prints both times, their ratio and
# the generator's peak resident memory; fails when the generator is slower
# than grep or needs 4 MiB or more. Then three node logs merged with --log,
# streaming (fails at 4 MiB or more) and keeping every row of the day (--last
# above the day's rows, without and with --json: fails at 4 MiB plus the rows
# and JSON lines kept, or more).
#
#   bench/run.sh <build-dir>          TSC_BENCH_MB sets the log's size (default 400),
#                                     TSC_BENCH_NODE_MB each node log's (default 100)
set -euo pipefail
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

build=$(cd "${1:?usage: bench/run.sh <build-dir>}" && pwd)
bin="$build/bin"
size_mb=${TSC_BENCH_MB:-400}
node_mb=${TSC_BENCH_NODE_MB:-100}
runs=3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== Writing a ${size_mb} MiB activity log"
"$bin/tsc-sample-log" large ACTIVITY.1 "$size_mb"
printf 'OFF\r\n 0 \r\nBenchmark board\r\n' >BBSTSC.CFG
run_date=$(date +%m/%d/%y)
cat ACTIVITY.1 >/dev/null # both read it from the page cache

# Every text the generator looks for.
patterns=(-e "$run_date" -e "----------------------------------------------------"
  -e "message left" -e "File" -e "downloaded" -e "DROPPING CARRIER" -e "EXCEEDED"
  -e "Paged sysop" -e "Comment to sysop" -e "New user added"
  -e " 1200 bps" -e " 2400 bps" -e " 4800 bps" -e " 9600 bps" -e "14400 bps" -e "28800 bps"
  -e "on locally" -e " on locally" -e "[" -e "] -" -e " at ")

# The best of a few runs: seconds and peak KiB.
best_of() {
  local best_s="" best_kb=0 s kb code
  for _ in $(seq "$runs"); do
    read -r s kb code < <("$bin/tsc-bench-measure" "$work/measured.out" "$@")
    if [ "$code" -ne 0 ] && [ "$1" != grep ]; then
      echo "$* ended with exit status $code" >&2
      exit 1
    fi
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    [ "$kb" -gt "$best_kb" ] && best_kb=$kb
  done
  echo "$best_s $best_kb"
}

read -r gen_s gen_kb < <(best_of "$bin/bbstsc2")
read -r grep_s _ < <(LC_ALL=C best_of grep -c -F "${patterns[@]}" ACTIVITY.1)
lines=$(cat "$work/measured.out")
rows=$(($(grep -c $'\r$' CALLERS.BBS) - 13))

echo "== Results (best of $runs runs)"
echo "log:                 $(wc -c <ACTIVITY.1) bytes, $(grep -c -- '^-\{52\}' ACTIVITY.1) calls"
echo "bbstsc2:             ${gen_s} s, peak resident ${gen_kb} KiB, ${rows} caller rows"
echo "grep -c -F:          ${grep_s} s (${lines} matching lines)"
ratio=$(awk -v a="$gen_s" -v b="$grep_s" 'BEGIN { printf "%.2f", a / b }')
echo "ratio bbstsc2/grep:  ${ratio} (target at most 1.0)"
echo "peak memory target:  under 4096 KiB"

failed=0
awk -v r="$ratio" 'BEGIN { exit !(r > 1.0) }' && { echo "slower than grep" >&2; failed=1; }
[ "$gen_kb" -ge 4096 ] && { echo "peak memory 4 MiB or more" >&2; failed=1; }

echo "== Three ${node_mb} MiB node logs, merged with --log"
rm -f ACTIVITY.1
for node in 1 2 3; do
  "$bin/tsc-sample-log" --percent $((node * 10)) large "ACTIVITY.$node" "$node_mb"
done
cat ACTIVITY.1 ACTIVITY.2 ACTIVITY.3 >/dev/null
logs=(--log ACTIVITY.1 --log ACTIVITY.2 --log ACTIVITY.3)
read -r merged_s merged_kb < <(best_of "$bin/bbstsc2" "${logs[@]}")
merged_rows=$(($(grep -c $'\r$' CALLERS.BBS) - 13))
# The day's rows: the display file's rows (the file less its 932 bytes of frame).
rows_kib=$((($(wc -c <CALLERS.BBS) - 932 + 1023) / 1024))
read -r last_s last_kb < <(best_of "$bin/bbstsc2" "${logs[@]}" --last 100000000)
last_rows=$(($(grep -c $'\r$' CALLERS.BBS) - 13))
read -r json_s json_kb < <(best_of "$bin/bbstsc2" "${logs[@]}" --last 100000000 --json calls.jsonl)
json_kib=$((($(wc -c <calls.jsonl) + 1023) / 1024))
echo "logs:                $(cat ACTIVITY.1 ACTIVITY.2 ACTIVITY.3 | wc -c) bytes, ${merged_rows} caller rows of the day (${rows_kib} KiB)"
echo "merged, streaming:   ${merged_s} s, peak resident ${merged_kb} KiB (no row kept: target under 4096)"
echo "all rows kept:       ${last_s} s, peak resident ${last_kb} KiB (--last above the day's ${last_rows} rows;" \
  "target under 4096 + ${rows_kib})"
echo "kept, with --json:   ${json_s} s, peak resident ${json_kb} KiB ($(wc -l <calls.jsonl) JSON lines of" \
  "${json_kib} KiB kept too; target under 4096 + ${rows_kib} + ${json_kib})"
[ "$last_rows" -ne "$merged_rows" ] && { echo "--last above the day's rows lost rows" >&2; failed=1; }
[ "$merged_kb" -ge 4096 ] && { echo "merged: peak memory 4 MiB or more" >&2; failed=1; }
[ "$last_kb" -ge $((4096 + rows_kib)) ] && { echo "all rows kept: peak memory too high" >&2; failed=1; }
[ "$json_kb" -ge $((4096 + rows_kib + json_kib)) ] && { echo "kept with --json: peak memory too high" >&2; failed=1; }

# tsc-show on many screens: figures only.
"$bench_dir/show_screens.sh" "$build"
exit "$failed"

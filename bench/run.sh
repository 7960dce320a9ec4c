#!/usr/bin/env bash
# make bench: the callers display generator on large made-up activity logs.
#
# First the ratios, each in pairs of runs taken back to back (what earlier
# runs wrote is synced, untimed, before each) with the order
# turned round from pair to pair, on a warm page cache (min, median and max
# over the pairs), beside the target each is held to. On tmpfs, where the
# figure is the processor's work alone:
#   - bbstsc2 on a log of mostly other days' calls, against the floor (a
#     program that only reads the log, in the generator's own blocks), with
#     all its threads and with one (TSC_THREADS=1);
#   - bbstsc2 on a log of mostly today's calls, against the floor that also
#     writes as many bytes as bbstsc2 writes, through the generator's own
#     display-file code, so in the same writes and put in place the same way;
#   - the bench's first floors as lines of their own: a read that finds every
#     LF with memchr, and one that writes a file opened with O_TRUNC; and
#     grep -c -F bps;
#   - --json against plain bbstsc2 and against the floor writing both
#     files, and --last 20 --json, against plain bbstsc2 on that log, and
#     each other listing option against plain bbstsc2 (--day of the run's
#     own date, --collapse, --hide with a pattern, --all-speeds with
#     --speed-label, --status; on the log of other days --day yesterday and
#     --collapse; on the node logs --node-mark), each beside its target of
#     1.10 (--collapse, which is read in one pass, against the one pass);
#   - on two processors (taskset), bbstsc2 against its one-thread pass;
#   - tsc-post on a board with a smaller log, against bbstsc2 alone there,
#     with one thread each and with every thread;
#   - bbstsc2 on an empty log, against /bin/true.
# Then the two floors again on the disk, the figure a user sees, and the empty
# log there, where putting the new display file in place costs the rename
# over the old one (on ext4 the old file's blocks freed and the new one's
# written out at once).
# Then the checks that fail the bench: bbstsc2 no slower than grep -c -F
# looking for every text it looks for; its peak resident memory with one
# thread under 4 MiB on both logs, and on a 2 GiB log (TSC_BENCH_BIG_MB)
# under 32 MiB with every thread busy and under 4 MiB with one; three node
# logs merged with --log, streaming (under 4 MiB) and keeping every row of
# the day (--last above the day's rows, without and with --json: under
# 4 MiB plus the rows and JSON lines kept); sixteen node logs merged with one
# thread under 8 MiB.
# Last, tsc-show on many screens (figures only).
#
#   bench/run.sh <build-dir>   TSC_BENCH_MB sets the large logs' size (default 400),
#                              TSC_BENCH_BIG_MB the log for the memory check (default 2048,
#                              or five times TSC_BENCH_MB when that is set),
#                              TSC_BENCH_BOARD_MB the board's log for tsc-post (default 50),
#                              TSC_BENCH_NODE_MB each node log's (default 100),
#                              TSC_BENCH_PAIRS the pairs per ratio (default 7),
#                              TSC_BENCH_TMPFS a tmpfs directory (default /dev/shm),
#                              TSC_BENCH_DISK a directory on the disk (default $TMPDIR or /tmp)
set -euo pipefail
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

build=$(cd "${1:?usage: bench/run.sh <build-dir>}" && pwd)
bin="$build/bin"
size_mb=${TSC_BENCH_MB:-400}
# 2 GiB, or five times the large logs' size when that is set (a quick look).
big_mb=${TSC_BENCH_BIG_MB:-2048}
[ -n "${TSC_BENCH_MB:-}" ] && big_mb=${TSC_BENCH_BIG_MB:-$((size_mb * 5))}
board_mb=${TSC_BENCH_BOARD_MB:-50}
node_mb=${TSC_BENCH_NODE_MB:-100}
pairs=${TSC_BENCH_PAIRS:-7}
tmpfs_dir=${TSC_BENCH_TMPFS:-/dev/shm}
disk_dir=${TSC_BENCH_DISK:-${TMPDIR:-/tmp}}

# The ratios that fail the bench when they miss their target: those the
# generator meets with room to spare on a machine that others share. The
# rest are reported beside their targets.
held_ratios=("bbstsc2, mostly other days / pure read" "bbstsc2, mostly today / read + display file"
  "2 processors: mostly today / one thread" "2 processors: mostly other days / one thread"
  "bbstsc2, mostly other days / memchr per LF (first floor)"
  "bbstsc2, empty log / /bin/true")

work=$(mktemp -d -p "$tmpfs_dir")
disk=$(mktemp -d -p "$disk_dir")
trap 'rm -rf "$work" "$disk"' EXIT
cd "$work"
config=$'OFF\r\n 0 \r\nBenchmark board\r\n'
failed=0
missed=()

# One ratio: command A against command B (each after its "--"), each side of a
# pair `repeat` runs; a row of the table, its target and whether it is met.
ratio() {
  local figure=$1 target=$2 repeat=$3 result a_s b_s lo mid hi met=- shown=-
  shift 3
  result=$("$bin/tsc-bench-paired" "$pairs" "$repeat" "$work/paired.out" "$@")
  read -r a_s b_s lo mid hi <<<"$result"
  if [ "$target" != - ]; then
    shown="<= $target"
    met=$(awk -v r="$mid" -v t="$target" 'BEGIN { print (r <= t) ? "yes" : "NO" }')
    [ "$met" = yes ] || missed+=("$figure")
  fi
  printf '%-60s %8.4f %8.4f %6.2f %6.2f %6.2f %7s %4s\n' "$figure" "$a_s" "$b_s" "$lo" "$mid" "$hi" \
    "$shown" "$met"
}

ratios_header() {
  printf '%-60s %8s %8s %6s %6s %6s %7s %4s\n' "A / B ($pairs pairs, medians in seconds; $1)" A B \
    min median max target met
}

# The best of three runs of the command, which must exit 0: seconds and peak KiB.
best_of() {
  local best_s="" best_kb=0 result s kb code
  for _ in 1 2 3; do
    result=$("$bin/tsc-bench-measure" "$work/measured.out" "$@")
    read -r s kb code <<<"$result"
    if [ "$code" -ne 0 ]; then
      echo "$* ended with exit status $code" >&2
      exit 1
    fi
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    [ "$kb" -gt "$best_kb" ] && best_kb=$kb
  done
  echo "$best_s $best_kb"
}

rows_of() { echo $(($(grep -c $'\r$' "$1") - 13)); }
file_system() { stat -f -c %T "$1"; }
one_thread=(env TSC_THREADS=1 "$bin/bbstsc2")
on_two=(taskset -c 0,1)

echo "== Writing two ${size_mb} MiB activity logs (5% and 95% of the calls today) and a ${board_mb} MiB board"
echo "   in $work ($(file_system "$work")) and $disk ($(file_system "$disk")); $(nproc) processors"
mkdir other today board board/TSC board/DISP empty
"$bin/tsc-sample-log" --percent 5 large other/ACTIVITY.1 "$size_mb"
"$bin/tsc-sample-log" --percent 95 large today/ACTIVITY.1 "$size_mb"
"$bin/tsc-sample-log" --percent 5 large board/ACTIVITY.1 "$board_mb"
for dir in other today empty; do printf '%s' "$config" >"$dir/BBSTSC.CFG"; done
: >empty/ACTIVITY.1
# The board as one that runs on Linux: tsc-cfg's answers are Linux paths.
(cd board/TSC && printf '2\nBenchmark board\n%s\n%s\n%s\n' "$work/board" "$work/board/TSC" \
  "$work/board/DISP/HELLO9.BBS" | "$bin/tsc-cfg" >/dev/null)
printf '@CLS@An old list\r\n' >board/DISP/HELLO9.BBS
cp board/ACTIVITY.1 board/TSC/ACTIVITY.1
for dir in other today; do mkdir "$disk/$dir" && cp "$dir/ACTIVITY.1" "$dir/BBSTSC.CFG" "$disk/$dir/"; done
# Written out now, so that no flush of the new logs runs under the timings.
sync

echo "== Ratios on $(file_system "$work"), the processor's figure"
ratios_header "$(file_system "$work")"
cd "$work/other"
ratio "bbstsc2, mostly other days / pure read" 2.0 1 -- "$bin/bbstsc2" \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1
ratio "one thread, mostly other days / pure read" - 1 -- "${one_thread[@]}" \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1
ratio "bbstsc2, mostly other days / memchr per LF (first floor)" 1.5 1 -- "$bin/bbstsc2" \
  -- "$bin/tsc-bench-floor" lines ACTIVITY.1
ratio "bbstsc2, mostly other days / grep bps" - 1 -- "$bin/bbstsc2" -- env LC_ALL=C grep -c -F bps ACTIVITY.1
# A floor is only a yardstick when it does what it stands for.
[ "$("$bin/tsc-bench-floor" read ACTIVITY.1)" -eq "$(wc -c <ACTIVITY.1)" ] ||
  { echo "the pure read misses bytes of the log" >&2; failed=1; }
[ "$("$bin/tsc-bench-floor" lines ACTIVITY.1)" -eq "$(wc -l <ACTIVITY.1)" ] ||
  { echo "the first floor miscounts the log's lines" >&2; failed=1; }
cd "$work/today"
"$bin/bbstsc2" </dev/null >/dev/null
written=$(wc -c <CALLERS.BBS)
today_rows=$(rows_of CALLERS.BBS)
cp CALLERS.BBS CALLERS.want
ratio "bbstsc2, mostly today / read + display file" 3.0 1 -- "$bin/bbstsc2" \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1 "$written"
[ "$(wc -c <CALLERS.BBS)" -eq "$written" ] ||
  { echo "the read + display file floor wrote another count of bytes" >&2; failed=1; }
ratio "one thread, mostly today / read + display file" - 1 -- "${one_thread[@]}" \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1 "$written"
ratio "bbstsc2, mostly today / memchr + O_TRUNC write (first floor)" - 1 -- "$bin/bbstsc2" \
  -- "$bin/tsc-bench-floor" lines ACTIVITY.1 "$written" floor.out
[ "$(wc -c <floor.out)" -eq "$written" ] || { echo "the first floor wrote another count of bytes" >&2; failed=1; }
# With every thread the plain run costs little more than its writes, so the
# JSON file's own bytes set this figure; its target is the floor's line below.
ratio "--json, mostly today / plain" - 1 -- "$bin/bbstsc2" --json calls.jsonl -- "$bin/bbstsc2"
json_written=$(wc -c <calls.jsonl)
ratio "--json, mostly today / read + both files" 3.0 1 -- "$bin/bbstsc2" --json calls.jsonl \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1 "$written" "$json_written" calls.jsonl
ratio "--last 20 --json, mostly today / plain" - 1 -- "$bin/bbstsc2" --last 20 --json calls.jsonl \
  -- "$bin/bbstsc2"
run_date=$(date +%m/%d/%y)
ratio "--day (the run's date), mostly today / plain" 1.10 1 -- "$bin/bbstsc2" --day "$run_date" \
  -- "$bin/bbstsc2"
# --collapse folds calls across the log, and is read in one pass: its own
# cost is the one pass's against the one pass.
ratio "--collapse 10, mostly today / plain (one thread each)" 1.10 1 -- "${one_thread[@]}" \
  --collapse 10 -- "${one_thread[@]}"
ratio "--hide 'SYSOP*', mostly today / plain" 1.10 1 -- "$bin/bbstsc2" --hide 'SYSOP*' \
  -- "$bin/bbstsc2"
ratio "--all-speeds --speed-label, mostly today / plain" 1.10 1 -- "$bin/bbstsc2" --all-speeds \
  --speed-label TELNT -- "$bin/bbstsc2"
ratio "--status, mostly today / plain" 1.10 1 -- "$bin/bbstsc2" --status status.json -- "$bin/bbstsc2"
ratio "2 processors: mostly today / one thread" 1.0 1 -- "${on_two[@]}" "$bin/bbstsc2" \
  -- "${on_two[@]}" "${one_thread[@]}"
"$bin/bbstsc2" </dev/null >/dev/null
cmp -s CALLERS.BBS CALLERS.want || { echo "bbstsc2 wrote another list than its one-thread pass" >&2; failed=1; }
rm -f floor.out calls.jsonl status.json CALLERS.want
cd "$work/other"
ratio "--day yesterday, mostly other days / plain" 1.10 1 -- "$bin/bbstsc2" --day yesterday \
  -- "$bin/bbstsc2"
ratio "--collapse 10, mostly other days / plain (one thread each)" 1.10 1 -- "${one_thread[@]}" \
  --collapse 10 -- "${one_thread[@]}"
ratio "2 processors: mostly other days / one thread" 1.0 1 -- "${on_two[@]}" "$bin/bbstsc2" \
  -- "${on_two[@]}" "${one_thread[@]}"
cd "$work/board/TSC"
# tsc-post copies the log in a thread of its own while the generator reads
# it: against the one pass, the copy should cost little. With every thread
# the generator is quicker than the copy, which then sets the run's time.
ratio "tsc-post, ${board_mb} MiB board / bbstsc2 (one thread each)" 1.2 3 -- \
  env TSC_THREADS=1 "$bin/tsc-post" --program-dir . -- "${one_thread[@]}"
ratio "tsc-post, ${board_mb} MiB board / bbstsc2" - 3 -- "$bin/tsc-post" --program-dir . -- "$bin/bbstsc2"
cmp -s CALLERS.BBS ../DISP/HELLO9.BBS || { echo "tsc-post left another screen than bbstsc2 writes" >&2; failed=1; }
cd "$work/empty"
ratio "bbstsc2, empty log / /bin/true" 1.5 200 -- "$bin/bbstsc2" -- /bin/true
echo "logs: $(wc -c <"$work/other/ACTIVITY.1") and $(wc -c <"$work/today/ACTIVITY.1") bytes;" \
  "mostly today: ${today_rows} rows, ${written} bytes written"

echo "== Ratios on $(file_system "$disk"), the user's figure"
ratios_header "$(file_system "$disk")"
cd "$disk/other"
ratio "bbstsc2, mostly other days / pure read" - 1 -- "$bin/bbstsc2" \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1
ratio "one thread, mostly other days / pure read" - 1 -- "${one_thread[@]}" \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1
cd "$disk/today"
ratio "bbstsc2, mostly today / read + display file" - 1 -- "$bin/bbstsc2" \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1 "$written"
ratio "one thread, mostly today / read + display file" - 1 -- "${one_thread[@]}" \
  -- "$bin/tsc-bench-floor" read ACTIVITY.1 "$written"
rm -rf "${disk:?}/other" "${disk:?}/today"
mkdir "$disk/empty" && cd "$disk/empty"
printf '%s' "$config" >BBSTSC.CFG
: >ACTIVITY.1
ratio "bbstsc2, empty log on the disk / /bin/true" 2.5 200 -- "$bin/bbstsc2" -- /bin/true
cd "$disk" && rm -rf "${disk:?}/empty"

for figure in "${missed[@]}"; do
  held=no
  for name in "${held_ratios[@]}"; do [ "$figure" = "$name" ] && held=yes; done
  echo "target missed: $figure$([ "$held" = yes ] && echo " (failing the bench)")"
  [ "$held" = yes ] && failed=1
done

echo "== bbstsc2 against grep -c -F for every text it looks for ($pairs pairs), and its peak memory (best of 3)"
cd "$work/other"
run_date=$(date +%m/%d/%y)
patterns=(-e "$run_date" -e "----------------------------------------------------"
  -e "message left" -e "File" -e "downloaded" -e "DROPPING CARRIER" -e "EXCEEDED"
  -e "Paged sysop" -e "Comment to sysop" -e "New user added"
  -e " 1200 bps" -e " 2400 bps" -e " 4800 bps" -e " 9600 bps" -e "14400 bps" -e "28800 bps"
  -e "on locally" -e " on locally" -e "[" -e "] -" -e " at ")
result=$("$bin/tsc-bench-paired" "$pairs" 1 "$work/paired.out" \
  -- "$bin/bbstsc2" -- env LC_ALL=C grep -c -F "${patterns[@]}" ACTIVITY.1)
read -r gen_s grep_s _ grep_mid _ <<<"$result"
read -r _ other_kb < <(best_of "${one_thread[@]}")
read -r _ today_kb < <(cd "$work/today" && best_of "${one_thread[@]}")
read -r _ collapse_kb < <(cd "$work/today" && best_of "${one_thread[@]}" --collapse 10 --status s.json)
echo "bbstsc2:             ${gen_s} s, grep -c -F ${grep_s} s (medians): ratio ${grep_mid} (target at most 1.0)"
echo "peak resident:       one thread: ${other_kb} KiB mostly other days, ${today_kb} KiB mostly today" \
  "(target under 4096)"
awk -v r="$grep_mid" 'BEGIN { exit !(r > 1.0) }' && { echo "slower than grep" >&2; failed=1; }
[ "$other_kb" -ge 4096 ] && { echo "peak memory 4 MiB or more" >&2; failed=1; }
echo "                     --collapse 10 --status, mostly today: ${collapse_kb} KiB (target under 4096)"
[ "$today_kb" -ge 4096 ] && { echo "peak memory 4 MiB or more on the log of today" >&2; failed=1; }
[ "$collapse_kb" -ge 4096 ] && { echo "peak memory 4 MiB or more with --collapse" >&2; failed=1; }
rm -rf "$work/other" "$work/today" "$work/board"

echo "== A ${big_mb} MiB log of mostly today's calls: peak memory (best of 3)"
mkdir "$work/big" && cd "$work/big"
printf '%s' "$config" >BBSTSC.CFG
"$bin/tsc-sample-log" --percent 95 large ACTIVITY.1 "$big_mb"
read -r big_s big_kb < <(best_of "$bin/bbstsc2")
read -r big1_s big1_kb < <(best_of "${one_thread[@]}")
echo "every thread:        ${big_s} s, peak resident ${big_kb} KiB (target under 32768)"
echo "one thread:          ${big1_s} s, peak resident ${big1_kb} KiB (target under 4096)"
[ "$big_kb" -ge 32768 ] && { echo "peak memory 32 MiB or more with every thread" >&2; failed=1; }
[ "$big1_kb" -ge 4096 ] && { echo "peak memory 4 MiB or more with one thread" >&2; failed=1; }
cd "$work" && rm -rf "$work/big"

echo "== Three ${node_mb} MiB node logs, merged with --log"
mkdir "$work/nodes" && cd "$work/nodes"
printf '%s' "$config" >BBSTSC.CFG
for node in 1 2 3; do
  "$bin/tsc-sample-log" --percent $((node * 10)) large "ACTIVITY.$node" "$node_mb"
done
logs=(--log ACTIVITY.1 --log ACTIVITY.2 --log ACTIVITY.3)
read -r merged_s merged_kb < <(best_of "$bin/bbstsc2" "${logs[@]}")
merged_rows=$(rows_of CALLERS.BBS)
# The day's rows: the display file's rows (the file less its 932 bytes of frame).
rows_kib=$((($(wc -c <CALLERS.BBS) - 932 + 1023) / 1024))
read -r last_s last_kb < <(best_of "$bin/bbstsc2" "${logs[@]}" --last 100000000)
last_rows=$(rows_of CALLERS.BBS)
read -r json_s json_kb < <(best_of "$bin/bbstsc2" "${logs[@]}" --last 100000000 --json calls.jsonl)
json_kib=$((($(wc -c <calls.jsonl) + 1023) / 1024))
echo "logs:                $(cat ACTIVITY.1 ACTIVITY.2 ACTIVITY.3 | wc -c) bytes, ${merged_rows} caller rows of the day (${rows_kib} KiB)"
echo "merged, streaming:   ${merged_s} s, peak resident ${merged_kb} KiB (no row kept: target under 4096)"
read -r _ _ _ mark_mid _ < <("$bin/tsc-bench-paired" "$pairs" 1 "$work/paired.out" \
  -- "$bin/bbstsc2" "${logs[@]}" --node-mark -- "$bin/bbstsc2" "${logs[@]}")
read -r _ marked_kb < <(best_of "$bin/bbstsc2" "${logs[@]}" --node-mark --collapse 10)
echo "--node-mark:         ${mark_mid} of the merged run's time (median, target at most 1.10);" \
  "with --collapse 10 peak resident ${marked_kb} KiB (target under 4096)"
[ "$marked_kb" -ge 4096 ] && { echo "merged with --node-mark --collapse: peak memory 4 MiB or more" >&2; failed=1; }
echo "all rows kept:       ${last_s} s, peak resident ${last_kb} KiB (--last above the day's ${last_rows} rows;" \
  "target under 4096 + ${rows_kib})"
echo "kept, with --json:   ${json_s} s, peak resident ${json_kb} KiB ($(wc -l <calls.jsonl) JSON lines of" \
  "${json_kib} KiB kept too; target under 4096 + ${rows_kib} + ${json_kib})"
[ "$last_rows" -ne "$merged_rows" ] && { echo "--last above the day's rows lost rows" >&2; failed=1; }
[ "$merged_kb" -ge 4096 ] && { echo "merged: peak memory 4 MiB or more" >&2; failed=1; }
[ "$last_kb" -ge $((4096 + rows_kib)) ] && { echo "all rows kept: peak memory too high" >&2; failed=1; }
[ "$json_kb" -ge $((4096 + rows_kib + json_kib)) ] && { echo "kept with --json: peak memory too high" >&2; failed=1; }
rm -f ACTIVITY.* calls.jsonl

sixteen_mb=$(((node_mb + 3) / 4))
echo "== Sixteen ${sixteen_mb} MiB node logs, merged with --log, one thread"
logs=()
for node in $(seq 1 16); do
  "$bin/tsc-sample-log" --percent $((node * 5)) large "ACTIVITY.$node" "$sixteen_mb" >/dev/null
  logs+=(--log "ACTIVITY.$node")
done
read -r sixteen_s sixteen_kb < <(best_of "${one_thread[@]}" "${logs[@]}")
echo "merged, streaming:   ${sixteen_s} s, peak resident ${sixteen_kb} KiB, $(rows_of CALLERS.BBS) rows" \
  "(target under 8192)"
[ "$sixteen_kb" -ge 8192 ] && { echo "sixteen logs merged: peak memory 8 MiB or more" >&2; failed=1; }
cd "$work" && rm -rf "$work/nodes"

# tsc-show on many screens: figures only.
"$bench_dir/show_screens.sh" "$build"
exit "$failed"

#!/usr/bin/env bash
# make bench, the viewer's part: how many bytes tsc-doc sends to the terminal
# for 20 Downs and for 5 PgDns through the shipped manual, beside less -S on
# the same text (the manual as tsc-doc saves it with T), in the same run.
# Both run in a private tmux server in an 80 x 25 window; tmux's pipe-pane
# keeps every byte a program writes to its terminal. Each key is sent alone
# and the next one waits until the output has been quiet for a moment, so
# neither program can fold two keys into one screen update.
#
#   bench/viewer_bytes.sh <build-dir>
# Prints both counts, per key and in all, with their ratio; fails when
# tsc-doc sends more than less for either key.
set -euo pipefail

build=$(cd "${1:?usage: bench/viewer_bytes.sh <build-dir>}" && pwd)
tsc_doc="$build/bin/tsc-doc"
command -v tmux >/dev/null || { echo "viewer bytes: tmux is not installed; skipped" >&2; exit 0; }
command -v less >/dev/null || { echo "viewer bytes: less is not installed; skipped" >&2; exit 0; }

work=$(mktemp -d)
socket="$work/tmux.sock"
t() { tmux -S "$socket" "$@"; }
trap 't kill-server 2>/dev/null || true; [ -n "${TSC_BENCH_KEEP:-}" ] && cp "$work"/*.bytes "$TSC_BENCH_KEEP"/; rm -rf "$work"' EXIT
cat >"$work/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
set -s escape-time 0
set -g default-terminal xterm-256color
EOF

# Waits until the pane shows one of the texts; 10 s at most.
wait_for() {
  local text
  for _ in $(seq 200); do
    for text in "$@"; do
      t capture-pane -p -t b | grep -qF -- "$text" && return 0
    done
    sleep 0.05
  done
  echo "viewer bytes: the screen never showed \"$1\"" >&2
  t capture-pane -p -t b >&2
  exit 1
}

# Waits until the file has not grown for 0.15 s.
wait_quiet() {
  local size last=-1 still=0
  for _ in $(seq 400); do
    size=$(stat -c %s "$1" 2>/dev/null || echo 0)
    if [ "$size" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 3 ] && return 0
    else
      still=0
      last=$size
    fi
    sleep 0.05
  done
}

# Sends the key count times, one at a time; prints the bytes the program wrote.
bytes_for() {
  local key=$1 count=$2 log="$work/$3.bytes"
  : >"$log"
  t pipe-pane -o -t b "cat >>'$log'"
  sleep 0.1
  for _ in $(seq "$count"); do
    t send-keys -t b "$key"
    wait_quiet "$log"
  done
  t pipe-pane -t b
  stat -c %s "$log"
}

# Each program gets a tmux server of its own.
start() {
  socket="$work/tmux-$2.sock"
  t -f "$work/tmux.conf" new-session -d -s b -x 80 -y 25 -c "$work" \
    "env LANG=C.UTF-8 LESSHISTFILE=- LESS= $1"
}

# tsc-doc, and the manual saved for less.
start "$tsc_doc" doc
wait_for "Use arrow keys or type letters" "<Q>uit"
if t capture-pane -p -t b | grep -qF "Use arrow keys or type letters"; then
  t send-keys -t b Escape
  wait_for "Line:"
fi
t send-keys -t b Home
wait_quiet /dev/null
doc_down=$(bytes_for Down 20 doc-down)
t send-keys -t b Home
sleep 0.3
doc_pgdn=$(bytes_for PageDown 5 doc-pgdn)
t send-keys -t b T W
wait_for "Filename to send to:"
t send-keys -t b -l "$work/manual.txt"
t send-keys -t b Enter
sleep 0.5
t send-keys -t b q
sleep 0.3
t kill-server
[ -s "$work/manual.txt" ] || { echo "viewer bytes: T saved no manual" >&2; exit 1; }

start "less -S '$work/manual.txt'" less
sleep 0.5
wait_quiet /dev/null
less_down=$(bytes_for Down 20 less-down)
t send-keys -t b g
sleep 0.3
less_pgdn=$(bytes_for PageDown 5 less-pgdn)
t send-keys -t b q
t kill-server

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b ? a / b : 0 }'; }
per() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.0f", a / n }'; }
echo "== Bytes to the terminal, shipped manual, 80 x 25, TERM=xterm-256color"
printf '%-12s %16s %16s %8s\n' "" "tsc-doc" "less -S" "ratio"
printf '%-12s %10s (%3s/k) %10s (%3s/k) %8s\n' "20 x Down" "$doc_down" "$(per "$doc_down" 20)" \
  "$less_down" "$(per "$less_down" 20)" "$(ratio "$doc_down" "$less_down")"
printf '%-12s %10s (%3s/k) %10s (%3s/k) %8s\n' "5 x PgDn" "$doc_pgdn" "$(per "$doc_pgdn" 5)" \
  "$less_pgdn" "$(per "$less_pgdn" 5)" "$(ratio "$doc_pgdn" "$less_pgdn")"
echo "target: tsc-doc at or below less for both keys (ratio at most 1.00)"
echo
failed=0
[ "$doc_down" -gt "$less_down" ] && { echo "Down sends more than less" >&2; failed=1; }
[ "$doc_pgdn" -gt "$less_pgdn" ] && { echo "PgDn sends more than less" >&2; failed=1; }
exit "$failed"

#!/usr/bin/env bash
# make bench, the viewer's part: how many bytes tsc-doc sends to the terminal
# for 20 Downs and for 5 PgDns through the shipped manual, beside less -S on
# the same text (the manual as tsc-doc saves it with T), in the same run, on
# each terminal type asked for. Both programs run in a private tmux server in
# an 80 x 25 window with TERM set to the type; tmux's pipe-pane keeps every
# byte a program writes to its terminal. Each key is sent alone and the next
# one waits until the output has been quiet for a moment, so neither program
# can fold two keys into one screen update.
#
#   bench/viewer_bytes.sh <build-dir> [TERM ...]
# Without a TERM: xterm-256color, linux, tmux-256color, screen, ansi, cons25.
# Prints both counts, per key and in all, with their ratio. Fails when tsc-doc
# sends more than less for either key on xterm-256color or linux, or more than
# 1.5 times as much for Down on ansi or cons25 (there less takes no PgDn). On
# screen and tmux-256color, which cannot erase in the viewer's colours, the
# figures are reported only.
set -euo pipefail

build=$(cd "${1:?usage: bench/viewer_bytes.sh <build-dir> [TERM ...]}" && pwd)
shift
terms=("$@")
[ "${#terms[@]}" -gt 0 ] || terms=(xterm-256color linux tmux-256color screen ansi cons25)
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

# Each program gets a tmux server of its own: start COMMAND NAME TERM.
start() {
  socket="$work/tmux-$2.sock"
  t -f "$work/tmux.conf" new-session -d -s b -x 80 -y 25 -c "$work" \
    "env TERM=$3 LANG=C.UTF-8 LESSHISTFILE=- LESS= $1"
}

# tsc-doc on a terminal type, leaving the section menu it opens on.
start_doc() {
  start "$tsc_doc" "doc-$1" "$1"
  wait_for "Use arrow keys or type letters" "<Q>uit"
  if t capture-pane -p -t b | grep -qF "Use arrow keys or type letters"; then
    t send-keys -t b Escape
    wait_for "Line:"
  fi
}

# The manual saved for less, once.
start_doc xterm-256color
t send-keys -t b T W
wait_for "Filename to send to:"
t send-keys -t b -l "$work/manual.txt"
t send-keys -t b Enter
sleep 0.5
t send-keys -t b q
sleep 0.3
t kill-server
[ -s "$work/manual.txt" ] || { echo "viewer bytes: T saved no manual" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
per() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.0f", a / n }'; }
# Whether a is above limit times b (b of 0: no figure to compare with).
above() { awk -v a="$1" -v b="$2" -v l="$3" 'BEGIN { exit !(b > 0 && a > l * b) }'; }

failed=0
echo "== Bytes to the terminal, shipped manual, 80 x 25"
printf '%-16s %-10s %16s %16s %8s %8s\n' "TERM" "key" "tsc-doc" "less -S" "ratio" "limit"
# The bytes of 20 Downs and of 5 PgDns from the top in the program running
# now, whose key to its first line is $1: "down pgdn" on standard output.
measure() {
  local top=$1 name=$2 down pgdn
  t send-keys -t b "$top"
  wait_quiet /dev/null
  down=$(bytes_for Down 20 "$name-down")
  t send-keys -t b "$top"
  sleep 0.3
  pgdn=$(bytes_for PageDown 5 "$name-pgdn")
  t send-keys -t b q
  sleep 0.3
  t kill-server
  echo "$down $pgdn"
}

for term in "${terms[@]}"; do
  start_doc "$term"
  read -r doc_down doc_pgdn < <(measure Home "doc-$term")
  start "less -S '$work/manual.txt'" "less-$term" "$term"
  sleep 0.5
  read -r less_down less_pgdn < <(measure g "less-$term")

  case $term in
    xterm-256color | linux) down_limit=1.00 pgdn_limit=1.00 ;;
    ansi | cons25) down_limit=1.50 pgdn_limit=- ;;
    *) down_limit=- pgdn_limit=- ;;
  esac
  # less moves no page on a PgDn it does not know: a few bytes are no figure.
  [ "$less_pgdn" -ge 1500 ] || less_pgdn=0
  for row in "Down 20 $doc_down $less_down $down_limit" "PgDn 5 $doc_pgdn $less_pgdn $pgdn_limit"; do
    read -r key n doc less limit <<<"$row"
    printf '%-16s %-10s %9s (%4s/k) %9s (%4s/k) %8s %8s\n' "$term" "$n x $key" "$doc" \
      "$(per "$doc" "$n")" "$less" "$(per "$less" "$n")" "$(ratio "$doc" "$less")" "$limit"
    if [ "$limit" != - ] && above "$doc" "$less" "$limit"; then
      echo "$term: $key sends more than $limit times what less sends" >&2
      failed=1
    fi
  done
done
echo
exit "$failed"

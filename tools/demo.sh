#!/usr/bin/env bash
# make demo: one day of a board in demo/ at the top of the checkout. The
# sample activity log with today's date in its calls and a configuration are
# written there, the callers display generator runs once, and the display
# file it wrote is shown.
#
#   tools/demo.sh <build-dir>
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: tools/demo.sh <build-dir>}" && pwd)
bin="$build/bin"
demo="$root/demo"

step() { printf '\n== %s\n' "$*"; }

# Code page 437 bytes as the terminal's UTF-8 (CR LF line ends as plain ones).
show_cp437() {
  if command -v iconv >/dev/null 2>&1 && iconv -f CP437 -t UTF-8 </dev/null >/dev/null 2>&1; then
    iconv -f CP437 -t UTF-8 "$1" | tr -d '\r'
  else
    tr -d '\r' <"$1" | cat -v
  fi
}

mkdir -p "$demo"
cd "$demo"
rm -f ACTIVITY.1 BBSTSC.CFG CALLERS.BBS

step "The board's day: demo/ACTIVITY.1 with the calls of today ($(date +%m/%d/%y)), demo/BBSTSC.CFG"
"$bin/tsc-sample-log" sample ACTIVITY.1
# Local mode off, the reserved number, the message line: as the configuration
# program writes them.
printf 'OFF\r\n 0 \r\n%s\r\n' "The Demo Board - open 24 hours a day" >BBSTSC.CFG
show_cp437 ACTIVITY.1

step "bbstsc2 in demo/, as the board's post-call batch file runs it"
status=0
"$bin/bbstsc2" </dev/null || status=$?
echo "bbstsc2 ended with exit status $status"
[ "$status" -eq 0 ] || exit "$status"

step "demo/CALLERS.BBS, the display file for the next caller ($(wc -c <CALLERS.BBS) bytes, @-codes as written)"
show_cp437 CALLERS.BBS

step "demo/CALLERS.BBS as the next caller sees it, and as a page for the board's web site: demo/CALLERS.html"
"$bin/tsc-show" --html CALLERS.html --stdout CALLERS.BBS
echo "Web page written: $demo/CALLERS.html"

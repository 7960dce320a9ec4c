#!/usr/bin/env bash
# tsc-show on display files of many cleared screens ("@CLS@x" repeated):
# the time for 10,000 and for 100,000 screens side by side, as plain text,
# with --html and with --ansi. The time grows with the number of screens, so
# the ratio should be about 10. Prints figures only; nothing here fails on a
# time.
#
#   bench/show_screens.sh <build-dir>
set -euo pipefail

build=$(cd "${1:?usage: bench/show_screens.sh <build-dir>}" && pwd)
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for n in 10000 100000; do
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "@CLS@x" }' >"screens-$n.bbs"
done

# The best of three runs, in seconds.
best_of() {
  local best="" s kb code
  for _ in 1 2 3; do
    read -r s kb code < <("$bin/tsc-bench-measure" "$work/out" "$@")
    if [ "$code" -ne 0 ]; then
      echo "$* ended with exit status $code" >&2
      exit 1
    fi
    if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$s; fi
  done
  echo "$best"
}

echo "== tsc-show on many cleared screens (best of 3 runs)"
printf '%-8s %14s %15s %7s\n' mode "10,000 screens" "100,000 screens" ratio
for mode in plain html ansi; do
  case $mode in
    plain) extra=() ;;
    html) extra=(--html "$work/page.html") ;;
    ansi) extra=(--ansi "$work/art.ans") ;;
  esac
  small=$(best_of "$bin/tsc-show" "${extra[@]}" screens-10000.bbs)
  large=$(best_of "$bin/tsc-show" "${extra[@]}" screens-100000.bbs)
  ratio=$(awk -v a="$large" -v b="$small" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')
  printf '%-8s %12s s %13s s %7s\n' "$mode" "$small" "$large" "$ratio"
done

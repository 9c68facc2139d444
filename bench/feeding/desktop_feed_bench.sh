#!/usr/bin/env bash
# Rate feeding on a real X desktop as a whole process: ratedesk-cli feed
# typing N, 2N and 4N values into the stand-in rate entry screen on Xvfb,
# bare and under openbox. Each time is the best of RUNS; beside it the growth
# per doubling. Prints figures only; no target is checked (the time goes to
# the X server, the window manager and the receiving program as much as to
# the feed).
#
# usage: bench/feeding/desktop_feed_bench.sh BIN_DIR [N [RUNS]]
#   BIN_DIR holds ratedesk-cli and rate_entry_standin (build/release/bin).
set -euo pipefail
bin=${1:?usage: desktop_feed_bench.sh BIN_DIR [N [RUNS]]}
n=${2:-100}
runs=${3:-3}
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

for size in "$n" $((2 * n)) $((4 * n)); do
  /usr/bin/python3 - "$work/feed$size.xlsx" "$size" <<'PY'
import sys
import openpyxl
book = openpyxl.Workbook()
for row in range(1, int(sys.argv[2]) + 1):
    book.active.cell(row=row, column=1, value=(row * 7919) % 99991)
book.save(sys.argv[1])
PY
done

# One desktop: Xvfb, openbox or not, and the stand-in full screen on it.
start_desktop() {
  local manager=$1
  exec 3< <(/usr/bin/Xvfb -displayfd 1 -screen 0 1366x768x24 -nolisten tcp -noreset 2>/dev/null)
  pids+=($!)
  read -r number <&3
  display=":$number"
  if [ "$manager" = openbox ]; then
    DISPLAY=$display /usr/bin/openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do
      DISPLAY=$display /usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.02
    done
  fi
  exec 4< <(DISPLAY=$display QT_QPA_PLATFORM=xcb "$bin/rate_entry_standin" "$work/landed.txt" 3600 2>/dev/null)
  pids+=($!)
  read -r ready <&4
  [ "$ready" = ready ] || { echo "the stand-in did not come up" >&2; exit 1; }
}

for manager in bare openbox; do
  start_desktop "$manager"
  previous=""
  for size in "$n" $((2 * n)) $((4 * n)); do
    bestTime=""
    for _ in $(seq "$runs"); do
      t0=$(date +%s.%N)
      DISPLAY=$display "$bin/ratedesk-cli" feed "$work/feed$size.xlsx" >/dev/null 2>&1
      t1=$(date +%s.%N)
      bestTime=$(echo "$t0 $t1 ${bestTime:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
    done
    growth=$([ -n "$previous" ] && echo "$bestTime $previous" | awk '{printf "x%.2f", $1 / $2}' || echo "-")
    printf "%-8s %6d values  %7.3f s  %s\n" "$manager" "$size" "$bestTime" "$growth"
    previous=$bestTime
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  pids=()
  exec 3<&- 4<&-
done

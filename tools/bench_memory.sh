#!/usr/bin/env bash
# Resident memory at the selling window against a bare Qt window on the same display.
#
#   tools/bench_memory.sh ROUNDS BUILD_DIR [BUILD_DIR...]
#
# Each round takes every build in turn (so a busier moment weighs on all of them alike):
# the real program in an Xvfb of its own logs in (store001, employee 1001, the first-login
# help skipped) through the GUI driver (DRIVE, by default ../shared/tools/gui/drive.sh from
# the project's root); two seconds after the selling window its VmRSS is read, then
# BUILD_DIR/bin/bench_bare_window is started on the same display and its VmRSS read three
# seconds later. One line per build and round:
#   BUILD_DIR  selling-window kB  bare-window kB  ratio
# GUI_SCREEN (e.g. 1024x768x24) picks the virtual screen; drive.sh's default is 1280x800.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
DRIVE=${DRIVE:-$root/../shared/tools/gui/drive.sh}
[ $# -ge 2 ] || { echo "usage: $0 ROUNDS BUILD_DIR [BUILD_DIR...]" >&2; exit 64; }
rounds=$1; shift
# shellcheck source=/dev/null
. "$DRIVE"
trap gui_stop EXIT
shots=$(mktemp -d)
for round in $(seq "$rounds"); do
  for build in "$@"; do
    if ! gui_to_selling "$build" "$shots" >/dev/null 2>&1; then
      echo "$build round $round: the selling window was not reached" >&2
      gui_stop; continue
    fi
    sleep 2
    selling=$(gui_rss)
    "$build/bin/bench_bare_window" >/dev/null 2>&1 &
    bare_pid=$!
    sleep 3
    bare=$(gui_rss "$bare_pid")
    kill "$bare_pid" 2>/dev/null; wait "$bare_pid" 2>/dev/null
    gui_stop
    awk -v b="$build" -v s="$selling" -v w="$bare" -v r="$round" \
      'BEGIN { printf "%s round %d: %d kB %d kB %.3fx\n", b, r, s, w, s / w }'
  done
done
rm -rf "$shots"

#!/usr/bin/env bash
# Runs a test program on an X display of its own: a fresh Xvfb whose display number the
# server picks itself (-displayfd), so tests running side by side never share or race for
# one. Exits 77 (ctest: skipped) only when no X server can be started at all.
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
  exit 77
fi
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
if ! read -r -t 20 number <"$dir/display" || [ -z "$number" ]; then
  echo "SKIP: Xvfb did not start:"; cat "$dir/xvfb.log"
  exit 77
fi
# No test draws with OpenGL: without the xcb plugin's GLX integration no GL driver is loaded,
# whose one-time set-up the leak check reports once the driver is unloaded at exit.
DISPLAY=":$number" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none "$@"

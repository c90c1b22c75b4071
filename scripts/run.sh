#!/usr/bin/env bash
# Sets up, builds and starts the cashier on the embedded back office with its demo store.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh cashier
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display found. Run it in a virtual display of its own, which outlives the program's own"
  echo "restarts (logout, handover; xvfb-run ends its display at the first of them), for example:"
  echo "  Xvfb :5 -screen 0 1280x800x24 -nolisten tcp &"
  echo "  DISPLAY=:5 bash scripts/run.sh"
  exit 1
fi
exec build/bin/cashier

#!/usr/bin/env bash
# Random cashier days for as long as it is given: builds the random-day test, then runs one
# new seed after another (headless, each a day of RANDOM_DAY_STEPS steps, default 30), printing
# each seed, until SECONDS are up. Stops at the first day that breaks, with its seed, its step
# and the test's report (kept in build/random_day/seed-<seed>.log), and fails.
#   scripts/random_day.sh 600             ten minutes of days
#   FIRST_SEED=1000 scripts/random_day.sh 3600
#   KEEP_GOING=1 scripts/random_day.sh 3600
# The seeds start at FIRST_SEED (default: from the clock, so that each run tries new days).
# With KEEP_GOING set a broken day does not end the run: its first fault is printed on one
# line, its log kept, and the next seed runs; the run fails at its end if any day broke.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: scripts/random_day.sh SECONDS}"
steps="${RANDOM_DAY_STEPS:-30}"
seed="${FIRST_SEED:-$(( $(date +%s) % 100000 * 100 ))}"
CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-3}" bash scripts/build.sh tst_random_day
logs=build/random_day
mkdir -p "$logs"
end=$(( $(date +%s) + seconds ))
days=0
broken=0
while [ "$(date +%s)" -lt "$end" ]; do
  log="$logs/seed-$seed.log"
  echo "seed $seed ($steps steps)"
  if QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*.debug=false' RANDOM_DAY_SEEDS="$seed" RANDOM_DAY_STEPS="$steps" \
      build/bin/tst_random_day >"$log" 2>&1; then
    days=$(( days + 1 ))
    rm -f "$log"
  elif [ -n "${KEEP_GOING:-}" ]; then
    broken=$(( broken + 1 ))
    echo "seed $seed broke the day: $(grep -m1 -A2 'step [0-9]* broke the day' "$log" | tr '\n' ' ' | cut -c1-400)"
  else
    echo "seed $seed broke the day:"
    grep -A400 '^FAIL!' "$log" || tail -n 60 "$log"
    echo "(whole log: $log; $days days passed before it)"
    exit 1
  fi
  seed=$(( seed + 1 ))
done
echo "$days days of $steps steps, the books added up on every one"
if [ "$broken" -gt 0 ]; then
  echo "$broken days broke (logs in $logs)"
  exit 1
fi

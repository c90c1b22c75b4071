#!/usr/bin/env bash
# One benchmark of several builds, the builds taking turns round by round, so that a machine
# that gets busier during the run weighs on all of them alike.
#
#   tools/bench_rounds.sh ROUNDS BENCH "ARGS" BUILD_DIR [BUILD_DIR...]
#   e.g. tools/bench_rounds.sh 4 bench_scan 21 ../before/build build
#
# Runs BUILD_DIR/bin/BENCH ARGS (its standard error dropped) for each build in turn, ROUNDS
# times, each round starting one build further on (with three builds, each goes first, second
# and third in turn). Prints the benchmark's output with a heading per run that names the
# round, the build and the load average when it started. Exits 1 if any run failed.
set -u
[ $# -ge 4 ] || { echo "usage: $0 ROUNDS BENCH \"ARGS\" BUILD_DIR [BUILD_DIR...]" >&2; exit 64; }
rounds=$1 bench=$2 args=$3
shift 3
builds=("$@")
status=0
for round in $(seq "$rounds"); do
  for i in $(seq 0 $(( ${#builds[@]} - 1 ))); do
    build=${builds[$(( (i + round - 1) % ${#builds[@]} ))]}
    echo "== round $round, $build, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    # shellcheck disable=SC2086  # ARGS is split into the benchmark's arguments
    if ! "$build/bin/$bench" $args 2>/dev/null; then
      echo "== $build/bin/$bench failed" >&2
      status=1
    fi
  done
done
exit $status

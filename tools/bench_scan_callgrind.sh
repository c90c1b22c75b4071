#!/usr/bin/env bash
# Instructions of bench_scan's timed scans, per case, counted by callgrind: figures that do
# not move with the machine's load, for comparing builds on a busy machine.
#
#   tools/bench_scan_callgrind.sh SAMPLES BUILD_DIR [BUILD_DIR...]
#
# Each build's BUILD_DIR/bin/bench_scan runs under callgrind with its instrumentation off,
# so the logins and the carts built between samples run at valgrind's plain speed; the
# benchmark switches it on for each timed sample and dumps it under its case's name. The
# builds run side by side (one processor each); the outputs stay in a temporary folder
# (printed) for callgrind_annotate. One line per build and case, the medians of its samples:
#   BUILD_DIR  case  samples  instructions  of them in the program's own code
# Three samples take some ten minutes per build on a busy machine.
set -u
[ $# -ge 2 ] || { echo "usage: $0 SAMPLES BUILD_DIR [BUILD_DIR...]" >&2; exit 64; }
samples=$1; shift
out=$(mktemp -d /tmp/bench_scan_callgrind.XXXXXX)
echo "callgrind outputs in $out" >&2
pids=()
n=0
for build in "$@"; do
  n=$((n + 1))
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no \
    --callgrind-out-file="$out/$n.out" "$build/bin/bench_scan" "$samples" \
    >"$out/$n.txt" 2>"$out/$n.err" &
  pids+=($!)
done
status=0
n=0
for build in "$@"; do
  n=$((n + 1))
  if ! wait "${pids[$((n - 1))]}"; then
    echo "$build: bench_scan failed (see $out/$n.txt and $out/$n.err)" >&2
    status=1
  fi
  # Each sample is a dump of its own, named by its case in the "desc: Trigger" line. The
  # program's own code is bench_scan and the project's libraries; a cost line right after a
  # "calls=" line is the callee's (counted where the callee runs), not the caller's.
  awk -v b="$build" '
    FNR == 1 { delete obname; name = ""; own = 0; mine = 0; skip = 0 }
    /^desc: Trigger: Client Request: / { name = substr($0, 32) }
    /^c?ob=/ {
      s = $0; sub(/^c?ob=\(/, "", s); id = s; sub(/\).*/, "", id)
      rest = s; sub(/^[0-9]+\) ?/, "", rest)
      if (rest != "") obname[id] = rest
      if ($0 ~ /^ob=/) own = (obname[id] ~ /\/(lib(CashierApp|Common|Module|BackOffice)\.so|bench_scan)$/)
      next
    }
    /^calls=/ { skip = 1; next }
    /^[0-9+*-]/ { if (skip) skip = 0; else if (own) mine += $2; next }
    /^totals: / { if (name != "") { n = ++count[name]; total[name, n] = $2; ownIr[name, n] = mine } }
    function median(values, n,    i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && values[j - 1] > values[j]; j--) {
        t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
      return values[int(n / 2) + 1]
    }
    END {
      for (c in count) {
        for (i = 1; i <= count[c]; i++) { t[i] = total[c, i]; o[i] = ownIr[c, i] }
        printf "%s  %s  %d  %.0f  %.0f\n", b, c, count[c], median(t, count[c]), median(o, count[c])
      }
    }' "$out/$n.out".* | sort
done
exit $status

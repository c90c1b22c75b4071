#!/usr/bin/env bash
# What each probe of the shared office (a stranger on the store's network, or one till's token)
# costs the store's own tills: a logged-in till's saves and a new till's login, each alone and
# then beside the probe, on SQLite and on PostgreSQL books, the engines taking turns round by
# round. The probes are tests/tst_server_probes.cpp's (one table of them: the test judges each
# against a bound a loaded 2-core machine under the sanitizer holds, this prints the figures).
#
#   tools/bench_probes.sh [BUILD_DIR] [ROUNDS] [PROBE...]
#   e.g. tools/bench_probes.sh build 3
#        tools/bench_probes.sh build 5 "40 addresses x 8 strangers' 1 MiB bodies"
#
# PostgreSQL when BO_TEST_POSTGRES names a cluster (scripts/pg.sh), else SQLite alone. Prints,
# for each probe and engine, the medians over the rounds of: the till's save median alone and
# beside the probe, their ratio (the goal: within 2 x), the till's own login, and a new till's
# login from an address never seen (the goal: within 1 s), with the load average of the runs;
# on standard error, each run's figures as they come (probe|engine|save alone|beside|login
# alone|beside|new till's alone|beside|load).
set -u
build=${1:-build}
rounds=${2:-3}
shift $(( $# >= 2 ? 2 : $# ))
program="$build/bin/tst_server_probes"
[ -x "$program" ] || { echo "no $program: build the target tst_server_probes" >&2; exit 64; }
engines=(sqlite)
[ -n "${BO_TEST_POSTGRES:-}" ] && engines+=(postgresql)
functions=()
for probe in "$@"; do functions+=("probe:$probe"); done
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
for round in $(seq "$rounds"); do
  for i in $(seq 0 $(( ${#engines[@]} - 1 ))); do
    engine=${engines[$(( (i + round - 1) % ${#engines[@]} ))]}
    load=$(cut -d' ' -f1 /proc/loadavg)
    echo "== round $round, $engine, load average $load" >&2
    # One line a probe: what the test said of it (a bound missed is said too, not fatal here).
    QT_QPA_PLATFORM=offscreen BO_TEST_ENGINE=$engine "$program" "${functions[@]}" 2>&1 \
      | sed -n "s/^QINFO  : TestServerProbes::probe(\([^)]*\)) .*the till's login \([0-9]*\) ms (alone \([0-9]*\) ms), its saves median \([0-9.]*\) ms, most [0-9.]* ms (alone \([0-9.]*\), [0-9.]*);\( a new till's login \([0-9]*\) ms, status [0-9-]* (alone \([0-9]*\) ms);\)\{0,1\}.*/\1|$engine|\5|\4|\3|\2|\8|\7|$load/p" \
      | tee -a "$figures" >&2
  done
done
# The median of each column over the rounds, probe by probe.
awk -F'|' '
  function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    if (n == 0) return "-"
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    key = $1 "|" $2
    if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    for (c = 3; c <= 9; c++) if ($c != "") col[key, c] = col[key, c] " " $c
    # Each round beside its own time alone, taken just before.
    if ($3 > 0) col[key, 10] = col[key, 10] " " $4 / $3
    rounds[key]++
  }
  END {
    print "| probe | engine | rounds | save p50 alone | beside | x | till login alone | beside | new till login alone | beside | load |"
    print "|---|---|---|---|---|---|---|---|---|---|---|"
    for (k = 1; k <= count; k++) {
      key = order[k]; split(key, part, "|")
      alone = median(col[key, 3]); beside = median(col[key, 4])
      ratio = col[key, 10] == "" ? "-" : sprintf("%.1f", median(col[key, 10]))
      printf "| %s | %s | %d | %s | %s | %s | %s | %s | %s | %s | %s |\n", part[1], part[2], rounds[key], alone,
             beside, ratio, median(col[key, 5]), median(col[key, 6]), median(col[key, 7]), median(col[key, 8]),
             median(col[key, 9])
    }
  }' "$figures"

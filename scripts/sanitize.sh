#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan (a build folder of its own) and runs the whole ctest suite under them: any report
# (a heap fault, a use after free, undefined behaviour) ends its test with a failure.
#   scripts/sanitize.sh            build, then run every test
#   scripts/sanitize.sh -R sale    build, then run the tests ctest's -R picks (any ctest options)
# -O1 keeps the build and the run short; frame pointers keep the reports' stacks whole. The
# debugging information is the line tables (-g1): all a report's stack needs to name its files,
# lines and functions, at a quarter less compile time and half the object size of full -g.
# Reports from inside Qt or another system library are listed, each with its reason, in
# tests/sanitizers/; the project's own code has none.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
# Only what the tests run is built (the target test_programs: not the benchmarks, not the
# program itself), through ccache as the plain build is. A folder configured before it named
# its target is configured once more.
if [ ! -f build-asan/build.ninja ] || ! grep -q '^BUILT_TARGET:STRING=test_programs$' build-asan/CMakeCache.txt \
    || ! grep -qF -- "$flags" build-asan/CMakeCache.txt; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DBUILT_TARGET:STRING=test_programs >/dev/null
fi
# A clean clone's objects from the cache, as in the plain build.
. scripts/build-env.sh
cmake --build build-asan -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target test_programs
# The office's tests on PostgreSQL (the *_pg entries) run against a private cluster of this
# build's own, stopped at the end whatever the tests did.
trap 'bash "$root/scripts/pg.sh" stop "$root/build-asan/pg"' EXIT
pgenv=$(bash scripts/pg.sh start build-asan/pg)
eval "$pgenv"
cd build-asan
# intercept_tls_get_addr=0: the runtime's own record of the thread-local blocks of libraries
# loaded later (libjpeg, loaded with Qt's JPEG plugin) comes out garbled, and the leak check
# at exit then dies reading it ("Tracer caught signal 11"). Off, those blocks are only not
# scanned as roots: that could add a leak report, never hide one.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:intercept_tls_get_addr=0:print_suppressions=0:suppressions=$root/tests/sanitizers/asan.supp"
export LSAN_OPTIONS="print_suppressions=0:suppressions=$root/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:print_suppressions=0:suppressions=$root/tests/sanitizers/ubsan.supp"
# The suppressions must leave the project's own leaks reported. The leak probe leaks one
# object of its own on purpose: the check has to report it (an object and its private part
# point at each other, so both may be reported as indirect leaks), and no other direct leak
# (one the suppressions no longer cover).
probe=$(QT_QPA_PLATFORM=offscreen ./bin/leak_probe 2>&1) && probe_rc=0 || probe_rc=$?
if ! awk -v rc="$probe_rc" '
    function endBlock() { if (named) probed++; else if (direct) stray++; inBlock = direct = named = 0 }
    /^(Direct|Indirect) leak of / { endBlock(); inBlock = 1; direct = ($1 == "Direct"); next }
    /^SUMMARY:/ { endBlock() }
    inBlock && /leak_probe\.cpp/ { named = 1 }
    END { endBlock(); exit !(rc != 0 && probed == 1 && stray == 0) }' <<<"$probe"; then
  printf '%s\n' "$probe" >&2
  echo "sanitize.sh: the leak probe's leak was not reported alone under tests/sanitizers/lsan.supp" >&2
  exit 1
fi
# As many sanitized tests side by side as cores, as the plain half runs, as far as the memory
# holds them: a sanitized test peaks at under 750 MB (docs/ci.md), and 1,000 MB each leaves
# room for the cluster and the page cache. A test is mostly one thread waiting on another
# process (the office, the cluster, a copy of the program): on 8 cores, half as many side by
# side left the processors a third idle and took 688 s, as many as cores 605 s.
# SANITIZE_JOBS, when set, is the number instead (e.g. on a machine shared with other work).
cores=$(nproc)
available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
fit=$(( ${available_mb:-0} / 1000 ))
jobs=${SANITIZE_JOBS:-$(( fit < cores ? fit : cores ))}
[ "$jobs" -ge 1 ] || jobs=1
QT_QPA_PLATFORM=offscreen bash ../scripts/ctest.sh --output-on-failure -j"$jobs" "$@"

#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan (a build folder of its own) and runs the whole ctest suite under them: any report
# (a heap fault, a use after free, undefined behaviour) ends its test with a failure.
#   scripts/sanitize.sh            build, then run every test
#   scripts/sanitize.sh -R sale    build, then run the tests ctest's -R picks (any ctest options)
# -O1 keeps the build and the run short; frame pointers keep the reports' stacks whole.
# Reports from inside Qt or another system library are listed, each with its reason, in
# tests/sanitizers/; the project's own code has none.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
# Only what the tests run is built (the target test_programs: not the benchmarks, not the
# program itself), through ccache as the plain build is. A folder configured before it named
# its target is configured once more.
if [ ! -f build-asan/build.ninja ] || ! grep -q '^BUILT_TARGET:STRING=test_programs$' build-asan/CMakeCache.txt; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DBUILT_TARGET:STRING=test_programs >/dev/null
fi
# Resources with a fixed time: a clean clone's come from the cache (scripts/build.sh).
export QT_RCC_SOURCE_DATE_OVERRIDE=${QT_RCC_SOURCE_DATE_OVERRIDE:-1}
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
# A sanitized test runs two to three times slower and starts as many threads: half as many
# side by side as cores keeps the machine from being the test's bottleneck. On two cores or
# fewer that half is one test at a time, and most of a test's time is then spent on one core
# while the other waits (a test is mostly one thread: the windows', or the office's): there
# as many side by side as cores, as far as the memory holds them: a sanitized test peaks at
# under 750 MB (docs/ci.md), 1,000 MB each leaves room for the cluster and the page cache.
cores=$(nproc)
jobs=$(( (cores + 1) / 2 ))
if [ "$cores" -le 2 ]; then
  available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
  fit=$(( ${available_mb:-0} / 1000 ))
  jobs=$(( fit < cores ? fit : cores ))
  [ "$jobs" -ge 1 ] || jobs=1
fi
QT_QPA_PLATFORM=offscreen bash ../scripts/ctest.sh --output-on-failure -j"$jobs" "$@"

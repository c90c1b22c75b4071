#!/usr/bin/env bash
# ThreadSanitizer over the tests that start threads of the program's own (printing, the
# ledger's sending round, the request pool and the embedded back office, the crash hook,
# mobile pay polling). Builds them into ./build-tsan and runs them with ctest; a report ends
# its test with a failure. Not part of CI (the build is slow and Qt is not built for it).
#   scripts/tsan.sh                 the thread tests below
#   scripts/tsan.sh -R print        any ctest options instead of the list
#
# Debian's Qt 5 is not built with ThreadSanitizer: an order made by Qt's own locks
# (QMutex, QReadWriteLock, QWaitCondition, the event queue behind queued signals, a thread
# pool's queue) is invisible to it. The project's own locks are std::mutex, which it sees;
# where the project hands work to another thread through Qt, libs/Common/ThreadOrder.h tells
# it the order Qt makes. The reports that only Qt's ordering explains and that the project
# cannot mark are listed, each with its reason, in tests/sanitizers/tsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tests=(
  tst_harness tst_module_threads tst_module_requests tst_module_embedded tst_module_db
  tst_common tst_print_till tst_print_transports tst_print_receipts
  tst_e2e_ledger tst_e2e_stored_value tst_e2e_mobile_pay tst_online_pay tst_sale_polling
  tst_crash tst_lifetimes tst_sale_saving tst_backoffice_returns
)
bash scripts/setup.sh
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=thread"
if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
fi
targets=()
for t in "${tests[@]}"; do targets+=(--target "$t"); done
cmake --build build-tsan -j"$(nproc)" "${targets[@]}"
cd build-tsan
# ignore_noninstrumented_modules=1: a memory call Qt or glibc makes inside itself (a free in
# QSettings' cache, tzset's buffer) is ordered by their own locks, which the checker cannot
# see; only what the project's code (and the Qt templates compiled into it) touches is checked.
export TSAN_OPTIONS="halt_on_error=1:ignore_noninstrumented_modules=1:second_deadlock_stack=1:history_size=4:suppressions=$root/tests/sanitizers/tsan.supp"
if [ $# -eq 0 ]; then
  set -- -R "^($(IFS='|'; echo "${tests[*]}"))\$"
fi
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"

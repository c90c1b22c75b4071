#!/usr/bin/env bash
# Runs ctest in the current build folder with the arguments given and ends with its exit code.
# When a test fails, what each failing test said of it (its FAIL! lines with their actual and
# expected values and places, a fatal message, a sanitizer's report line) is printed again as
# the last lines: a log that keeps only its tail still names the cause.
set -uo pipefail
ctest "$@"
rc=$?
log=Testing/Temporary/LastTest.log
if [ "$rc" -ne 0 ] && [ -f "$log" ]; then
  echo "---- what the failing tests said (from $log) ----"
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; said = 0; kept = ""; next }
    /^(FAIL!|XPASS|QFATAL)/ || /^   (Actual|Expected|Loc:)/ || /ERROR: (Address|Leak)Sanitizer/ \
      || /runtime error:/ || /^SUMMARY: / {
        if (said < 12) kept = kept name ": " $0 "\n"
        said++
    }
    # Only a failed test is named: a passing one also writes the place of a skip or a warning.
    /^Test Passed\./ { kept = "" }
    /^Test Failed\./ { printf "%s", kept; kept = "" }' "$log" | head -n 80
fi
exit "$rc"

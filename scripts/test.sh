#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, and runs every test (unit, end to end, the terminal test
# and a short fuzz run). Fails when a test fails, and when no test ran at all
# (GoogleTest missing); says why each skipped test was skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRESHET_SANITIZE=ON \
  -DFRESHET_WERROR=ON -DFRESHET_TESTS=ON -DFRESHET_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" || status=$?

# A skipped test's reason is in its output: GoogleTest's "Skipped" message,
# or the "SKIP:" line of a script test.
log="$build/Testing/Temporary/LastTest.log"
if [ -f "$log" ]; then
  reasons=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $3; skipped = 0; next }
    /: Skipped$/ { skipped = 1; next }
    skipped && /^\[  SKIPPED \]/ { skipped = 0; next }
    skipped && NF { print "  " test ": " $0; skipped = 0; next }
    /^SKIP: / { sub(/^SKIP: /, ""); print "  " test ": " $0 }
  ' "$log")
  if [ -n "$reasons" ]; then
    echo
    echo "Skipped, and why:"
    printf '%s\n' "$reasons"
  fi
fi
exit "$status"

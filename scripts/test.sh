#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, in build-test/, and runs one tier of the tests:
#
#   scripts/test.sh          the quick tier: every test but the slow tier's
#                            (unit, end to end, fault sweep, worked example,
#                            terminal, manual pages, units)
#   scripts/test.sh --slow   the slow tier: the tests that build the tree
#                            again (the README in order, a short fuzz run),
#                            those that start a browser, and those that need
#                            a build without the sanitizers
#
# Fails when a test fails, and when no test ran at all (GoogleTest missing);
# says why each skipped test was skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
tier=quick
case ${1:-} in
  "") ;;
  --slow) tier=slow ;;
  *)
    echo "usage: scripts/test.sh [--slow]" >&2
    exit 2
    ;;
esac
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFRESHET_SANITIZE=ON \
  -DFRESHET_WERROR=ON -DFRESHET_TESTS=ON -DFRESHET_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
if [ $tier = quick ]; then
  select=(--label-exclude slow)
else
  select=(--label-regex slow)
fi
status=0
ctest --test-dir "$build" "${select[@]}" --output-on-failure --no-tests=error -j"$jobs" ||
  status=$?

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

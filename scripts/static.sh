#!/usr/bin/env bash
# Builds the single-file static programs (FRESHET_STATIC=ON, a Release build
# in build-static/), checks that they need no shared library, that the static
# freshet passes the worked example, and that it writes on a demo board, byte
# for byte, the bulletins and the screen of a freshet linked as usual, at the
# same fixed date.
#
# Usage: scripts/static.sh [REFERENCE_FRESHET]
#   REFERENCE_FRESHET  a dynamically linked freshet (default: build-test/freshet)
# Needs faketime for the reference's date.
set -euo pipefail
cd "$(dirname "$0")/.."
reference=$(realpath "${1:-build-test/freshet}")
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
build=build-static
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFRESHET_STATIC=ON -DFRESHET_TESTS=OFF >/dev/null
# The linker warns about the name service's calls, which a static freshet
# never makes (it reads /etc/passwd and /etc/group itself): the log keeps it.
if ! cmake --build "$build" -j"$jobs" --target freshet freshet-view freshet-make-board \
  >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  echo "FAIL: the static build"
  exit 1
fi
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for program in freshet freshet-view; do
  if readelf -lW "$build/$program" | grep -q INTERP ||
    readelf -dW "$build/$program" | grep -q NEEDED; then
    fail "$build/$program loads shared libraries"
  fi
done

tests/worked_example_test.sh "$build/freshet" "$build/freshet-make-board" ||
  fail "the static freshet does not pass the worked example"

faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
if [ ! -r "$faketime" ]; then
  echo "SKIP: libfaketime is not installed (Debian: faketime): no reference to compare with"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/freshet-static.XXXXXX")
trap 'rm -rf "$work"' EXIT
date='2026-12-20 12:00:00'
# This script's own boards are root's: a run by root is told so.
as_owner=()
[ "$(id -u)" -eq 0 ] && as_owner=(--user root)
for which in static reference; do
  "$build/freshet-make-board" demo "$work/$which" --today 2026-12-20 >/dev/null
  cd "$work/$which/c/WILDCAT"
  if [ $which = static ]; then
    env -i PATH=/usr/bin:/bin FRESHET_DRIVES="C=$work/$which/c" "$OLDPWD/tests/at_date.sh" \
      "$date" "$OLDPWD/$build/freshet" "${as_owner[@]}" >"$work/$which.screen" ||
      fail "the static freshet ended with $?"
  else
    env -i FRESHET_DRIVES="C=$work/$which/c" LD_PRELOAD="$faketime" FAKETIME="@$date" \
      ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 "$reference" "${as_owner[@]}" \
      >"$work/$which.screen" ||
      fail "$reference ended with $?"
  fi
  cd "$OLDPWD"
done
if ! diff -r "$work/static/c/BBS/DISP" "$work/reference/c/BBS/DISP" ||
  ! diff "$work/static.screen" "$work/reference.screen"; then
  fail "the static freshet writes other bulletins or another screen than $reference"
fi

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "PASS: $build/freshet and $build/freshet-view are static and write what $reference writes"

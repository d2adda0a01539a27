#!/usr/bin/env bash
# The binary users get is the binary tested, and the README works in order.
# In a copy of the source tree (so that the developer's own build folders are
# never touched), this runs:
#
#   1. the demo (scripts/demo.sh), which must build in build-demo/ only;
#   2. the README's build command, taken from README.md as it stands, which
#      must then give a Release build of the programs without the tests;
#   3. cmake --install of that build into a prefix of its own;
#   4. the worked example with the installed freshet.
#
# It also checks that a configuration given no build type is a Release one.
#
# Usage: release_build_test.sh SOURCE_DIR WORK_DIR
# WORK_DIR is emptied first. Skipped (exit 77) when the worked example is:
# without faketime, or when the installed freshet is linked statically.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 SOURCE_DIR WORK_DIR" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd -P)
work=$2
rm -rf "$work"
mkdir -p "$work/src"
work=$(cd "$work" && pwd -P)
copy="$work/src"
# The README's commands set no parallel level; builds share the machine with
# the other tests.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
}
# cache_value BUILD NAME: a variable's value in BUILD's CMakeCache.txt.
cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# --- The copy: the files git knows of (and new ones not ignored), or without
# git everything but build folders and the demo board.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    tar -C "$source_dir" --null --ignore-failed-read -T - -cf - 2>/dev/null |
    tar -C "$copy" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude=./demo-board --exclude=./.git -cf - . |
    tar -C "$copy" -xf -
fi
if [ ! -f "$copy/CMakeLists.txt" ] || [ ! -x "$copy/scripts/demo.sh" ]; then
  echo "FAIL: could not copy the source tree from $source_dir"
  exit 1
fi
cd "$copy" || exit 1

# --- 1. The demo.
if ! scripts/demo.sh >"$work/demo.log" 2>&1; then
  cat "$work/demo.log"
  fail "scripts/demo.sh failed"
fi
[ "$(cache_value build-demo CMAKE_BUILD_TYPE)" = Release ] ||
  fail "the demo's build-demo/ is not a Release build"
[ ! -e build ] || fail "the demo made build/, which the README's build command uses"

# --- 2. The README's build command, after the demo.
command=$(sed -n 's/^    \(cmake -S \. -B build .*cmake --build build.*\)$/\1/p' README.md | head -n 1)
if [ -z "$command" ]; then
  fail "README.md shows no build command (an indented 'cmake -S . -B build ... cmake --build build')"
  finish
fi
echo "The README's build command: $command"
if ! bash -c "$command" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  fail "the README's build command failed"
  finish
fi
[ "$(cache_value build CMAKE_BUILD_TYPE)" = Release ] ||
  fail "build/ is a $(cache_value build CMAKE_BUILD_TYPE) build, not Release"
[ "$(cache_value build FRESHET_TESTS)" = OFF ] || fail "build/ is configured with the tests"
built_tests=$(find build -type f -name '*_tests' | tr '\n' ' ')
[ -z "$built_tests" ] || fail "the README's build command built tests: $built_tests"
for program in freshet freshet-view freshet-make-board; do
  [ -x "build/$program" ] || fail "the README's build command gave no build/$program"
done

# No build type at all is a Release one too (configured only).
if cmake -S . -B build-untyped >"$work/untyped.log" 2>&1; then
  [ "$(cache_value build-untyped CMAKE_BUILD_TYPE)" = Release ] ||
    fail "with no build type, the build type is '$(cache_value build-untyped CMAKE_BUILD_TYPE)'"
  [ "$(cache_value build-untyped FRESHET_TESTS)" = OFF ] ||
    fail "with no build type, the tests are built"
else
  cat "$work/untyped.log"
  fail "configuring with no build type failed"
fi

# --- 3. Installed.
prefix="$work/prefix"
if ! cmake --install build --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "cmake --install build --prefix $prefix failed"
fi
for program in freshet freshet-view; do
  [ -x "$prefix/bin/$program" ] || fail "the install gave no bin/$program"
done
finish

# --- 4. The worked example with the installed program.
tests/worked_example_test.sh "$prefix/bin/freshet" build/freshet-make-board
exit $?

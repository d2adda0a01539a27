#!/usr/bin/env bash
# The worked example, byte for byte: freshet-make-board writes the example
# board, FRESHET runs on it as cron would run it on 20 December 2026, and its
# three bulletins and the screen it prints must equal the ones kept in
# worked_example/expected. Then one failure report: the configuration file
# taken away gives the not-found report, exit status 1 and its line on
# standard error.
#
# The board (ten records of 200 bytes) shows: the cut-off day itself and the
# day before it, an excluded area, a status that is not 0, a second text that
# is set, a negative size, a size of 10,000,000, 65,535 downloads, an empty
# description, a description with no blank where it is split, the same name
# three times (small letters sort last), /PAUSE before /CLS, and a RIP header
# with an empty line and a line of one blank.
#
# Usage: worked_example_test.sh FRESHET MAKE_BOARD
# The date is set with at_date.sh beside this script, for a FRESHET linked
# statically or dynamically alike.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 FRESHET MAKE_BOARD" >&2
  exit 2
fi
absolute() { (cd "$(dirname "$1")" && echo "$(pwd -P)/$(basename "$1")"); }
freshet=$(absolute "$1")
make_board=$(absolute "$2")
expected=$(cd "$(dirname "$0")" && pwd -P)/worked_example
for program in "$freshet" "$make_board"; do
  if [ ! -x "$program" ]; then
    echo "FAIL: $program is not a program"
    exit 1
  fi
done

# The date through a time zone file: the same for a static and a dynamic
# FRESHET, and nothing preloaded into the program under test.
at_date=("$(cd "$(dirname "$0")" && pwd -P)/at_date.sh")

work=$(mktemp -d -t freshet-example.XXXXXX)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
board="$work/board"
wildcat="$board/c/WILDCAT"
disp="$board/c/BBS/DISP"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run_freshet NAME: runs FRESHET as the example says (in C:\WILDCAT, drive C:
# and nothing else of ours in the environment, standard input and output not
# a terminal, no arguments); the screen goes to $work/NAME.screen, standard
# error to $work/NAME.err, the exit status to $status. A sanitizer build
# does not look for leaks here; any other build ignores ASAN_OPTIONS.
# The board is this test's own: run by root, the run is told it is root's
# (--user root), which changes nothing on the screen.
as_owner=()
[ "$(id -u)" -eq 0 ] && as_owner=(--user root)
run_freshet() {
  status=0
  (cd "$wildcat" && env -i FRESHET_DRIVES="C=$board/c" \
    ASAN_OPTIONS=detect_leaks=0 \
    "${at_date[@]}" '2026-12-20 12:00:00' "$freshet" "${as_owner[@]}" \
    </dev/null >"$work/$1.screen" 2>"$work/$1.err") || status=$?
}

# --- The board, as the example has it.
if ! "$make_board" example "$board" >"$work/make-board.out" 2>&1; then
  cat "$work/make-board.out"
  echo "FAIL: $make_board example $board"
  exit 1
fi
if ! (cd "$board" && sha256sum --check --quiet "$expected/input.sha256"); then
  fail "the example board's files differ from the example's"
fi
[ "$(ls -A "$wildcat")" = $'ALLFILES.DAT\nFRESHET.CFG\nFRESHET.RIP\nMAKEWILD.DAT' ] ||
  fail "C:\\WILDCAT holds: $(ls -A "$wildcat" | tr '\n' ' ')"
[ -d "$disp" ] && [ -z "$(ls -A "$disp")" ] || fail "C:\\BBS\\DISP is not an empty folder"

# --- The run.
run_freshet run
[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ ! -s "$work/run.err" ] || fail "standard error is not empty: $(cat "$work/run.err")"
for name in NEWFILES.BBS NEWFILES.RIP NEWFILES.TXT; do
  cmp "$expected/expected/c/BBS/DISP/$name" "$disp/$name" || fail "$name differs"
done
[ "$(ls -A "$disp")" = $'NEWFILES.BBS\nNEWFILES.RIP\nNEWFILES.TXT' ] ||
  fail "C:\\BBS\\DISP holds: $(ls -A "$disp" | tr '\n' ' ')"
if ! cmp -s "$expected/expected/screen.txt" "$work/run.screen"; then
  fail "the screen differs:"
  diff -u "$expected/expected/screen.txt" "$work/run.screen"
fi

# --- A failure report: the configuration file is not there. The bulletins
# of the run before stay as they are.
rm "$wildcat/FRESHET.CFG"
run_freshet missing
[ "$status" -eq 1 ] || fail "without FRESHET.CFG: exit status $status, not 1"
want="freshet: cannot find configuration file: FRESHET.CFG: looked in the current directory"
want+=" C:\\WILDCAT ($wildcat); FRESHET_PATH is not set"
[ "$(cat "$work/missing.err")" = "$want" ] && [ "$(wc -l <"$work/missing.err")" -eq 1 ] ||
  fail "without FRESHET.CFG, standard error is: $(cat "$work/missing.err")"
[ "$(wc -l <"$work/missing.screen")" -eq 25 ] || fail "without FRESHET.CFG: not 25 rows"
sed -n 20p "$work/missing.screen" | grep -qF "FRESHET.CFG -- not found.  See documentation." ||
  fail "without FRESHET.CFG, row 20 is: $(sed -n 20p "$work/missing.screen")"
for name in NEWFILES.BBS NEWFILES.RIP NEWFILES.TXT; do
  cmp -s "$expected/expected/c/BBS/DISP/$name" "$disp/$name" ||
    fail "without FRESHET.CFG, $name was changed"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS: the worked example, byte for byte, and its not-found report"

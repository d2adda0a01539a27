#!/usr/bin/env bash
# Runs freshet and freshet-view in a real terminal (tmux, 80 x 25 cells,
# TERM=xterm-256color) and checks what the terminal shows: the frame and its
# fixed rows where they belong, colours sent as SGR sequences, glyphs in UTF-8
# and no raw byte of a text, and a terminal that is usable again afterwards
# (line mode and echo back on, the shell still reading typed commands). Then
# on terminals that cannot show the screen (TERM=dumb, 60 x 20 cells): no
# escape sequence at all, the screen printed as text at the end, and a key
# still cutting a report's wait short. freshet-view through a pipe: plain
# text unless --color=always asks for the colours.
#
# Usage: tmux_test.sh FRESHET FRESHET_VIEW FRESHET_MAKE_BOARD
# Exit status: 0 passed, 1 failed, 77 skipped (tmux is not installed).
set -u
export LC_ALL=C.UTF-8
# The test runs a tmux server of its own, also when started inside tmux.
unset TMUX

if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed; the terminal test needs it"
  exit 77
fi
if [ $# -ne 3 ]; then
  echo "usage: $0 FRESHET FRESHET_VIEW FRESHET_MAKE_BOARD" >&2
  exit 1
fi
freshet=$1
# The test's own board is root's when root runs the test: the run is told so.
as_owner=
[ "$(id -u)" -eq 0 ] && as_owner=" --user root"
viewer=$2
make_board=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/freshet-tmux.XXXXXX") || exit 1
# A tmux server of the test's own (its socket in the temporary folder, no
# configuration file), so the user's tmux sessions and settings play no part.
socket="$work/tmux.sock"
session_base="freshet-tmux-$$"
sessions=()
failures=0

tmx() { tmux -u -S "$socket" -f /dev/null "$@"; }

# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  local s
  for s in "${sessions[@]}"; do
    tmx kill-session -t "=$s" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- The demo board.
board="$work/board"
if ! "$make_board" demo "$board" >/dev/null; then
  echo "FAIL: freshet-make-board demo $board"
  exit 1
fi
wildcat="$board/c/WILDCAT"
disp="$board/c/BBS/DISP"

# --- Driving one command in its own session.
#
# run_in_terminal NAME COMMAND [KEY_PROMPT]
#   Starts a session NAME ($pane_columns x $pane_rows, a plain sh with TERM=$term and
#   nothing else from this environment), records every byte the pane receives
#   in $work/NAME.raw, types COMMAND followed by the status marker, and waits
#   (bounded) for the marker. When KEY_PROMPT is given, a key is pressed as
#   soon as that text shows (or, for "@after", a second after the command was
#   typed), and the seconds from the key to the marker go to key_seconds. Leaves the captured pane, history included, in $work/NAME.txt
#   (text) and $work/NAME.esc (with escape sequences), the command's exit
#   status in status, and `stty -a` as seen right after the command in
#   $work/NAME.stty.
run_in_terminal() {
  local name=$1 command=$2 key_prompt=${3:-}
  local session="$session_base-$name"
  sessions+=("$session")
  status=
  key_seconds=
  if ! tmx new-session -d -s "$session" -x "$pane_columns" -y "$pane_rows" \
      "env -i PATH='$PATH' HOME='$work' TERM='$term' PS1='$ ' sh"; then
    fail "$name: tmux new-session"
    return 1
  fi
  tmx pipe-pane -o -t "=$session:" "cat >> '$work/$name.raw'"
  # The marker as typed ("MARK""ER") differs from the marker as printed, so
  # the echoed command line never matches it.
  tmx send-keys -t "=$session:" -l \
    "$command; rc=\$?; stty -a > '$work/$name.stty'; echo \"FRESHET-MARK\"\"ER:\$rc:\""
  tmx send-keys -t "=$session:" Enter

  local deadline=$((SECONDS + 90)) pane key_sent='' key_at=0 typed_at=$SECONDS
  while :; do
    pane=$(tmx capture-pane -p -S - -t "=$session:" 2>/dev/null)
    if [[ $pane =~ FRESHET-MARKER:([0-9]+): ]]; then
      status=${BASH_REMATCH[1]}
      break
    fi
    if [ -n "$key_prompt" ] && [ -z "$key_sent" ] &&
      { [[ $pane == *"$key_prompt"* ]] ||
        { [ "$key_prompt" = @after ] && [ $((SECONDS - typed_at)) -ge 1 ]; }; }; then
      key_at=$(date +%s%N)
      tmx send-keys -t "=$session:" -l x
      key_sent=1
    fi
    if [ $SECONDS -ge $deadline ]; then
      fail "$name: no marker within 90 seconds; the pane shows:"
      printf '%s\n' "$pane" | tail -n 25
      return 1
    fi
    sleep 0.1
  done
  if [ -n "$key_sent" ]; then
    key_seconds=$((($(date +%s%N) - key_at) / 1000000000))
  elif [ -n "$key_prompt" ]; then
    fail "$name: \"$key_prompt\" never showed"
  fi

  # The shell reads and echoes a typed command again.
  tmx send-keys -t "=$session:" -l "echo BACK''-AT-THE-PROMPT"
  tmx send-keys -t "=$session:" Enter
  deadline=$((SECONDS + 20))
  until tmx capture-pane -p -t "=$session:" | grep -qx 'BACK-AT-THE-PROMPT'; do
    if [ $SECONDS -ge $deadline ]; then
      fail "$name: the shell did not run a command typed after the program ended"
      break
    fi
    sleep 0.1
  done
  if ! tmx capture-pane -p -t "=$session:" | grep -q "echo BACK''-AT-THE-PROMPT"; then
    fail "$name: a command typed after the program ended was not echoed"
  fi

  tmx pipe-pane -t "=$session:"
  tmx capture-pane -p -S - -t "=$session:" > "$work/$name.txt"
  tmx capture-pane -p -e -S - -t "=$session:" > "$work/$name.esc"
  tmx kill-session -t "=$session"
  return 0
}

pane_columns=80
pane_rows=25
term=xterm-256color

# --- What the checks compare with.

# A frame row: the vertical borders in columns 1 and 79 and TEXT centred
# between them as the screen centres it (starting at column 40 - len/2).
framed() {
  local text=$1
  local left=$((40 - ${#text} / 2 - 2))
  local right=$((77 - left - ${#text}))
  printf '║%*s%s%*s║' "$left" '' "$text" "$right" ''
}
border() { # LEFT RIGHT: a horizontal frame line
  local line
  printf -v line '%77s' ''
  printf '%s%s%s' "$1" "${line// /═}" "$2"
}

# The frame's rows in a capture, counted from its top border: the closing
# line end of the program and the shell's lines after it scroll the screen,
# so the top border is found in the history rather than taken as pane row 1.
load_frame() { # FILE
  mapfile -t lines < "$1"
  top=-1
  local i
  for i in "${!lines[@]}"; do
    if [[ ${lines[$i]} == ╔* ]]; then
      top=$i
      break
    fi
  done
}
row() { # N: frame row N (1 = top border)
  local i=$((top + $1 - 1))
  printf '%s' "${lines[$i]-}"
}
expect_row() { # NAME N EXPECTED
  local got
  got=$(row "$2")
  if [ "$got" != "$3" ]; then
    fail "$1: row $2 is"
    printf '  [%s]\n  expected\n  [%s]\n' "$got" "$3"
  fi
}
esc_row() { # FILE N: frame row N of the capture with escape sequences
  sed -n "$((top + $2))p" "$1"
}

# Bytes that may never reach the terminal raw: C0 controls other than
# BEL, BS, TAB, LF, CR and ESC, or DEL. The whole stream must be UTF-8.
check_raw_stream() { # NAME FILE
  if [ ! -s "$2" ]; then
    fail "$1: nothing was recorded from the pane"
    return
  fi
  if ! iconv -f UTF-8 -t UTF-8 "$2" >/dev/null 2>&1; then
    fail "$1: the terminal received bytes that are not UTF-8 (a code page 437 byte sent raw)"
  fi
  if LC_ALL=C grep -qaP '[\x00-\x06\x0b\x0c\x0e-\x1a\x1c-\x1f\x7f]' "$2"; then
    fail "$1: the terminal received raw control bytes"
  fi
}

check_terminal_restored() { # NAME
  local modes
  modes=$(cat "$work/$1.stty" 2>/dev/null)
  if [ -z "$modes" ]; then
    fail "$1: stty -a gave nothing after the program ended"
    return
  fi
  local flag
  for flag in icanon echo; do
    if ! [[ " ${modes//$'\n'/ } " == *" $flag "* ]]; then
      fail "$1: the terminal is left without $flag: $(grep -o -- "-$flag" <<<"$modes" | head -n 1)"
    fi
  done
}

# An SGR sequence that holds the parameter P.
has_sgr() { # P TEXT
  [[ $2 =~ $'\e'\[([0-9]+\;)*$1(\;[0-9]+)*m ]]
}

# --- 1. The run on the demo board.
run_in_terminal run "cd '$wildcat' && FRESHET_DRIVES='C=$board/c' '$freshet'$as_owner"
if [ "$status" != 0 ]; then
  fail "run: freshet ended with status '$status', expected 0"
fi
load_frame "$work/run.txt"
if [ "$top" -lt 0 ]; then
  fail "run: no frame top border (a row starting with ╔) in the pane"
else
  expect_row run 1 "$(border ╔ ╗)"
  expect_row run 2 "$(framed ' FRESHET version 0.51ß for Wildcat! 4.x ')"
  expect_row run 5 "$(border ╠ ╣)"
  expect_row run 12 "$(framed 'Output files are complete.')"
  expect_row run 22 "$(framed 'System memory allows processing up to 12429 files.')"
  expect_row run 23 "$(framed 'Remove memory resident software if more files are needed.')"
  expect_row run 25 "$(border ╚ ╝)"
  for n in 3 4; do
    if ! [[ $(row $n) =~ ^║\ .*[^\ ].*\ ║$ ]] || [ "$(row $n | wc -m)" -ne 79 ]; then
      fail "run: credit line on row $n is [$(row $n)]"
    fi
  done
  for n in 6 7 8 9 10 11 13 14 15 16 17 18 19 20 21 24; do
    expect_row run $n "$(framed '')"
  done
  # Right below the frame: the shell's marker, nothing else in between.
  expect_row run 26 "FRESHET-MARKER:0:"

  # Colours: the frame in light cyan on blue (7 on 0 adapted to 11 on 1),
  # the closing line in yellow (15 adapted to 14).
  frame_esc=$(esc_row "$work/run.esc" 1)
  has_sgr 44 "$frame_esc" || fail "run: the frame's top border has no blue background (SGR 44): $(cat -v <<<"$frame_esc" | head -c 120)"
  has_sgr 96 "$frame_esc" || fail "run: the frame's top border is not light cyan (SGR 96)"
  done_esc=$(esc_row "$work/run.esc" 12)
  has_sgr 93 "$done_esc" || fail "run: the completion line is not yellow (SGR 93): $(cat -v <<<"$done_esc")"
fi
check_raw_stream run "$work/run.raw"
if ! grep -qF $'\e[0;96;44m' "$work/run.raw"; then
  fail "run: freshet sent no light cyan on blue SGR sequence (ESC[0;96;44m)"
fi
check_terminal_restored run

# --- 2. A failure report: its rows, its tones, and a key cutting its wait.
run_in_terminal report "cd '$wildcat' && FRESHET_DRIVES='C=$board/c' '$freshet'$as_owner /CFG=NOSUCH.CFG" \
  "Program will terminate in 5 seconds"
if [ "$status" != 1 ]; then
  fail "report: freshet ended with status '$status', expected 1"
fi
load_frame "$work/report.txt"
if [ "$top" -lt 0 ]; then
  fail "report: no frame top border in the pane"
else
  expect_row report 20 "$(framed 'NOSUCH.CFG -- not found.  See documentation.')"
  expect_row report 21 "$(framed '')"
  expect_row report 22 "$(framed '>>PLEASE WRITE DOWN THE ERROR INFORMATION<<')"
  expect_row report 23 "$(framed ' Program will terminate in 5 seconds - or strike any key ')"
  expect_row report 25 "$(border ╚ ╝)"
fi
if ! grep -qF $'\a' "$work/report.raw"; then
  fail "report: no tone (BEL) reached the terminal"
fi
if [ -n "$key_seconds" ] && [ "$key_seconds" -ge 3 ]; then
  fail "report: a key did not cut the 5-second wait short (${key_seconds}s from the key to the end)"
fi
check_raw_stream report "$work/report.raw"
check_terminal_restored report

# --- 3. freshet-view on the bulletin that the run wrote.
bulletin="$disp/NEWFILES.BBS"
if [ ! -f "$bulletin" ]; then
  fail "view: the run wrote no $bulletin"
else
  # The bulletin ends in @PAUSE@: the viewer waits for a key there.
  run_in_terminal view "'$viewer' '$bulletin'" "Press any key to continue"
  if [ "$status" != 0 ]; then
    fail "view: freshet-view ended with status '$status', expected 0"
  fi
  frame_line=$(grep -m 1 -E '^ *╔═+╗$' "$work/view.txt")
  if [ -z "$frame_line" ]; then
    fail "view: the bulletin's frame (╔═…╗) does not show"
  fi
  if ! grep -qE '^ *║ .+ ║$' "$work/view.txt"; then
    fail "view: the framed board name does not show"
  fi
  if grep -qE '@[0-9A-Fa-f]{2}@|@CLS@|@PAUSE@' "$work/view.txt"; then
    fail "view: a colour or screen code shows as text: $(grep -m 1 -oE '@[0-9A-Fa-f]{2}@|@CLS@|@PAUSE@' "$work/view.txt")"
  fi
  if grep -qF -- '--- clear screen ---' "$work/view.txt"; then
    fail "view: @CLS@ was shown as a separator line instead of clearing the terminal"
  fi
  # @1F@ (white on blue) around the board name's frame.
  view_esc=$(grep -m 1 -E '╔═+╗' "$work/view.esc")
  if ! has_sgr 44 "$view_esc" || ! has_sgr 97 "$view_esc"; then
    fail "view: the frame is not white on blue: $(cat -v <<<"$view_esc" | head -c 120)"
  fi
  if ! grep -qE $'\e\\[[0-9;]*m' "$work/view.raw"; then
    fail "view: freshet-view sent no SGR sequence"
  fi
  check_raw_stream view "$work/view.raw"
  check_terminal_restored view

  # Through a pipe: plain text, no escape sequence at all, whatever TERM says
  # (the pipe is not the terminal), and no wait at @PAUSE@. The viewer's own
  # exit status goes to a file, the pipeline's is cat's.
  run_in_terminal view-pipe "('$viewer' '$bulletin'; echo \$? > '$work/view-pipe.status') | cat"
  [ "$(cat "$work/view-pipe.status" 2>/dev/null)" = 0 ] ||
    fail "view-pipe: freshet-view ended with status '$(cat "$work/view-pipe.status" 2>/dev/null)', expected 0"
  if LC_ALL=C grep -qaF $'\e' "$work/view-pipe.raw"; then
    fail "view-pipe: an escape sequence went into the pipe: $(LC_ALL=C grep -aoE $'\e.{0,8}' "$work/view-pipe.raw" | head -n 1 | cat -v)"
  fi
  grep -qE '^ *╔═+╗$' "$work/view-pipe.txt" || fail "view-pipe: the bulletin's frame does not show"
  grep -qF -- '--- clear screen ---' "$work/view-pipe.txt" ||
    fail "view-pipe: @CLS@ did not show as the separator line"
  check_raw_stream view-pipe "$work/view-pipe.raw"

  # --color=always: the colours go into the pipe too (less -R shows them).
  run_in_terminal view-pipe-always "'$viewer' --color=always '$bulletin' | cat"
  [ "$status" = 0 ] || fail "view-pipe-always: the pipeline ended with status '$status', expected 0"
  view_esc=$(grep -m 1 -E '╔═+╗' "$work/view-pipe-always.esc")
  if ! has_sgr 44 "$view_esc" || ! has_sgr 97 "$view_esc"; then
    fail "view-pipe-always: the frame is not white on blue: $(cat -v <<<"$view_esc" | head -c 120)"
  fi
  check_raw_stream view-pipe-always "$work/view-pipe-always.raw"
fi

# --- 4. Terminals that cannot show the screen: nothing drawn, no escape
# sequence at all; the screen printed as text when the run ends, and a
# report ends at once, without its wait or its tones: the screen is only
# printed once the run has ended, so no one reads it while it waits.
check_printed_screen() { # NAME
  if LC_ALL=C grep -qaF $'\e' "$work/$1.raw"; then
    fail "$1: an escape sequence reached a terminal that cannot show the screen: $(LC_ALL=C grep -aoE $'\e.{0,8}' "$work/$1.raw" | head -n 1 | cat -v)"
  fi
  if ! grep -qF "$(border ╔ ╗)" "$work/$1.raw"; then
    fail "$1: the printed screen (its top border) is not in what the terminal received"
  fi
  check_raw_stream "$1" "$work/$1.raw"
  check_terminal_restored "$1"
}
pane_columns=80 pane_rows=25 term=dumb
run_in_terminal dumb "cd '$wildcat' && FRESHET_DRIVES='C=$board/c' '$freshet'$as_owner"
[ "$status" = 0 ] || fail "dumb: freshet ended with status '$status', expected 0"
check_printed_screen dumb
if ! grep -qF "$(framed 'Output files are complete.')" "$work/dumb.raw"; then
  fail "dumb: the printed screen has no completion line"
fi
report_started=$SECONDS
run_in_terminal dumb-report "cd '$wildcat' && FRESHET_DRIVES='C=$board/c' '$freshet'$as_owner /CFG=NOSUCH.CFG"
[ "$status" = 1 ] || fail "dumb-report: freshet ended with status '$status', expected 1"
if [ $((SECONDS - report_started)) -ge 4 ]; then
  fail "dumb-report: the report waited ($((SECONDS - report_started))s) on a terminal that cannot show it"
fi
if grep -qF $'\a' "$work/dumb-report.raw"; then
  fail "dumb-report: a tone (BEL) reached a terminal that cannot show the screen"
fi
if ! grep -qF "$(framed ' Program will terminate in 5 seconds - or strike any key ')" "$work/dumb-report.raw"; then
  fail "dumb-report: the printed screen has no report"
fi
check_printed_screen dumb-report
# freshet-view on the dumb terminal: plain text, straight to it (where
# @PAUSE@ still waits for a key) and through a pipe.
if [ -f "$bulletin" ]; then
  run_in_terminal view-dumb "'$viewer' '$bulletin'" "Press any key to continue"
  [ "$status" = 0 ] || fail "view-dumb: freshet-view ended with status '$status', expected 0"
  run_in_terminal view-dumb-pipe "'$viewer' '$bulletin' | cat"
  [ "$status" = 0 ] || fail "view-dumb-pipe: the pipeline ended with status '$status', expected 0"
  for name in view-dumb view-dumb-pipe; do
    if LC_ALL=C grep -qaF $'\e' "$work/$name.raw"; then
      fail "$name: an escape sequence reached a dumb terminal: $(LC_ALL=C grep -aoE $'\e.{0,8}' "$work/$name.raw" | head -n 1 | cat -v)"
    fi
    grep -qE '^ *╔═+╗$' "$work/$name.txt" || fail "$name: the bulletin's frame does not show"
    check_raw_stream "$name" "$work/$name.raw"
    check_terminal_restored "$name"
  done
fi
pane_columns=60 pane_rows=20 term=xterm-256color
run_in_terminal small "cd '$wildcat' && FRESHET_DRIVES='C=$board/c' '$freshet'$as_owner"
[ "$status" = 0 ] || fail "small: freshet ended with status '$status', expected 0"
check_printed_screen small

if [ $failures -ne 0 ]; then
  for name in run report view view-pipe view-pipe-always dumb dumb-report view-dumb \
    view-dumb-pipe small; do
    if [ -f "$work/$name.txt" ]; then
      echo "--- what the terminal showed at the end of \"$name\" (history included) ---"
      tail -n 40 "$work/$name.txt"
    fi
  done
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS: freshet and freshet-view on an 80x25 xterm-256color terminal and through a pipe, both on a dumb terminal, freshet on a 60x20 terminal"
exit 0

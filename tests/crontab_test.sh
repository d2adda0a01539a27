#!/usr/bin/env bash
# Runs the shipped crontab line as cron runs it for the board's own account
# (its % escapes undone, a shell with cron's environment, the account's
# rights only) on a demo board: a clean run mails nothing and adds one dated
# summary line to the log; a failed run mails its failure, dated. Run as
# root, it also puts the line in root's crontab, as it were: that clean run
# takes the board's account and mails nothing either.
#
# Usage: crontab_test.sh CRONTAB INSTALLED_FRESHET FRESHET MAKE_BOARD
# Exit status: 0 passed, 1 failed.
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 CRONTAB INSTALLED_FRESHET FRESHET MAKE_BOARD" >&2
  exit 1
fi
crontab=$1
installed=$2
freshet=$3
make_board=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/freshet-cron.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The command of the one line that is not a remark: what follows the five
# time fields, with "\%" made "%" as cron makes it (a bare % would end it).
line=$(grep -v '^#' "$crontab" | grep -v '^[[:space:]]*$')
if [ "$(printf '%s\n' "$line" | wc -l)" -ne 1 ]; then
  echo "FAIL: $crontab does not hold one crontab line"
  exit 1
fi
command=$(printf '%s\n' "$line" | sed -E 's/^([^[:space:]]+[[:space:]]+){5}//')
if printf '%s' "$command" | sed 's/\\%//g' | grep -q '%'; then
  fail "the crontab line has a % that is not written \\%"
fi
command=${command//\\%/%}

# A demo board, its account's home, and the program where the account may
# start it. The line's example folders become the board's.
"$make_board" demo "$work/board" >/dev/null || exit 1
mkdir "$work/home"
cp "$freshet" "$work/freshet"
command=${command//\/srv\/bbs\/c\/wildcat/$work/board/c/WILDCAT}
command=${command//\/srv\/bbs\/c/$work/board/c}
command=${command//$installed/$work/freshet}

# As the board's account: when this test runs as root, an account that the
# test makes (and removes at the end), which owns the board and nothing
# else. Root's own crontab then holds the same line: its run takes that
# account itself, and mails nothing either.
as_account=()
account=
if [ "$(id -u)" -eq 0 ]; then
  account=fshcron$$
  for try in $(seq 50); do
    useradd --no-create-home --user-group --shell /usr/sbin/nologin "$account" 2>/dev/null && break
    sleep 0.1
  done
  if ! id "$account" >/dev/null 2>&1; then
    echo "FAIL: cannot make the account $account"
    exit 1
  fi
  trap 'rm -rf "$work"; for try in $(seq 50); do userdel "$account" 2>/dev/null && break; sleep 0.1; done' EXIT
  chown -R "$account:" "$work/board" "$work/home"
  as_account=(setpriv --reuid="$account" --regid="$account" --init-groups --)
fi
run_cron_job() {
  (cd "$work/home" && env -i HOME="$work/home" LOGNAME=board SHELL=/bin/sh \
    PATH=/usr/bin:/bin "${as_account[@]}" /bin/sh -c "$command")
}
# The same line in root's crontab (a home of root's own).
run_roots_cron_job() {
  mkdir -p "$work/root-home"
  (cd "$work/root-home" && env -i HOME="$work/root-home" LOGNAME=root SHELL=/bin/sh \
    PATH=/usr/bin:/bin /bin/sh -c "$command")
}
dated='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} freshet: '

mail=$(run_cron_job 2>&1)
if [ -n "$mail" ]; then
  fail "a clean run mails:"
  printf '  %s\n' "$mail"
fi
log="$work/home/freshet.log"
if [ ! -f "$log" ]; then
  fail "no log at \$HOME/freshet.log"
elif [ "$(wc -l <"$log")" -ne 1 ] || ! grep -qE "${dated}read [0-9]+ records" "$log"; then
  fail "the log of a clean run is not one dated summary line:"
  sed 's/^/  /' "$log"
fi
[ -s "$work/board/c/BBS/DISP/NEWFILES.TXT" ] || fail "no bulletin written"

if [ -n "$account" ]; then
  rm "$work/board/c/BBS/DISP/NEWFILES.TXT"
  mail=$(run_roots_cron_job 2>&1)
  if [ -n "$mail" ]; then
    fail "a clean run from root's crontab mails:"
    printf '  %s\n' "$mail"
  fi
  root_log="$work/root-home/freshet.log"
  if [ ! -f "$root_log" ] || [ "$(wc -l <"$root_log")" -ne 2 ] ||
    ! grep -qE "${dated}running as $account \(" "$root_log" ||
    ! grep -qE "${dated}read [0-9]+ records" "$root_log"; then
    fail "the log of root's clean run is not the account it took and the summary:"
    [ -f "$root_log" ] && sed 's/^/  /' "$root_log"
  fi
  if [ "$(stat -c %U "$work/board/c/BBS/DISP/NEWFILES.TXT" 2>/dev/null)" != "$account" ]; then
    fail "root's run did not write the bulletin as $account"
  fi
fi

# A run that fails: its line is mailed and logged, dated; the summary is
# logged only.
rm "$work/board/c/WILDCAT/MAKEWILD.DAT"
mail=$(run_cron_job 2>&1)
if ! printf '%s\n' "$mail" | grep -qE "${dated}cannot find MAKEWILD.DAT"; then
  fail "a failed run does not mail its failure:"
  printf '  %s\n' "$mail"
fi
if printf '%s\n' "$mail" | grep -q 'freshet: read '; then
  fail "the summary line is mailed"
fi
if [ -f "$log" ] && ! grep -qE "${dated}cannot find MAKEWILD.DAT" "$log"; then
  fail "the failure is not in the log"
fi

if [ $failures -ne 0 ]; then
  exit 1
fi
if [ -n "$account" ]; then
  echo "PASS: the crontab line, as the board's account and as root"
else
  echo "PASS: the crontab line, as the board's account"
fi

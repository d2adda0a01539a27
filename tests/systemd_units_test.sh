#!/usr/bin/env bash
# Checks the systemd units made for the installation (freshet@.service,
# freshet@.timer, freshet-uploads@.path) as systemd itself reads them
# (systemd-analyze verify), for one board, with the program they start put
# where the units expect it; and that the units, the settings file and the
# crontab line fit together.
#
# Usage: systemd_units_test.sh UNITS_DIR INSTALLED_FRESHET FRESHET
#   UNITS_DIR          the units, board.conf.example and freshet.crontab as made by the build
#   INSTALLED_FRESHET  the program's path in them (the installation's)
#   FRESHET            the program built here
# Exit status: 0 passed, 1 failed, 77 skipped (systemd-analyze is missing).
set -u
if [ $# -ne 3 ]; then
  echo "usage: $0 UNITS_DIR INSTALLED_FRESHET FRESHET" >&2
  exit 1
fi
units_dir=$1
installed=$2
freshet=$3
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "SKIP: systemd-analyze is not installed (Debian: systemd); the units are not checked"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/freshet-units.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

units=(freshet@.service freshet@.timer freshet-uploads@.path)
service="$units_dir/freshet@.service"
grep -qF "$installed" "$service" || fail "freshet@.service does not start $installed"
for unit in "${units[@]}"; do
  sed "s|$installed|$freshet|" "$units_dir/$unit" >"$work/$unit"
done

# One board, as a sysop sets it up: the path unit gets its file in a
# drop-in.
mkdir "$work/freshet-uploads@board.path.d"
printf '[Path]\nPathChanged=/srv/bbs/c/wildcat/ALLFILES.DAT\n' \
  >"$work/freshet-uploads@board.path.d/board.conf"
# verify ends with status 0 after a warning (an unknown key, an unknown
# system call group), so it must say nothing at all.
said=$(cd "$work" && systemd-analyze verify --man=no \
  freshet@board.service freshet@board.timer freshet-uploads@board.path 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$said" ]; then
  fail "systemd-analyze verify (status $status):"
  printf '  %s\n' "$said"
fi
# Without the drop-in the path unit refuses to start, as its comments say.
if (cd "$work" && systemd-analyze verify --man=no freshet-uploads@other.path) >/dev/null 2>&1; then
  fail "the path unit is accepted without a PathChanged= line"
fi

# The timer starts the service of its own name; the path unit names it.
if grep -q '^Unit=' "$units_dir/freshet@.timer"; then
  fail "freshet@.timer names another unit than freshet@%i.service"
fi
if ! grep -qx 'Unit=freshet@%i.service' "$units_dir/freshet-uploads@.path"; then
  fail "freshet-uploads@.path does not start freshet@%i.service"
fi

# The service runs as the board's account, reads the board's settings file
# and waits for the file the path unit watches.
grep -qx 'User=%i' "$service" || fail "freshet@.service does not run as the account %i"
grep -q '^EnvironmentFile=.*/%i\.conf$' "$service" || fail "freshet@.service reads no %i.conf"
grep -q '^ExecStartPre=.*TRIGGER_PATH' "$service" ||
  fail "freshet@.service does not wait for the file that started it"

# Every setting the service's commands use is explained in the settings file.
for name in $(grep '^Exec' "$service" | grep -o '\${\{0,1\}FRESHET_[A-Z_]*' | tr -d '${' | sort -u); do
  grep -q "^#\{0,1\}$name=" "$units_dir/board.conf.example" ||
    fail "board.conf.example does not set $name, which freshet@.service uses"
done

# Both ways of running it unattended leave the screen out and give the
# summary line.
grep -q '^ExecStart=.* --quiet --verbose' "$service" || fail "freshet@.service lacks --quiet --verbose"
grep -v '^#' "$units_dir/freshet.crontab" | grep -q "$installed --quiet --verbose" ||
  fail "freshet.crontab does not run $installed --quiet --verbose"

# Every example of FRESHET_OPTIONS is taken as it is written, once its
# folders are made ones of this test: a check in an empty folder cannot find
# the board (exit status 1), but never refuses the options (2).
mkdir -p "$work/empty" "$work/www"
while IFS= read -r line; do
  options=${line#\#FRESHET_OPTIONS=}
  options=${options//\/srv\/www\/bbs\//$work/www/}
  # shellcheck disable=SC2086 # split at blanks, as the service splits it
  (cd "$work/empty" && FRESHET_DRIVES="C=$work/empty" "$freshet" --check $options \
    </dev/null >"$work/options.out" 2>&1)
  status=$?
  if [ "$status" = 2 ]; then
    fail "board.conf.example: freshet refuses the options of '$line': $(head -n 1 "$work/options.out")"
  fi
done < <(grep '^#FRESHET_OPTIONS=' "$units_dir/board.conf.example")
grep -q '^#FRESHET_OPTIONS=' "$units_dir/board.conf.example" ||
  fail "board.conf.example shows no FRESHET_OPTIONS"

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "PASS: ${units[*]}, board.conf.example, freshet.crontab"

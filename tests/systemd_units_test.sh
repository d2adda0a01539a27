#!/usr/bin/env bash
# Checks the systemd units in doc/ as systemd itself reads them
# (systemd-analyze verify), with the program they start put where the units
# expect it, and that the path unit and the service watch the same file.
#
# Usage: systemd_units_test.sh SOURCE_DIR FRESHET
# Exit status: 0 passed, 1 failed, 77 skipped (systemd-analyze is missing).
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 SOURCE_DIR FRESHET" >&2
  exit 1
fi
source_dir=$1
freshet=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "SKIP: systemd-analyze is not installed (Debian: systemd); the units are not checked"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/freshet-units.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
units=(freshet-nightly.service freshet-nightly.timer freshet-uploads.path)
for unit in "${units[@]}"; do
  sed "s|/usr/local/bin/freshet|$freshet|" "$source_dir/doc/$unit" >"$work/$unit"
done
failures=0
if ! (cd "$work" && systemd-analyze verify --man=no "${units[@]}"); then
  echo "FAIL: systemd-analyze verify"
  failures=$((failures + 1))
fi
watched=$(sed -n 's/^PathChanged=//p' "$source_dir/doc/freshet-uploads.path")
if ! grep -q "^ExecStartPre=.*find $watched " "$source_dir/doc/freshet-nightly.service"; then
  echo "FAIL: the service does not wait for the file the path unit watches ($watched)"
  failures=$((failures + 1))
fi
if ! grep -qx 'Unit=freshet-nightly.service' "$source_dir/doc/freshet-uploads.path"; then
  echo "FAIL: the path unit does not start freshet-nightly.service"
  failures=$((failures + 1))
fi
if [ $failures -ne 0 ]; then
  exit 1
fi
echo "PASS: ${units[*]}"

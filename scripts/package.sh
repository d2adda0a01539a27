#!/usr/bin/env bash
# Builds the Debian package of this tree and checks it as a distribution
# would: lintian, the hardening of its programs, then (as root, on a machine
# where freshet is not installed) installs it with apt-get, runs the
# installed freshet on a demo board, and removes and purges it again.
#
# Usage: scripts/package.sh [--out DIR] [REFERENCE_FRESHET]
#   --out DIR           keep the package files there (they are removed
#                       otherwise); a relative DIR is taken from where you run
#                       the script
#   REFERENCE_FRESHET   a freshet built here, whose bulletins the installed one
#                       must match byte for byte (default: the package build's)
#
# The build happens in a copy of the tree in a temporary folder, so the tree
# stays as it is. Needs debhelper, dpkg-dev, fakeroot, lintian, devscripts
# (hardening-check), build-essential and the package's build dependencies;
# faketime for the demo board's fixed date; man-db for the manual pages.
set -euo pipefail
# The paths given are taken from where the script is run, before it moves to
# the tree: "--out ../freshet-package" is beside the folder you stand in.
out=""
reference=""
usage() {
  echo "usage: $0 [--out DIR] [REFERENCE_FRESHET]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --out)
      [ $# -ge 2 ] && [ -n "$2" ] || usage
      out=$(realpath -m "$2")
      shift 2
      ;;
    --out=*)
      [ -n "${1#--out=}" ] || usage
      out=$(realpath -m "${1#--out=}")
      shift
      ;;
    -*) usage ;;
    *)
      [ -z "$reference" ] || usage
      reference=$(realpath "$1")
      shift
      ;;
  esac
done
cd "$(dirname "$0")/.."
source_tree=$PWD

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 8 ] && jobs=8
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
work=$(mktemp -d "${TMPDIR:-/tmp}/freshet-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
step() { printf '\n== %s\n' "$*"; }
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

step "source: freshet $version"
tree="$work/freshet-$upstream"
mkdir "$tree"
if git -C "$source_tree" rev-parse --git-dir >/dev/null 2>&1; then
  # The files git tracks, as they are in the working tree.
  git -C "$source_tree" ls-files -z | (cd "$source_tree" && tar --null -T - -cf -) | tar -xf - -C "$tree"
else
  tar -cf - --exclude='./build*' --exclude=./demo-board --exclude='./obj-*' . | tar -xf - -C "$tree"
fi
tar -czf "$work/freshet_$upstream.orig.tar.gz" -C "$work" --exclude="freshet-$upstream/debian" \
  "freshet-$upstream"

step "dpkg-buildpackage -us -uc"
(cd "$tree" && dpkg-checkbuilddeps)
if ! (cd "$tree" && dpkg-buildpackage -us -uc -j"$jobs") >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "FAIL: the package does not build (the whole log: $work/build.log is removed; run again with --out)"
  [ -n "$out" ] && mkdir -p "$out" && cp "$work/build.log" "$out/"
  exit 1
fi
grep -E '^[0-9]+% tests passed|tests failed out of' "$work/build.log" || true
changes="$work/freshet_${version}_$arch.changes"
deb="$work/freshet_${version}_$arch.deb"
dpkg-deb -c "$deb"

step "lintian"
# Every tag down to pedantic: what is left has an override with its reason.
as_root=()
[ "$(id -u)" -eq 0 ] && as_root=(--allow-root)
if ! lintian "${as_root[@]}" --display-info --pedantic --fail-on error,warning,info,pedantic \
  "$changes"; then
  fail "lintian has tags to show (above)"
fi

step "hardening-check"
# The distribution's flags reached every compile (CPPFLAGS with them), and
# no compile gave a warning.
compiles=$(grep -E '/c\+\+ .* -c [^ ]+\.cc$' "$work/build.log" || true)
[ -n "$compiles" ] || fail "no compile line in the build log"
if printf '%s\n' "$compiles" | grep -qv -- '-D_FORTIFY_SOURCE=2'; then
  fail "a compile without -D_FORTIFY_SOURCE=2"
fi
if grep -qE '^[^ ]+:[0-9]+:[0-9]+: warning: ' "$work/build.log"; then
  grep -E '^[^ ]+:[0-9]+:[0-9]+: warning: ' "$work/build.log"
  fail "the compiler warned"
fi
dpkg-deb -x "$deb" "$work/unpacked"
# Control flow protection needs C library start files built for it, which
# Debian 12 lacks. freshet-view is compiled fortified as well (above), but
# none of its library calls has a size the compiler can check, so it has
# no fortified call to show.
hardening-check --nocfprotection "$work/unpacked/usr/bin/freshet" || fail "hardening-check freshet"
hardening-check --nocfprotection --nofortify "$work/unpacked/usr/bin/freshet-view" ||
  fail "hardening-check freshet-view"

if [ -n "$out" ]; then
  mkdir -p "$out"
  cp "$work"/freshet_* "$work"/freshet-dbgsym_* "$work/build.log" "$out/"
  echo "package files: $out"
fi

step "install, run, remove"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: not root: the package is not installed"
elif dpkg-query -W -f='${Status}' freshet 2>/dev/null | grep -q 'installed\|config-files' ||
  [ -e /etc/freshet ]; then
  echo "SKIP: freshet is installed on this machine (or /etc/freshet exists): it is left alone"
else
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    exit 1
  }
  files=$(dpkg -L freshet)
  conffiles=$(dpkg-query -W -f='${Conffiles}\n' freshet | awk 'NF { print $1 }')

  [ "$(freshet --version)" = "freshet $upstream" ] || fail "freshet --version says $(freshet --version)"
  for page in freshet freshet-view; do
    if grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
      echo "SKIP: dpkg on this machine leaves manual pages out (path-exclude): man $page"
    elif command -v man >/dev/null 2>&1; then
      man -P cat "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page shows no page"
    else
      [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
    fi
  done
  for unit in freshet@.service freshet@.timer freshet-uploads@.path; do
    [ -f "/lib/systemd/system/$unit" ] || [ -f "/usr/lib/systemd/system/$unit" ] ||
      fail "no unit $unit"
  done
  grep -q "^ExecStart=.* /usr/bin/freshet " /lib/systemd/system/freshet@.service ||
    fail "freshet@.service does not start /usr/bin/freshet"
  echo "$conffiles" | grep -qx /etc/freshet/board.conf.example ||
    fail "/etc/freshet/board.conf.example is not a conffile"
  for doc in README.md.gz examples/FRESHET.CFG examples/board.conf.example examples/freshet.crontab; do
    [ -f "/usr/share/doc/freshet/$doc" ] || fail "no /usr/share/doc/freshet/$doc"
  done
  enabled=$(find /etc/systemd/system -name 'freshet*' 2>/dev/null)
  [ -z "$enabled" ] || fail "the package enabled units: $enabled"

  # The installed program: the worked example, byte for byte, and a demo
  # board against a freshet built here, at the same fixed date.
  make_board=$(ls "$tree"/obj-*/freshet-make-board)
  "$tree/tests/worked_example_test.sh" /usr/bin/freshet "$make_board" ||
    fail "the installed freshet does not pass the worked example"
  [ -n "$reference" ] || reference=$(ls "$tree"/obj-*/freshet)
  faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
  if [ ! -r "$faketime" ]; then
    echo "SKIP: libfaketime is not installed (Debian: faketime): the demo board is not compared"
  else
    # This script's own boards are root's: a run by root is told so.
    as_owner=()
    [ "$(id -u)" -eq 0 ] && as_owner=(--user root)
    for which in installed reference; do
      program=/usr/bin/freshet
      [ $which = reference ] && program=$reference
      "$make_board" demo "$work/$which" --today 2026-12-20 >/dev/null
      (cd "$work/$which/c/WILDCAT" && env -i FRESHET_DRIVES="C=$work/$which/c" \
        LD_PRELOAD="$faketime" FAKETIME="@2026-12-20 12:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 "$program" "${as_owner[@]}" >"$work/$which.screen") ||
        fail "$program ended with status $? on the demo board"
    done
    if ! diff -r "$work/installed/c/BBS/DISP" "$work/reference/c/BBS/DISP" >/dev/null ||
      ! cmp -s "$work/installed.screen" "$work/reference.screen"; then
      fail "the installed freshet writes other bulletins or another screen than $reference"
    else
      echo "the installed freshet writes the same bulletins as $reference: $(ls "$work/installed/c/BBS/DISP" | tr '\n' ' ')"
    fi
  fi

  # A board's settings file, as the sysop adds it: purge leaves it.
  echo "FRESHET_DRIVES=C=/srv/bbs/c" >/etc/freshet/sysop.conf
  apt-get remove -y -qq freshet >>"$work/install.log" 2>&1 || fail "apt-get remove"
  while IFS= read -r path; do
    [ -d "$path" ] && continue
    if echo "$conffiles" | grep -qxF "$path"; then
      [ -e "$path" ] || fail "remove took the conffile $path"
    elif [ -e "$path" ] || [ -L "$path" ]; then
      fail "remove left $path"
    fi
  done <<<"$files"
  apt-get purge -y -qq freshet >>"$work/install.log" 2>&1 || fail "apt-get purge"
  [ -e /etc/freshet/board.conf.example ] && fail "purge left /etc/freshet/board.conf.example"
  [ -e /etc/freshet/sysop.conf ] || fail "purge removed the sysop's /etc/freshet/sysop.conf"
  rm -f /etc/freshet/sysop.conf
  rmdir /etc/freshet 2>/dev/null || true
  while IFS= read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then fail "purge left $path"; fi
  done <<<"$files"
  dpkg-query -W freshet >/dev/null 2>&1 && fail "dpkg still knows freshet after the purge"
  echo "installed, ran, removed and purged"
fi

if [ $failures -ne 0 ]; then
  echo
  echo "$failures check(s) failed"
  exit 1
fi
echo
echo "PASS: the package freshet $version"
if [ -n "$out" ]; then
  echo "Install it with: apt-get install $out/$(basename "$deb")"
fi

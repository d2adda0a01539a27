#!/usr/bin/env bash
# Builds FRESHET (a Release build of the three programs, in build-demo/),
# generates a demo board with today's date and runs FRESHET on it, as a sysop
# would from the board's nightly event.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
build=build-demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFRESHET_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target freshet freshet-make-board freshet-view >/dev/null

board="$PWD/demo-board"
rm -rf "$board"
"$build/freshet-make-board" demo "$board"

# The demo board is the account's that made it; a run by root on a board of
# root's own is told so (--user root), as root's crontab line would be.
as_owner=()
[ "$(id -u)" -eq 0 ] && as_owner=(--user root)
echo
echo "Running: cd $board/c/WILDCAT && FRESHET_DRIVES=C=$board/c freshet ${as_owner[*]}"
echo
status=0
(cd "$board/c/WILDCAT" && FRESHET_DRIVES="C=$board/c" "$OLDPWD/$build/freshet" "${as_owner[@]}") ||
  status=$?
echo
echo "freshet ended with status $status."
echo "The bulletins are in $board/c/BBS/DISP (C:\\BBS\\DISP):"
ls -l "$board/c/BBS/DISP"
echo
echo "The start of NEWFILES.TXT:"
head -n 16 "$board/c/BBS/DISP/NEWFILES.TXT" | iconv -f CP437 -t UTF-8 | tr -d '\r'
echo
echo "To see the coloured bulletin as a caller would: $build/freshet-view $board/c/BBS/DISP/NEWFILES.BBS"
exit $status

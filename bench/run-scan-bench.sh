#!/usr/bin/env bash
# The scan benchmark: how long a whole freshet run takes on a large board,
# against reading its ALLFILES.DAT with cat, and how much memory it needs.
#
#   bench/run-scan-bench.sh [--rounds N]      the speed and memory benchmark
#   bench/run-scan-bench.sh --store-limit     how many uploads fit the store
#
# Both build a Release build in build-bench/ (or FRESHET_BENCH_BUILD_DIR) and
# generate their board there with freshet-make-board, dated today (the system
# date, which freshet itself uses to pick the new uploads).
#
# Speed: a board of 1,000,000 records of 256 bytes (256 MB), 3,000 of them new,
# and a FRESHET.CFG with three bulletins (.BBS, .RIP, .TXT) and DAYSOLD=14.
# After one warm-up run of each (so the file is in the page cache), N rounds
# (default 7) each time the whole freshet run (in the board's C:\WILDCAT,
# standard output to /dev/null) and `cat ALLFILES.DAT > /dev/null`; prints
# both medians, their ratio, freshet's peak resident memory and the number of
# cores. The goals: within 1.5 times cat, under 8 MB.
#
# Store limit: a board of 13,049 new uploads with realistic descriptions, run
# with the default heap and with the largest one (FRESHET_HEAP=626664, a
# capacity of 13,049 entries); prints how each run ended and how many uploads
# its .TXT bulletin lists.
#
# Exit status: 0 when every freshet run ended with status 0, else 1; 2 on bad
# arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

mode=speed
rounds=7
while [ $# -gt 0 ]; do
  case $1 in
    --store-limit) mode=store-limit ;;
    --rounds)
      rounds=${2:-}
      shift || true
      if ! [[ $rounds =~ ^[0-9]+$ ]] || [ "$rounds" -lt 1 ]; then
        echo "run-scan-bench.sh: --rounds needs a whole number, at least 1" >&2
        exit 2
      fi
      ;;
    *)
      echo "usage: bench/run-scan-bench.sh [--rounds N] | --store-limit" >&2
      exit 2
      ;;
  esac
  shift
done

build=${FRESHET_BENCH_BUILD_DIR:-$source_dir/build-bench}
jobs=$(nproc 2>/dev/null || echo 2)
# Only the programs are built: the Google Benchmark binary is not needed
# here, so a machine without Google Benchmark can run this too.
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFRESHET_TESTS=OFF \
  >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log"
  exit 1
}
rm -f "$build.configure.log"
cmake --build "$build" -j"$jobs" --target freshet freshet-make-board >"$build/build.log" 2>&1 || {
  cat "$build/build.log"
  exit 1
}
freshet=$build/freshet
make_board=$build/freshet-make-board

# Peak resident memory: /usr/bin/time when there is one, else a small wrapper
# that reports what wait4 gives.
if [ -x /usr/bin/time ]; then
  peak_rss() { /usr/bin/time -f %M -o "$1" "${@:2}"; }
else
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  "${compiler:-c++}" -O2 -Wall -Wextra -o "$build/peak-rss" "$source_dir/bench/peak_rss_main.cc"
  peak_rss() { "$build/peak-rss" "$@"; }
fi

# Wall-clock time in microseconds into the variable named: from bash's own
# clock when it has one (no process started), else from date.
stamp() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t=${EPOCHREALTIME/[.,]/}
    printf -v "$1" '%s' "$((10#$t))"
  else
    printf -v "$1" '%s' "$(($(date +%s%N) / 1000))"
  fi
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

today=$(date +%F)

# A board under $build/$1 with the given freshet-make-board options and
# three bulletins, DAYSOLD=14.
make_bench_board() {
  local board=$build/$1
  shift
  rm -rf "$board"
  "$make_board" bench "$board" --today "$today" "$@" >/dev/null
  printf '%s\r\n' 'OUTFILE=C:\BBS\DISP\NEWFILES.BBS /CLS /PAUSE' 'OUTFILE=C:\BBS\DISP\NEWFILES.RIP' \
    'OUTFILE=C:\BBS\DISP\NEWFILES.TXT' 'DAYSOLD=14' >"$board/c/WILDCAT/FRESHET.CFG"
  echo "$board"
}

# Runs freshet on a board: run_freshet BOARD [VAR=VALUE...]; the screen goes
# to $build/screen.txt, the status is returned.
run_freshet() {
  local board=$1
  shift
  (cd "$board/c/WILDCAT" && env FRESHET_DRIVES="C=$board/c" "$@" "$freshet" >"$build/screen.txt")
}

# A row of the final screen, without its frame and outer blanks.
screen_row() { sed -n "${1}p" "$build/screen.txt" | sed 's/\xe2\x95\x91//g; s/^ *//; s/ *$//'; }

listed() { grep -c 'Size:' "$1/c/BBS/DISP/NEWFILES.TXT" || true; }

echo "cores: $(nproc 2>/dev/null || echo unknown)"
echo "date: $today"

if [ "$mode" = store-limit ]; then
  uploads=13049
  board=$(make_bench_board store-board --records "$uploads" --new "$uploads" \
    --description-length realistic)
  echo "board: $uploads records, all of them new uploads, realistic descriptions"
  failures=0
  for heap in default 626664; do
    settings=()
    [ "$heap" = default ] || settings=(FRESHET_HEAP="$heap")
    status=0
    run_freshet "$board" "${settings[@]}" || status=$?
    capacity=$(screen_row 22)
    ended=$(screen_row 12)
    count=$(listed "$board")
    if [ "$status" -ne 0 ]; then
      failures=$((failures + 1))
      echo "heap $heap: FAILED with status $status; the screen:"
      sed 's/^/  /' "$build/screen.txt"
      continue
    fi
    limit=$(grep -o '[0-9][0-9]*' <<<"$capacity" | head -n 1)
    if [ "$count" -ge "$uploads" ]; then
      outcome="completed: the bulletins list all $count uploads"
    elif [ "$count" = "$limit" ]; then
      outcome="the capacity stopped the scan: the bulletins list $count of $uploads uploads"
    else
      outcome="the store filled (code 10 ended the scan): the bulletins list $count of $uploads uploads"
    fi
    echo "heap $heap: status $status, \"$ended\" \"$capacity\""
    echo "  $outcome"
  done
  [ "$failures" -eq 0 ]
  exit
fi

records=1000000
new=3000
board=$(make_bench_board scan-board --records "$records" --new "$new" --record-length 256)
data=$board/c/WILDCAT/ALLFILES.DAT
echo "board: $records records of 256 bytes ($(($(stat -c %s "$data") / 1000000)) MB), $new new"

# Warm-up: the file into the page cache, the binaries loaded once.
run_freshet "$board" || {
  echo "freshet failed; the screen:"
  cat "$build/screen.txt"
  exit 1
}
cat "$data" >/dev/null

# Both timed the same way: started from this shell in the board's
# C:\WILDCAT, standard output to /dev/null.
freshet_us=()
cat_us=()
cd "$board/c/WILDCAT"
export FRESHET_DRIVES="C=$board/c"
for ((round = 1; round <= rounds; round++)); do
  stamp start
  "$freshet" >/dev/null
  stamp middle
  cat ALLFILES.DAT >/dev/null
  stamp end
  freshet_us+=($((middle - start)))
  cat_us+=($((end - middle)))
done
cd "$source_dir"
unset FRESHET_DRIVES
freshet_median=$(median "${freshet_us[@]}")
cat_median=$(median "${cat_us[@]}")
ratio=$(awk -v f="$freshet_median" -v c="$cat_median" 'BEGIN { printf "%.2f", f / c }')

rss_file=$build/peak-rss.txt
(cd "$board/c/WILDCAT" && FRESHET_DRIVES="C=$board/c" peak_rss "$rss_file" "$freshet" >/dev/null)
rss_kb=$(tail -n 1 "$rss_file")
count=$(listed "$board")

verdict() { if [ "$1" = 1 ]; then echo "met"; else echo "MISSED"; fi; }
within_time=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? 1 : 0 }')
within_memory=$((rss_kb < 8 * 1024 ? 1 : 0))

echo "rounds: $rounds (after one warm-up run of each)"
echo "freshet, whole run: median $(ms "$freshet_median") ms  (rounds: $(for t in "${freshet_us[@]}"; do printf '%s ' "$(ms "$t")"; done)ms)"
echo "cat ALLFILES.DAT:   median $(ms "$cat_median") ms  (rounds: $(for t in "${cat_us[@]}"; do printf '%s ' "$(ms "$t")"; done)ms)"
echo "ratio freshet / cat: $ratio  (goal 1.5 or less: $(verdict "$within_time"))"
echo "freshet peak resident memory: $rss_kb KB  (goal under 8 MB: $(verdict "$within_memory"))"
echo "uploads listed in NEWFILES.TXT: $count of $new new"

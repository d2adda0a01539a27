#!/usr/bin/env bash
# The whole-run benchmark. Every measurement is one call of time_runs
# (bench/time_runs_main.cc): a warm-up round, then N interleaved rounds of
# whole runs started with fork and exec from the board's C:\WILDCAT, timed
# with CLOCK_MONOTONIC, peak memory from wait4, ALLFILES.DAT first cached as
# it is when read from the disk. It times:
#
#   1. freshet of the static build, of the dynamic build, `cat ALLFILES.DAT`
#      on the main board (1,000,000 records of 256 bytes, 3,000 new, three
#      bulletins) with the bulletins on a tmpfs (drive D:), so that no wait
#      for the disk counts; at least 31 rounds; goals: at most 0.9 x cat,
#      under 6 MB;
#   2. the same with the bulletins on the disk, on 10,000, 100,000, 1,000,000
#      and (when the disk has room) 4,000,000 records, 0.3 % new: the scaling
#      table (goal: under 6 MB);
#   3. the main board's run with its bulletins on the disk against the same
#      run with them on the tmpfs, where syncing costs nothing;
#   4. the run with --html and --atom against the run without (goals 1.2 x,
#      under 8 MB), when freshet has those options;
#   5. the sort: 12,000 new uploads all of one name against the same board
#      with varied names (goal 2.0 x), when freshet-make-board has --new-name;
#   --store-limit: how many of 13,049 new uploads the store holds.
#
# The builds take CMAKE_BUILD_PARALLEL_LEVEL jobs (every processor when it
# is not set).
# Builds and boards go under build-bench/ (or $FRESHET_BENCH_BUILD_DIR).
# Exit status: 0 when every run ended with status 0 and wrote what it should
# (whatever the verdicts), 1 when one did not (or a build or board failed),
# 2 on bad arguments.
set -euo pipefail
usage="usage: bench/run-scan-bench.sh [--quick] [--rounds N] | --store-limit
  --quick        the 10,000 and 100,000 record boards only (main board: 100,000)
  --rounds N     timed rounds per measurement, at least 9 (default 11)
  --store-limit  how many of 13,049 new uploads the store holds"
mode=speed rounds=11 quick=0
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --rounds) rounds=${2:-}; shift || true
      if ! [[ $rounds =~ ^[0-9]{1,6}$ ]] || ((10#$rounds < 9)); then
        echo "run-scan-bench.sh: --rounds needs a whole number, at least 9" >&2; exit 2
      fi
      rounds=$((10#$rounds)) ;;
    --store-limit) mode=store-limit ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) printf 'run-scan-bench.sh: unknown argument: %s\n%s\n' "$1" "$usage" >&2; exit 2 ;;
  esac
  shift
done
[ "$mode" = speed ] || [ "$quick$rounds" = 011 ] ||
  { echo "run-scan-bench.sh: --store-limit takes no other option" >&2; exit 2; }
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${FRESHET_BENCH_BUILD_DIR:-$source/build-bench}")
boards=$build/boards today=$(date +%F) cat=$(command -v cat) failed=0 shm=
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
unset FRESHET_DRIVES FRESHET_PATH FRESHET_HEAP # the runs are those of a board with the defaults
trap 'rm -rf "$boards"/*.partial "$shm"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# tree NAME ON|OFF: a Release build; the static option under its old and new names.
tree() {
  mkdir -p "$build/$1"
  { cmake -S "$source" -B "$build/$1" -DCMAKE_BUILD_TYPE=Release -DFRESHET_TESTS=OFF \
    -DFRESHET_BENCH=ON -DFRESHET_STATIC="$2" -DFRESHET_STATIC_RUNTIME="$2" &&
    cmake --build "$build/$1" -j"$jobs" --target freshet freshet-make-board time_runs; } \
    >"$build/$1.log" 2>&1 || { echo "the $1 build failed:" >&2; cat "$build/$1.log" >&2; exit 1; }
  if ! command -v readelf >/dev/null; then echo "linked as configured"
  elif grep -q 'program interpreter' <<<"$(readelf -lW "$build/$1/freshet")"; then
    echo "dynamically linked"
  else echo "statically linked"; fi
}
# board NAME RECORDS NEW [OPTION...]: $boards/NAME, generated anew unless its
# stamp shows the same parameters, date and generator. Returns 3 without disk;
# ends the benchmark when the generator fails.
board() {
  local dir=$boards/$1 records=$2 stamp need room
  stamp="$* $today $(sha256sum <"$make_board" | cut -c1-16)"
  [ "$(cat "$dir/stamp" 2>/dev/null)" != "$stamp" ] || { echo "reused"; return; }
  need=$(((records + 1) * 256 / 1000000 + 512)) room=$(df -Pm "$boards" | awk 'NR == 2 { print $4 }')
  ((room >= need)) || { echo "skipped: needs $need MB with the margin, $room MB free"; return 3; }
  rm -rf "$dir" "$dir.partial"
  "$make_board" bench "$dir.partial" --today "$today" --records "$2" --new "$3" "${@:4}" \
    >"$dir.log" 2>&1 || { echo "freshet-make-board failed:" >&2; cat "$dir.log" >&2; exit 1; }
  echo "$stamp" >"$dir.partial/stamp" && mv "$dir.partial" "$dir" && echo "generated"
}
# config BOARD FILE FOLDER: three bulletins in that DOS folder, DAYSOLD=14.
config() {
  mkdir -p "$1/c/BBS/DISP"
  printf '%s\r\n' "OUTFILE=$3NEWFILES.BBS /CLS /PAUSE" "OUTFILE=$3NEWFILES.RIP" \
    "OUTFILE=$3NEWFILES.TXT" 'DAYSOLD=14' >"$1/c/WILDCAT/$2"
}
# measure BOARD [OPTION]... -- NAME PROGRAM [ARG]... [-- ...]: time_runs on the board.
measure() {
  "$time_runs" --rounds "$rounds" --dir "$1/c/WILDCAT" --env "FRESHET_DRIVES=C=$1/c" \
    --cache ALLFILES.DAT "${@:2}" || failed=1
}
# listed FILE EXPECTED: a warning unless the .TXT bulletin lists every new upload.
listed() {
  local n
  n=$(grep -c 'Size:' "$1" 2>/dev/null) || true
  [ "${n:-0}" = "$2" ] || { echo "WARNING: $1 lists ${n:-0} of $2 new uploads"; failed=1; }
}
# 0.3 % new, at most 5,000: a full store would end the scan early.
new_of() { local n=$(($1 * 3 / 1000)); echo $((n < 5000 ? n : 5000)); }
grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }
mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", b / 1e6 }'; }

mkdir -p "$boards"
static_link=$(tree static ON)
dynamic_link=$(tree dynamic OFF)
static=$build/static/freshet dynamic=$build/dynamic/freshet
# The boards are this script's own: a run by root is told they are root's.
as_owner=()
[ "$(id -u)" -eq 0 ] && as_owner=(--user root)
make_board=$build/static/freshet-make-board time_runs=$build/static/time_runs
echo "== Machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)," \
  "$(awk '/^MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), $(uname -sr) =="
echo "$(date '+%F %T %Z'), load average $(cut -d' ' -f1-3 /proc/loadavg); boards on" \
  "$(stat -f -c %T "$boards") ($(df -Pm "$boards" | awk 'NR == 2 { print $4 }') MB free)"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/static/CMakeCache.txt")
echo "static build: $static_link; dynamic build: $dynamic_link ($("$compiler" --version | head -n 1))"

if [ "$mode" = store-limit ]; then
  echo && echo "== Store limit: 13,049 records, all of them new, realistic descriptions =="
  b=$boards/store-limit
  note=$(board store-limit 13049 13049 --description-length realistic) || exit 1
  echo "board: $note"
  config "$b" FRESHET.CFG "C:\\BBS\\DISP\\"
  for heap in default 626664; do
    rm -f "$b"/c/BBS/DISP/NEWFILES.*
    settings=() && [ "$heap" = default ] || settings=(FRESHET_HEAP="$heap")
    (cd "$b/c/WILDCAT" && env FRESHET_DRIVES="C=$b/c" "${settings[@]}" "$dynamic" "${as_owner[@]}" </dev/null \
      >"$build/screen.txt" 2>"$build/errors.txt") ||
      { echo "heap $heap: FAILED with status $?:"; cat "$build/screen.txt" "$build/errors.txt"
        failed=1; continue; }
    # Row 12: how the scan ended; row 22: the store's capacity (the frame's ║ taken off).
    rows=$(sed -n '12p; 22p' "$build/screen.txt" | sed 's/\xe2\x95\x91//g; s/^ *//; s/ *$//' |
      paste -sd'|')
    listed=$(grep -c 'Size:' "$b/c/BBS/DISP/NEWFILES.TXT" || true)
    echo "heap $heap: $listed of 13,049 listed; \"${rows//|/\" \"}\""
    sed 's/^/  standard error: /' "$build/errors.txt"
  done
  exit "$failed"
fi

sizes=(10000 100000 1000000 4000000) main=1000000
[ "$quick" = 0 ] || sizes=(10000 100000) main=100000
echo && echo "== Boards (256-byte records, 0.3 % new, at most 5,000) in $boards =="
declare -A board_of=()
for size in "${sizes[@]}"; do
  status=0 && note=$(board "scan-$size" "$size" "$(new_of "$size")") || status=$?
  ((status == 0 || status == 3)) || exit 1
  ((status != 0)) || board_of[$size]=$boards/scan-$size
  echo "$(grouped "$size") records: $note"
  [ -z "${board_of[$size]:-}" ] || config "${board_of[$size]}" FRESHET.CFG "C:\\BBS\\DISP\\"
done
[ -n "${board_of[$main]:-}" ] || { echo "no main board"; exit 1; }
m=${board_of[$main]}

shm=$(mktemp -d /dev/shm/freshet-bench.XXXXXX)
config "$m" BENCHDSK.CFG "C:\\BBS\\DISP\\"
config "$m" BENCHSHM.CFG "D:\\"
echo && echo "== Whole run against cat: $(grouped "$main") records" \
  "($(mb "$m/c/WILDCAT/ALLFILES.DAT") MB), $(grouped "$(new_of "$main")") new, three bulletins" \
  "on a tmpfs =="
# The time goal is the 1,000,000-record board's: on a smaller one the
# start-up is most of a run.
goal=(--goal 0.9)
[ "$main" = 1000000 ] || { goal=(); echo "(no time goal: it is for 1,000,000 records)"; }
"$time_runs" --rounds "$((rounds > 31 ? rounds : 31))" --dir "$m/c/WILDCAT" \
  --env "FRESHET_DRIVES=C=$m/c;D=$shm" --cache ALLFILES.DAT "${goal[@]}" --peak-goal 6144 \
  -- static "$static" "${as_owner[@]}" /CFG=BENCHSHM.CFG \
  -- dynamic "$dynamic" "${as_owner[@]}" /CFG=BENCHSHM.CFG \
  -- cat "$cat" ALLFILES.DAT || failed=1
listed "$shm/NEWFILES.TXT" "$(new_of "$main")"

echo && echo "== Scaling, bulletins on the disk (medians; / cat: the median of the" \
  "per-round ratios) =="
header=(--header records)
for size in "${sizes[@]}"; do
  b=${board_of[$size]:-}
  [ -n "$b" ] || { echo "$(grouped "$size"): skipped"; continue; }
  measure "$b" --row "$(grouped "$size") ($(mb "$b/c/WILDCAT/ALLFILES.DAT") MB)" "${header[@]}" \
    --peak-goal 6144 -- static "$static" "${as_owner[@]}" -- dynamic "$dynamic" "${as_owner[@]}" \
    -- cat "$cat" ALLFILES.DAT
  listed "$b/c/BBS/DISP/NEWFILES.TXT" "$(new_of "$size")"
  header=()
done

echo && echo "== Durability syncs: bulletins on the disk ($(stat -f -c %T "$m/c/BBS/DISP"))" \
  "against a tmpfs (dynamic build) =="
measure "$m" --env "FRESHET_DRIVES=C=$m/c;D=$shm" \
  -- disk "$dynamic" "${as_owner[@]}" /CFG=BENCHDSK.CFG -- tmpfs "$dynamic" "${as_owner[@]}" /CFG=BENCHSHM.CFG
listed "$shm/NEWFILES.TXT" "$(new_of "$main")"

echo && echo "== Web page and feed: --html --atom --feed-url against the plain run (dynamic build) =="
if grep -q -- --html <<<"$("$dynamic" --help)"; then
  out=$m/c/BBS/DISP
  rm -f "$out/newfiles.html" "$out/newfiles.xml"
  measure "$m" --goal 1.2 --peak-goal 8192 \
    -- feeds "$dynamic" "${as_owner[@]}" --html "$out/newfiles.html" --atom "$out/newfiles.xml" \
    --feed-url https://bbs.example.org/newfiles.xml -- plain "$dynamic" "${as_owner[@]}"
  if ! [ -s "$out/newfiles.html" ] || ! [ -s "$out/newfiles.xml" ]; then
    echo "WARNING: no page or no feed written"; failed=1
  fi
else
  echo "skipped: this freshet has no --html option (freshet --help does not mention it)"
fi
echo && echo "== The sort: 12,000 new uploads all named SAME.ZIP against the same board with" \
  "varied names (dynamic build) =="
if grep -q -- --new-name <<<"$("$make_board" --help)"; then
  # Without descriptions, so that all 12,000 fit the store.
  sort_boards=(same "--new-name SAME.ZIP" varied "")
  for ((k = 0; k < ${#sort_boards[@]}; k += 2)); do
    # shellcheck disable=SC2086 # the option and its value, or nothing
    note=$(board "sort-${sort_boards[k]}" 12000 12000 --description-length 0 ${sort_boards[k + 1]}) ||
      exit 1
    echo "${sort_boards[k]} names: $note"
    config "$boards/sort-${sort_boards[k]}" FRESHET.CFG "C:\\BBS\\DISP\\"
  done
  same=$boards/sort-same varied=$boards/sort-varied
  "$time_runs" --rounds "$rounds" --goal 2.0 \
    -- same env -C "$same/c/WILDCAT" "FRESHET_DRIVES=C=$same/c" "$dynamic" "${as_owner[@]}" \
    -- varied env -C "$varied/c/WILDCAT" "FRESHET_DRIVES=C=$varied/c" "$dynamic" "${as_owner[@]}" || failed=1
  listed "$same/c/BBS/DISP/NEWFILES.TXT" 12000
  listed "$varied/c/BBS/DISP/NEWFILES.TXT" 12000
else
  echo "skipped: this freshet-make-board has no --new-name option"
fi
echo && echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$failed"

#!/usr/bin/env bash
# The scan benchmark: how long a whole freshet run takes on a large board
# against reading its ALLFILES.DAT with cat, how much memory it needs, how
# both grow with the size of the file, and what the bulletins' durability
# syncs cost.
#
#   bench/run-scan-bench.sh [--rounds N] [--quick]
#   bench/run-scan-bench.sh --store-limit
#
#   --rounds N     timed pairs per board, at least 9 (default 11)
#   --quick        the 10,000 and 100,000 record boards only; the figures of
#                  the main board come from the 100,000 record board
#   --store-limit  how many of 13,049 new uploads the store holds
#
# Everything runs on a Release build in build-bench/ (or the folder named by
# FRESHET_BENCH_BUILD_DIR). The boards are generated there with
# freshet-make-board, dated today (the system date, which freshet itself uses
# to pick the new uploads), under build-bench/boards/; a board whose
# parameters, date and generator are unchanged is reused.
#
# What it prints:
#  - the machine: cores (nproc), processor, memory, date, build type;
#  - the main board: 1,000,000 records of 256 bytes (256 MB), 3,000 new, a
#    FRESHET.CFG with three bulletins (.BBS, .RIP, .TXT) and DAYSOLD=14.
#    After a warm-up of each (the file into the page cache as it comes
#    there when it is read from the disk: see cache_as_read), N interleaved
#    pairs: the whole freshet run, then `cat ALLFILES.DAT > /dev/null`, both
#    started the same way from this shell in the board's C:\WILDCAT. Medians,
#    minimum and maximum of both, the ratio of the medians and the median of
#    the per-pair ratios, and the verdict against the goal (at most 1.0 times
#    cat), judged on the median of the per-pair ratios: on a shared machine a
#    disturbance hits both runs of a pair, so that figure holds better;
#  - freshet's peak resident memory through /usr/bin/time -f %M (or the
#    bench/peak_rss_main.cc wrapper when there is no GNU time), next to what
#    /usr/bin/true measures the same way, and the verdict (under 4 MB);
#  - a table for 10,000, 100,000, 1,000,000 and 4,000,000 records, each with
#    0.3 % new uploads (at most 5,000, so the store never fills), the 4,000,000
#    row only when the disk has room for it;
#  - the bulletins' durability syncs: the main board run with its bulletins on
#    the disk against the same run with them on a tmpfs (/dev/shm, mapped as
#    drive D:), where syncing costs nothing.
#
# Exit status: 0 when every freshet run ended with status 0, whatever the
# verdicts; 1 when a run failed (or the build or a board could not be made);
# 2 on bad arguments.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/run-scan-bench.sh [--rounds N] [--quick]
       bench/run-scan-bench.sh --store-limit

  --rounds N     timed pairs (freshet, cat) per board, at least 9 (default 11)
  --quick        the 10,000 and 100,000 record boards only, for a quick check
  --store-limit  how many of 13,049 new uploads the store holds
EOF
}

bad_arguments() {
  echo "run-scan-bench.sh: $1" >&2
  usage >&2
  exit 2
}

# ---------------------------------------------------------------------------
# Settings.

# Fewer pairs than this make the median of a noisy machine a matter of luck.
readonly min_rounds=9
readonly main_records=1000000
readonly record_length=256
# The share of new uploads, in thousandths: 3,000 of 1,000,000.
readonly new_per_thousand=3
# The store holds about 5,400 uploads with realistic descriptions; a full
# store ends the scan early, which would make the run look faster than it is.
readonly new_cap=5000
# The largest board is generated only with this much disk to spare beyond
# its own size.
readonly disk_margin_mb=512
# A board whose warm-up pair (freshet and cat) takes longer than this gets
# half the pairs, at least min_pairs_slow (never the main board).
readonly slow_pair_us=3000000
readonly min_pairs_slow=5
# Peak memory is the highest of this many runs.
readonly rss_runs=3
# The peak memory of the sizes counts as flat when it varies by no more than
# this: the same run varies by some pages from one start to the next.
readonly rss_flat_kb=256
readonly memory_goal_kb=4096
readonly time_goal=1.0
readonly store_uploads=13049
readonly largest_heap=626664
# Where the bulletins go, in DOS notation: the board's own folder on drive C:,
# and the tmpfs folder mapped as drive D: for the sync measurement.
readonly disk_bulletins="C:\\BBS\\DISP\\"
readonly shm_bulletins="D:\\"

mode=speed
quick=0
rounds=11
rounds_given=0
while [ $# -gt 0 ]; do
  case $1 in
    --store-limit) mode=store-limit ;;
    --quick) quick=1 ;;
    --rounds | --rounds=*)
      if [ "$1" = --rounds ]; then
        [ $# -ge 2 ] || bad_arguments "--rounds needs a number"
        rounds=$2
        shift
      else
        rounds=${1#--rounds=}
      fi
      if ! [[ $rounds =~ ^[0-9]{1,6}$ ]] || [ "$((10#$rounds))" -lt "$min_rounds" ]; then
        bad_arguments "--rounds needs a whole number, at least $min_rounds"
      fi
      rounds=$((10#$rounds))
      rounds_given=1
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *) bad_arguments "unknown argument: $1" ;;
  esac
  shift
done
if [ "$mode" = store-limit ] && { [ "$quick" = 1 ] || [ "$rounds_given" = 1 ]; }; then
  bad_arguments "--store-limit takes no other option"
fi

# The build folder, relative to where the script was started.
build=${FRESHET_BENCH_BUILD_DIR:-}
script_dir=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$script_dir/.." && pwd)
if [ -z "$build" ]; then
  build=$source_dir/build-bench
elif [[ $build != /* ]]; then
  build=$PWD/$build
fi
cd "$source_dir"
boards_dir=$build/boards
# The runs are those of a board with the defaults: settings from the caller's
# environment would change what is measured.
inherited=()
for name in FRESHET_DRIVES FRESHET_PATH FRESHET_HEAP; do
  if [ -n "${!name+set}" ]; then
    inherited+=("$name")
    unset "$name"
  fi
done
freshet=$build/freshet
make_board=$build/freshet-make-board

# ---------------------------------------------------------------------------
# Temporary files: screens and memory figures in a private folder, removed
# on every exit, as are a board half generated and the tmpfs bulletin folder.

work=$(mktemp -d "${TMPDIR:-/tmp}/freshet-bench.XXXXXX")
partial_board=
shm_dir=
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  rm -rf "$work"
  [ -z "$partial_board" ] || rm -rf "$partial_board"
  [ -z "$shm_dir" ] || rm -rf "$shm_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# ---------------------------------------------------------------------------
# Small helpers.

# Numbers are formatted the same in every locale.
calc() { LC_ALL=C awk "$@"; }

# "median min max" of the numbers given (the median of an even count is the
# mean of the middle two).
stats() {
  printf '%s\n' "$@" | LC_ALL=C sort -g | LC_ALL=C awk '
    { v[NR] = $1 }
    END {
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      print m, v[1], v[NR]
    }'
}

# fixed2 NUMBER: with two decimals.
fixed2() { calc -v x="$1" 'BEGIN { printf "%.2f", x }'; }

# ms MICROSECONDS: milliseconds with one decimal.
ms() { calc -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

# Each pair's A / B (or A - B with "difference"): one figure a line.
pairwise() {
  calc -v op="$1" -v a="$2" -v b="$3" 'BEGIN {
    n = split(a, x, " "); split(b, y, " ")
    for (i = 1; i <= n; i++) printf "%.6f\n", (op == "ratio") ? x[i] / y[i] : x[i] - y[i]
  }'
}

# Wall-clock time in microseconds into the variable named: from bash's own
# clock (no process started, so nothing is added to the time measured), or
# from date on a bash older than 5.
now_us() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t=${EPOCHREALTIME/[.,]/}
    printf -v "$1" '%s' "$((10#$t))"
  else
    printf -v "$1" '%s' "$(($(date +%s%N) / 1000))"
  fi
}

# timed VARIABLE COMMAND...: runs the command (no input, output to
# /dev/null), puts its wall-clock time in microseconds into the variable and
# returns its status.
timed() {
  local out=$1 start end status=0
  shift
  now_us start
  "$@" </dev/null >/dev/null || status=$?
  now_us end
  printf -v "$out" '%s' "$((end - start))"
  return "$status"
}

verdict() { if [ "$1" = 1 ]; then echo "met"; else echo "MISSED"; fi; }

# Every failed freshet run is counted; the screen of the first one is kept.
freshet_runs=0
freshet_failures=0
first_failure=
last_failure=
note_run() {
  local status=$1 screen=${2:-}
  freshet_runs=$((freshet_runs + 1))
  [ "$status" -eq 0 ] && return 0
  freshet_failures=$((freshet_failures + 1))
  last_failure="status $status"
  if [ -z "$first_failure" ]; then
    first_failure="status $status"
    if [ -n "$screen" ] && [ -s "$screen" ]; then cp "$screen" "$work/first-failure.txt"; fi
  fi
  return 1
}

# A row of a saved screen, without its frame and outer blanks.
screen_row() { sed -n "${2}p" "$1" | sed 's/\xe2\x95\x91//g; s/^ *//; s/ *$//'; }

# How many uploads a .TXT bulletin lists: one "Size:" per upload.
listed_in() { if [ -f "$1" ]; then grep -c 'Size:' "$1" || true; else echo 0; fi; }

# grouped NUMBER: 1000000 as 1,000,000.
grouped() { printf '%s' "$1" | sed ':a; s/\B[0-9]\{3\}\>/,&/; ta'; }

free_mb() { df -Pk "$1" | awk 'NR == 2 { printf "%d", $4 / 1024 }'; }

file_mb() { calc -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1000000 }'; }

# ---------------------------------------------------------------------------
# The programs.

build_programs() {
  local log=$work/build.log jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  mkdir -p "$build"
  if ! cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFRESHET_TESTS=OFF \
    >"$log" 2>&1 ||
    ! cmake --build "$build" -j"$jobs" --target freshet freshet-make-board >>"$log" 2>&1; then
    echo "run-scan-bench.sh: the Release build in $build failed:" >&2
    cat "$log" >&2
    exit 1
  fi
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  compiler_version=$("${compiler:-c++}" --version 2>/dev/null | head -n 1 || echo unknown)
}

# Peak resident memory: GNU time's %M, or the small wait4 wrapper where
# there is no GNU time. Either forks a small process of its own before it
# starts the command; the kernel counts what that copy holds before its exec
# into the command's peak, which is why /usr/bin/true is measured the same
# way next to freshet.
rss_tool=
rss_note=
setup_peak_rss() {
  local probe=$work/rss-probe
  if [ -x /usr/bin/time ] && /usr/bin/time -f %M -o "$probe" /usr/bin/true 2>/dev/null &&
    [[ $(tail -n 1 "$probe") =~ ^[0-9]+$ ]]; then
    rss_tool=gnu-time
    rss_method="/usr/bin/time -f %M"
    return
  fi
  if [ -e /usr/bin/time ]; then
    rss_note="/usr/bin/time does not take -f %M -o FILE (it is not GNU time)"
  else
    rss_note="/usr/bin/time is missing (Debian: apt-get install time)"
  fi
  rss_note="$rss_note; measuring with bench/peak_rss_main.cc instead"
  if ! "${compiler:-c++}" -O2 -Wall -Wextra -o "$build/peak-rss" \
    "$source_dir/bench/peak_rss_main.cc" >"$work/peak-rss.log" 2>&1; then
    echo "run-scan-bench.sh: cannot build bench/peak_rss_main.cc:" >&2
    cat "$work/peak-rss.log" >&2
    exit 1
  fi
  rss_tool=wrapper
  rss_method="bench/peak_rss_main.cc (ru_maxrss from wait4)"
}

# peak_rss OUTPUT-FILE COMMAND...: runs the command (no input, output to
# /dev/null) and writes its peak resident memory in KB as the file's last
# line; returns the command's status.
peak_rss() {
  if [ "$rss_tool" = gnu-time ]; then
    /usr/bin/time -f %M -o "$1" "${@:2}" </dev/null >/dev/null
  else
    "$build/peak-rss" "$@" </dev/null >/dev/null
  fi
}

# The peak of a measured file, or "?" when the command left none.
rss_of() {
  local kb
  kb=$(tail -n 1 "$1" 2>/dev/null || true)
  if [[ $kb =~ ^[0-9]+$ ]]; then echo "$kb"; else echo "?"; fi
}

# ---------------------------------------------------------------------------
# Boards.

new_uploads_for() {
  local n=$(($1 * new_per_thousand / 1000))
  [ "$n" -le "$new_cap" ] || n=$new_cap
  echo "$n"
}

# write_config BOARD FILE DOS-FOLDER: a configuration file in the board's
# C:\WILDCAT (CR LF lines, as the board writes them) with three bulletins in
# that folder, DAYSOLD=14. The board's own bulletin folder is made again
# when it has gone, since freshet needs it.
write_config() {
  mkdir -p "$1/c/BBS/DISP"
  printf '%s\r\n' "OUTFILE=$3NEWFILES.BBS /CLS /PAUSE" "OUTFILE=$3NEWFILES.RIP" \
    "OUTFILE=$3NEWFILES.TXT" 'DAYSOLD=14' >"$1/c/WILDCAT/$2"
}

# What a generated board holds: the size of its ALLFILES.DAT (too large to
# checksum on every run) and a checksum of its other files.
board_facts() {
  local wildcat=$1/c/WILDCAT
  [ -f "$wildcat/ALLFILES.DAT" ] && [ -f "$wildcat/MAKEWILD.DAT" ] && [ -f "$wildcat/FRESHET.RIP" ] ||
    return 1
  echo "allfiles-size=$(stat -c %s "$wildcat/ALLFILES.DAT")"
  echo "files=$(cat "$wildcat/MAKEWILD.DAT" "$wildcat/FRESHET.RIP" | sha256sum | cut -d' ' -f1)"
}

# ensure_board NAME RECORDS NEW [GENERATOR OPTION...]: the board
# $boards_dir/NAME with those parameters, reused when its stamp shows the same
# parameters, date and generator and its files are as generated, else
# generated anew (into a temporary folder first, so an interrupted run leaves
# no half board behind). Sets board_note. Returns 3 when the disk has no room
# for it.
ensure_board() {
  local name=$1 records=$2 new=$3
  shift 3
  local dir=$boards_dir/$name stamp facts start end need_mb
  stamp=$(printf '%s\n' "records=$records" "new=$new" "options=$*" "today=$today" \
    "generator=$generator_sum")
  if [ -f "$dir/board.stamp" ] && facts=$(board_facts "$dir") &&
    [ "$(cat "$dir/board.stamp")" = "$stamp"$'\n'"$facts" ]; then
    board_note="reused"
    return 0
  fi
  local why="generated"
  [ ! -e "$dir" ] || why="generated again (its date, parameters or generator changed, or it was incomplete)"
  mkdir -p "$boards_dir"
  need_mb=$(((records + 1) * record_length / 1000000 + disk_margin_mb))
  if [ "$(free_mb "$boards_dir")" -lt "$need_mb" ]; then
    board_note="not enough disk: needs ${need_mb} MB with the margin, $(free_mb "$boards_dir") MB free"
    return 3
  fi
  partial_board=$(mktemp -d "$boards_dir/.new-$name.XXXXXX")
  now_us start
  if ! "$make_board" bench "$partial_board" --today "$today" --records "$records" --new "$new" \
    "$@" >"$work/make-board.log" 2>&1; then
    echo "run-scan-bench.sh: freshet-make-board failed for $name:" >&2
    cat "$work/make-board.log" >&2
    exit 1
  fi
  now_us end
  facts=$(board_facts "$partial_board") || {
    echo "run-scan-bench.sh: freshet-make-board left an incomplete board for $name" >&2
    exit 1
  }
  printf '%s\n%s\n' "$stamp" "$facts" >"$partial_board/board.stamp"
  rm -rf "$dir"
  mv "$partial_board" "$dir"
  partial_board=
  board_note="$why in $(calc -v us="$((end - start))" 'BEGIN { printf "%.2f", us / 1e6 }') s"
}

# ---------------------------------------------------------------------------
# Measuring a board.

# run_freshet BOARD DRIVES SCREEN [ARGUMENT...]: one untimed run in the
# board's C:\WILDCAT with that drive map, the screen saved; returns its
# status (also counted).
run_freshet() {
  local board=$1 drives=$2 screen=$3 status=0
  shift 3
  (cd "$board/c/WILDCAT" && FRESHET_DRIVES=$drives "$freshet" "$@" </dev/null >"$screen") ||
    status=$?
  note_run "$status" "$screen" || true
  return "$status"
}

# cache_as_read FILE: the file into the page cache as it comes there when it
# is read from the disk, as a board's ALLFILES.DAT is: written out and let go
# from the cache first, then read once. A file that was just written (as the
# generator writes the boards) is held in the cache as it was written, in
# pieces as small as its writes, and a mapping of it is slower than one of
# the same file read from the disk; cat is timed on the same file as freshet
# either way.
cache_as_read() {
  sync "$1" 2>/dev/null || true
  dd if="$1" iflag=nocache count=0 status=none 2>/dev/null || true
  cat "$1" >/dev/null
}

# measure_board BOARD PAIRS [shorten]: a warm-up of each, then PAIRS
# interleaved pairs (freshet, cat), then the peak memory. With "shorten", a
# board whose warm-up pair is slow gets fewer pairs. Sets m_* (times in
# microseconds). Returns 1 when the warm-up run failed (nothing is timed
# then).
measure_board() {
  local board=$1 pairs=$2 shorten=${3:-} round t status kb highest=0 old_dir=$PWD start end
  local -a f_us=() c_us=() ratios=()
  local data=$board/c/WILDCAT/ALLFILES.DAT
  m_failed=0
  rm -f "$board"/c/BBS/DISP/NEWFILES.*
  now_us start
  cache_as_read "$data"
  if ! run_freshet "$board" "C=$board/c" "$work/screen.txt"; then
    m_failed=1
    return 1
  fi
  now_us end
  m_listed=$(listed_in "$board/c/BBS/DISP/NEWFILES.TXT")
  if [ "$shorten" = shorten ] && [ $((end - start)) -gt "$slow_pair_us" ]; then
    pairs=$(((pairs + 1) / 2))
    [ "$pairs" -ge "$min_pairs_slow" ] || pairs=$min_pairs_slow
  fi

  # Both timed the same way: started from this shell in C:\WILDCAT.
  cd "$board/c/WILDCAT"
  export FRESHET_DRIVES="C=$board/c"
  for ((round = 1; round <= pairs; round++)); do
    status=0
    timed t "$freshet" || status=$?
    note_run "$status" || m_failed=1
    f_us+=("$t")
    timed t "$cat_program" ALLFILES.DAT || true
    c_us+=("$t")
  done
  for ((round = 1; round <= rss_runs; round++)); do
    status=0
    peak_rss "$work/rss.txt" "$freshet" || status=$?
    note_run "$status" || m_failed=1
    kb=$(rss_of "$work/rss.txt")
    if [ "$kb" != "?" ] && [ "$kb" -gt "$highest" ]; then highest=$kb; fi
  done
  unset FRESHET_DRIVES
  cd "$old_dir"

  m_pairs=$pairs
  m_freshet_list="${f_us[*]}"
  m_cat_list="${c_us[*]}"
  read -r m_f_med m_f_min m_f_max < <(stats "${f_us[@]}")
  read -r m_c_med m_c_min m_c_max < <(stats "${c_us[@]}")
  mapfile -t ratios < <(pairwise ratio "$m_freshet_list" "$m_cat_list")
  read -r m_r_med m_r_min m_r_max < <(stats "${ratios[@]}")
  m_ratio=$(calc -v f="$m_f_med" -v c="$m_c_med" 'BEGIN { printf "%.2f", f / c }')
  m_rss=$highest
  [ "$m_rss" -gt 0 ] || m_rss="?"
  m_mb=$(file_mb "$data")
}

# ---------------------------------------------------------------------------
# The report's parts.

print_machine() {
  local cpu memory
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
  memory=$(awk '/^MemTotal:/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo 2>/dev/null || true)
  echo "== Machine =="
  echo "cores (nproc):  $(nproc 2>/dev/null || echo unknown)"
  echo "processor:      ${cpu:-unknown}, $(uname -sr) $(uname -m), memory ${memory:-unknown}"
  echo "date:           $(date '+%Y-%m-%d %H:%M:%S %Z') (boards dated $today)"
  echo "build:          ${build_type:-unknown} ($compiler_version) in $build"
  echo "load average:   $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown) at the start"
}

# The boards of the run, generated or reused; sets the board variables.
prepare_boards() {
  local size status available_kb old
  available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
  echo
  echo "== Boards (0.3 % new uploads, at most $new_cap; $record_length-byte records) =="
  board_of=()
  for size in "${sizes[@]}"; do
    status=0
    ensure_board "scan-$size" "$size" "$(new_uploads_for "$size")" --record-length "$record_length" ||
      status=$?
    if [ "$status" -eq 0 ]; then
      board_of[size]=$boards_dir/scan-$size
      write_config "${board_of[size]}" FRESHET.CFG "$disk_bulletins"
      echo "$(grouped "$size") records: $board_note ($(file_mb "${board_of[size]}/c/WILDCAT/ALLFILES.DAT") MB)"
      # cat and freshet are compared on a file in the page cache; one that
      # does not fit is read from the disk in part, by both.
      if [ -n "$available_kb" ] &&
        [ "$(stat -c %s "${board_of[size]}/c/WILDCAT/ALLFILES.DAT")" -gt $((available_kb * 512)) ]; then
        echo "  note: more than half the available memory: it may not stay in the page cache"
      fi
    elif [ "$status" -eq 3 ]; then
      skipped_of[size]=$board_note
      echo "$(grouped "$size") records: skipped: $board_note"
    fi
  done
  echo "folder: $boards_dir ($(stat -f -c %T "$boards_dir") file system, $(free_mb "$boards_dir") MB free)"
  # Earlier versions of this script kept their boards beside the programs.
  for old in scan-board store-board; do
    if [ -d "$build/$old" ]; then
      echo "note: $build/$old ($(du -sm "$build/$old" | cut -f1) MB) is no longer used; remove it to free the space"
    fi
  done
}

print_first_failure() {
  echo "freshet FAILED on this board ($last_failure); the screen of the first failed run:"
  if [ -f "$work/first-failure.txt" ]; then sed 's/^/  /' "$work/first-failure.txt"; fi
}

main_board_report() {
  local size=$main_size board=${board_of[$main_size]:-} new t line met
  new=$(new_uploads_for "$size")
  echo
  echo "== Whole run against cat: $(grouped "$size") records of $record_length bytes, $(grouped "$new") new, three bulletins =="
  [ "$quick" = 0 ] || echo "(quick check: the goal is for $(grouped "$main_records") records; these figures are indicative)"
  if [ -z "$board" ]; then
    echo "skipped: ${skipped_of[$size]:-no board}"
    return
  fi
  if ! measure_board "$board" "$rounds"; then
    print_first_failure
    main_measured=0
    return
  fi
  main_measured=1
  main_results=("$m_f_med" "$m_c_med" "$m_r_med" "$m_rss" "$m_listed" "$m_mb")
  echo "file: $m_mb MB; $m_pairs interleaved pairs (freshet, cat) after a warm-up of each"
  printf '%-9s median %8s ms   min %8s   max %8s ms\n' freshet "$(ms "$m_f_med")" \
    "$(ms "$m_f_min")" "$(ms "$m_f_max")"
  printf '%-9s median %8s ms   min %8s   max %8s ms\n' cat "$(ms "$m_c_med")" \
    "$(ms "$m_c_min")" "$(ms "$m_c_max")"
  line=
  for t in $m_freshet_list; do line+="$(ms "$t") "; done
  echo "freshet, each pair: ${line}ms"
  line=
  for t in $m_cat_list; do line+="$(ms "$t") "; done
  echo "cat, each pair:     ${line}ms"
  echo "ratio of the medians:         $m_ratio"
  echo "median of the per-pair ratios: $(fixed2 "$m_r_med")   (min $(fixed2 "$m_r_min"), max $(fixed2 "$m_r_max"))"
  if [ "$m_failed" = 1 ]; then
    echo "WARNING: some timed freshet runs FAILED ($last_failure): the times are not those of whole runs"
  fi
  met=$(calc -v r="$m_r_med" -v g="$time_goal" 'BEGIN { print (sprintf("%.2f", r) + 0 <= g) ? 1 : 0 }')
  echo "goal: at most $time_goal x cat: $(verdict "$met") (judged on the median of the per-pair ratios)"
  if [ "$(calc -v r="$m_ratio" -v g="$time_goal" 'BEGIN { print (r + 0 <= g) ? 1 : 0 }')" != "$met" ]; then
    echo "note: the ratio of the medians gives the other verdict; the machine was noisy"
  fi
  if [ "$m_listed" -ne "$new" ]; then
    echo "WARNING: NEWFILES.TXT lists $m_listed of $new new uploads: the run did not do the whole work"
  else
    echo "NEWFILES.TXT lists $m_listed of $new new uploads"
  fi
}

memory_report() {
  local calibration met
  echo
  echo "== Peak resident memory =="
  [ -z "$rss_note" ] || echo "note: $rss_note"
  echo "method: $rss_method, the highest of $rss_runs runs"
  peak_rss "$work/rss-true.txt" /usr/bin/true || true
  calibration=$(rss_of "$work/rss-true.txt")
  echo "calibration: /usr/bin/true measures $calibration KB (a program that does nothing)"
  if [ "$calibration" != "?" ] && [ "$calibration" -gt 2048 ]; then
    echo "WARNING: that is well above 1 MB: the method counts its own parent's pages, so freshet's figure is too high"
  fi
  if [ "${main_measured:-0}" != 1 ]; then
    echo "freshet: not measured (no main board run)"
    return
  fi
  echo "freshet: ${main_results[3]} KB on the $(grouped "$main_size") record board"
  if [ "${main_results[3]}" = "?" ]; then
    echo "goal: under 4 MB ($memory_goal_kb KB): not measured"
    return
  fi
  met=$((main_results[3] < memory_goal_kb ? 1 : 0))
  echo "goal: under 4 MB ($memory_goal_kb KB): $(verdict "$met")"
}

scaling_report() {
  local size board lowest='' highest='' row_rss rows=0
  echo
  echo "== Scaling (a board whose warm-up pair takes over $((slow_pair_us / 1000000)) s gets half the pairs, at least $min_pairs_slow) =="
  printf '%9s %9s %6s %6s %11s %9s %7s %12s %7s\n' records "file MB" new pairs "freshet ms" "cat ms" \
    ratio "peak RSS KB" listed
  for size in "${sizes[@]}"; do
    board=${board_of[size]:-}
    if [ -z "$board" ]; then
      printf '%9s   skipped: %s\n' "$size" "${skipped_of[size]:-no board}"
      continue
    fi
    if [ "$size" = "$main_size" ]; then
      # The main board's own figures: the same board measured the same way.
      [ "${main_measured:-0}" = 1 ] || {
        printf '%9s   freshet failed (see above)\n' "$size"
        continue
      }
      m_f_med=${main_results[0]} m_c_med=${main_results[1]} m_r_med=${main_results[2]}
      m_rss=${main_results[3]} m_listed=${main_results[4]} m_mb=${main_results[5]} m_pairs=$rounds
    else
      if ! measure_board "$board" "$rounds" shorten; then
        printf '%9s   freshet FAILED (%s)\n' "$size" "$last_failure"
        continue
      fi
    fi
    printf '%9s %9s %6s %6s %11s %9s %7s %12s %7s\n' "$size" "$m_mb" "$(new_uploads_for "$size")" \
      "$m_pairs" "$(ms "$m_f_med")" "$(ms "$m_c_med")" "$(fixed2 "$m_r_med")" "$m_rss" "$m_listed"
    [ "$m_listed" -eq "$(new_uploads_for "$size")" ] ||
      echo "          WARNING: the bulletins list $m_listed of $(new_uploads_for "$size") new uploads"
    row_rss=$m_rss
    rows=$((rows + 1))
    if [ "$row_rss" != "?" ]; then
      if [ -z "$lowest" ] || [ "$row_rss" -lt "$lowest" ]; then lowest=$row_rss; fi
      if [ -z "$highest" ] || [ "$row_rss" -gt "$highest" ]; then highest=$row_rss; fi
    fi
  done
  echo "(freshet ms and cat ms: medians; ratio: the median of the per-pair ratios;"
  echo " the $(grouped "$main_size") row is the main board's measurement above)"
  if [ "$rows" -ge 2 ] && [ -n "$lowest" ]; then
    echo "peak RSS across the sizes: $lowest to $highest KB: $(
      if [ $((highest - lowest)) -le "$rss_flat_kb" ]; then echo "flat (within $rss_flat_kb KB)"; else echo "NOT flat (more than $rss_flat_kb KB apart)"; fi
    )"
    echo "goal: under 4 MB ($memory_goal_kb KB) at every size: $(verdict $((highest < memory_goal_kb ? 1 : 0)))"
  fi
}

# The bulletins on the disk against the same bulletins on a tmpfs: fdatasync
# (and the disk's own writes) cost nothing there, so the difference is what
# durability costs the run.
sync_report() {
  local size=$main_size board=${board_of[$main_size]:-} round t status
  local -a disk_us=() shm_us=() diffs=()
  local disk_med disk_min disk_max shm_med shm_min shm_max d_med d_min d_max fs drives
  local old_dir=$PWD failures_before=$freshet_failures
  echo
  echo "== Durability syncs of the bulletins ($(grouped "$size") records) =="
  if [ -z "$board" ] || [ "${main_measured:-0}" != 1 ]; then
    echo "skipped: no main board run"
    return
  fi
  if [ ! -d /dev/shm ] || [ "$(stat -f -c %T /dev/shm)" != tmpfs ]; then
    echo "skipped: /dev/shm is not a tmpfs here"
    return
  fi
  fs=$(stat -f -c %T "$board/c/BBS/DISP")
  shm_dir=$(mktemp -d /dev/shm/freshet-bench.XXXXXX)
  write_config "$board" BENCHDSK.CFG "$disk_bulletins"
  write_config "$board" BENCHSHM.CFG "$shm_bulletins"
  # The same drive map for both, so the runs differ only in where the
  # bulletins go.
  drives="C=$board/c;D=$shm_dir"
  if ! run_freshet "$board" "$drives" "$work/screen.txt" /CFG=BENCHDSK.CFG ||
    ! run_freshet "$board" "$drives" "$work/screen.txt" /CFG=BENCHSHM.CFG; then
    print_first_failure
    return
  fi
  if [ "$(listed_in "$shm_dir/NEWFILES.TXT")" -ne "$(new_uploads_for "$size")" ]; then
    echo "WARNING: the bulletins on the tmpfs do not list every new upload"
  fi
  cd "$board/c/WILDCAT"
  export FRESHET_DRIVES=$drives
  for ((round = 1; round <= rounds; round++)); do
    status=0
    timed t "$freshet" /CFG=BENCHDSK.CFG || status=$?
    note_run "$status" || true
    disk_us+=("$t")
    status=0
    timed t "$freshet" /CFG=BENCHSHM.CFG || status=$?
    note_run "$status" || true
    shm_us+=("$t")
  done
  unset FRESHET_DRIVES
  cd "$old_dir"
  rm -rf "$shm_dir"
  shm_dir=
  read -r disk_med disk_min disk_max < <(stats "${disk_us[@]}")
  read -r shm_med shm_min shm_max < <(stats "${shm_us[@]}")
  mapfile -t diffs < <(pairwise difference "${disk_us[*]}" "${shm_us[*]}")
  read -r d_med d_min d_max < <(stats "${diffs[@]}")
  echo "$rounds interleaved pairs after a warm-up of each; three bulletins, each synced before its rename"
  if [ "$freshet_failures" -ne "$failures_before" ]; then
    echo "WARNING: some of these freshet runs FAILED ($last_failure): the times are not those of whole runs"
  fi
  printf 'bulletins on the disk (%s):  median %8s ms   min %8s   max %8s ms\n' "$fs" \
    "$(ms "$disk_med")" "$(ms "$disk_min")" "$(ms "$disk_max")"
  printf 'bulletins on tmpfs (/dev/shm):  median %8s ms   min %8s   max %8s ms\n' \
    "$(ms "$shm_med")" "$(ms "$shm_min")" "$(ms "$shm_max")"
  echo "difference of the medians: $(ms "$((disk_med - shm_med))") ms"
  printf 'median of the per-pair differences: %s ms (min %s, max %s ms)\n' "$(ms "$d_med")" \
    "$(ms "$d_min")" "$(ms "$d_max")"
  echo "share of the run: $(calc -v d="$d_med" -v t="$disk_med" 'BEGIN { printf "%.1f", 100 * d / t }') % of freshet's median on the disk (from the median per-pair difference)"
  [ "$fs" != tmpfs ] || echo "note: the board itself is on a tmpfs, so syncing costs nothing in either run"
}

store_limit_report() {
  local heap status capacity ended count limit outcome board
  local -a settings
  echo
  echo "== Store limit: $(grouped "$store_uploads") records, all of them new uploads, realistic descriptions =="
  ensure_board store-limit "$store_uploads" "$store_uploads" --description-length realistic || {
    echo "skipped: $board_note"
    return
  }
  board=$boards_dir/store-limit
  write_config "$board" FRESHET.CFG "$disk_bulletins"
  echo "board: $board_note"
  for heap in default "$largest_heap"; do
    settings=()
    [ "$heap" = default ] || settings=(FRESHET_HEAP="$heap")
    rm -f "$board"/c/BBS/DISP/NEWFILES.*
    status=0
    (cd "$board/c/WILDCAT" && env FRESHET_DRIVES="C=$board/c" "${settings[@]}" "$freshet" \
      </dev/null >"$work/screen.txt") || status=$?
    note_run "$status" "$work/screen.txt" || true
    if [ "$status" -ne 0 ]; then
      echo "heap $heap: FAILED with status $status; the screen:"
      sed 's/^/  /' "$work/screen.txt"
      continue
    fi
    capacity=$(screen_row "$work/screen.txt" 22)
    ended=$(screen_row "$work/screen.txt" 12)
    count=$(listed_in "$board/c/BBS/DISP/NEWFILES.TXT")
    limit=$(grep -o '[0-9][0-9]*' <<<"$capacity" | head -n 1 || true)
    if [ "$count" -ge "$store_uploads" ]; then
      outcome="completed: the bulletins list all $count uploads"
    elif [ "$count" = "$limit" ]; then
      outcome="the capacity stopped the scan: the bulletins list $count of $store_uploads uploads"
    else
      outcome="the store filled (code 10 ended the scan): the bulletins list $count of $store_uploads uploads"
    fi
    echo "heap $heap: status $status, \"$ended\" \"$capacity\""
    echo "  $outcome"
  done
}

# ---------------------------------------------------------------------------

today=$(date +%F)
# cat by its full name, as freshet is started: no search along PATH for one
# of the two.
cat_program=$(command -v cat)
build_programs
generator_sum=$(sha256sum "$make_board" | cut -d' ' -f1)
print_machine
[ ${#inherited[@]} -eq 0 ] || echo "note: ignoring ${inherited[*]} from the environment"

declare -a board_of=() skipped_of=()
if [ "$mode" = store-limit ]; then
  store_limit_report
else
  if [ "$quick" = 1 ]; then
    sizes=(10000 100000)
    main_size=100000
  else
    sizes=(10000 100000 "$main_records" 4000000)
    main_size=$main_records
  fi
  setup_peak_rss
  prepare_boards
  main_board_report
  memory_report
  scaling_report
  sync_report
  echo
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
fi

echo
if [ "$freshet_failures" -eq 0 ]; then
  echo "freshet runs: $freshet_runs, every one ended with status 0"
  exit 0
fi
echo "freshet runs: $freshet_runs, $freshet_failures FAILED (the first with $first_failure)"
if [ -f "$work/first-failure.txt" ]; then
  echo "the screen of the first failed run:"
  sed 's/^/  /' "$work/first-failure.txt"
fi
exit 1

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in a build folder of their own and runs each
# one for SECONDS (default 60) on a copy of its seed corpus.
#
#   scripts/fuzz.sh [SECONDS]
#
# The build folder is build-fuzz/ (or FRESHET_FUZZ_BUILD_DIR). The corpora
# grow in <build>/corpus/<target>/, seeded from fuzz/corpus/<target>/, which
# is never written; an input that makes a target fail is kept as
# <build>/artifacts/<target>/crash-* and its log in <build>/logs/.
#
# Exit status: 0 no target failed, 1 a target failed (or the build did),
# 2 bad arguments, 77 skipped: clang++ or its libFuzzer runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]  (SECONDS a whole number, at least 1)" >&2
  exit 2
fi
targets=(fuzz_configuration fuzz_makewild fuzz_allfiles)
build=${FRESHET_FUZZ_BUILD_DIR:-$source_dir/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

# clang++ and a libFuzzer runtime: a tiny target must build and link.
if ! command -v clang++ >/dev/null 2>&1; then
  echo "SKIP: clang++ is not installed; the fuzz targets need it"
  exit 77
fi
probe_dir=$(mktemp -d "${TMPDIR:-/tmp}/freshet-fuzz-probe.XXXXXX")
trap 'rm -rf "$probe_dir"' EXIT
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
  'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' \
  >"$probe_dir/probe.cc"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cc" -o "$probe_dir/probe" \
  >"$probe_dir/log" 2>&1; then
  echo "SKIP: clang++ cannot link a libFuzzer target (is the libFuzzer runtime installed?):"
  sed 's/^/  /' "$probe_dir/log" | head -n 5
  exit 77
fi

mkdir -p "$build"
# One run at a time per build folder.
if command -v flock >/dev/null 2>&1; then
  exec 9>"$build/.fuzz.lock"
  flock 9
fi

# A build folder configured with another compiler is configured afresh.
cache="$build/CMakeCache.txt"
if [ -f "$cache" ]; then
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
  if [[ $(basename "$compiler") != clang++* ]]; then
    echo "fuzz: $build was configured with ${compiler:-another compiler}; configuring it afresh"
    rm -rf "$cache" "$build/CMakeFiles"
  fi
fi
CXX=clang++ cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRESHET_FUZZ=ON \
  -DFRESHET_TESTS=OFF -DFRESHET_BENCH=OFF >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log"
  echo "fuzz: configuring $build failed"
  exit 1
}
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# The test boards of the targets go to a folder that is removed at the end;
# on a RAM disk when there is one, where the bulletins' syncs cost nothing.
scratch_base=$build
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_base=/dev/shm; fi
scratch=$(mktemp -d "$scratch_base/freshet-fuzz.XXXXXX")
trap 'rm -rf "$probe_dir" "$scratch"' EXIT

failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  cp "$source_dir/fuzz/corpus/$target"/* "$corpus/"
  echo "fuzz: $target for $seconds s (corpus $corpus)"
  status=0
  TMPDIR=$scratch "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs)' "$log" | sed 's/^/  /' || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target FAILED (status $status); the end of $log:"
    tail -n 40 "$log" | sed 's/^/  /'
    ls "$artifacts" | sed 's/^/  artifact: /' || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: every target ran $seconds s without a failure"

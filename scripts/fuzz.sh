#!/usr/bin/env bash
# Runs every libFuzzer target (or those named) under AddressSanitizer and UBSan, from the
# seed corpus in fuzz/corpus, for a given time or number of runs each. The test command
# runs the targets of fuzz/ for a few seconds each; long runs are made by hand.
#
#   scripts/fuzz.sh [--time SECONDS | --runs COUNT] [--jobs N] [target...]
#
# Targets run N at a time (default 2), each in one process. What a target finds is left
# in build-fuzz/findings/; the run then ends non-zero. The grown corpus stays in
# build-fuzz/corpus/ for the next run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
limit=(-max_total_time=600)
jobs=2
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  targets=(wav_reader_fuzz framing_fuzz firmware_image_fuzz command_arguments_fuzz)
fi

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
  -DVESPARO_FUZZ_BUILD=ON -DVESPARO_BUILD_SHELL=OFF -DVESPARO_BUILD_TESTS=OFF \
  -DVESPARO_BUILD_BENCH=OFF -DVESPARO_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/findings" "$build/logs"
run_target() {
  local target=$1
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  if [ -d "$root/fuzz/corpus/${target%_fuzz}" ]; then
    cp -n "$root/fuzz/corpus/${target%_fuzz}"/* "$corpus/" 2>/dev/null || true
  fi
  local status=0
  "$build/fuzz/$target" "${limit[@]}" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "-artifact_prefix=$build/findings/$target-" "$corpus" \
    >"$build/logs/$target.log" 2>&1 || status=$?
  local runs
  runs=$(grep -ao 'stat::number_of_executed_units: [0-9]*' "$build/logs/$target.log" | tail -1 |
    grep -o '[0-9]*$' || echo "?")
  echo "$target: ${runs} runs, status $status (log: $build/logs/$target.log)"
  return $status
}

failed=0
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_target "$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if [ $failed -ne 0 ]; then
  echo "fuzz: a target found a fault; see $build/findings/" >&2
  exit 1
fi

#!/usr/bin/env bash
# The README's second command: install what is missing, build, run every suite.
# Ends non-zero when any suite fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
# Every build below fails on a compiler warning.
export VESPARO_WARNINGS_AS_ERRORS=ON
bash "$root/scripts/setup.sh"
# Everything the suites below run is built, whatever an earlier configure left in the cache.
bash "$root/scripts/build.sh" -DVESPARO_BUILD_TESTS=ON -DVESPARO_BUILD_FUZZ=ON -DVESPARO_BUILD_SHELL=ON

failed=()
run_suite() {
  local name=$1; shift
  echo "==> $name"
  if ! "$@"; then failed+=("$name"); fi
}

# A build that holds no tests fails rather than passes.
run_suite "native tests" ctest --test-dir "$build_dir" --no-tests=error --output-on-failure -j "$(nproc)"
run_suite "fuzz targets" bash "$root/scripts/fuzz.sh" --time 10 firmware_image_fuzz command_arguments_fuzz
run_suite "sanitizer tests" bash "$root/scripts/sanitizer-tests.sh"
run_suite "windows platform tests (wine)" bash "$root/scripts/windows-tests.sh"
run_suite "format check" bash "$root/scripts/format-check.sh"
run_suite "page tests" bash -c "cd '$root/web' && npm test"
run_suite "end-to-end tests" bash -c "cd '$root/e2e' && VESPARO_BUILD_DIR='$build_dir' npm test"

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all suites passed"

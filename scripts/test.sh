#!/usr/bin/env bash
# The README's second command: install what is missing, build, run every suite.
# Ends non-zero when any suite fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
# Every build below fails on a compiler warning.
export VESPARO_WARNINGS_AS_ERRORS=ON
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

failed=()
run_suite() {
  local name=$1; shift
  echo "==> $name"
  if ! "$@"; then failed+=("$name"); fi
}

run_suite "native tests" ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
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

#!/usr/bin/env bash
# Builds the Windows platform layer and its tests with MinGW-w64 and runs them under
# Wine, in a Wine prefix of their own that is removed afterwards. Ends non-zero when
# the build or a test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${WINDOWS_BUILD_DIR:-${BUILD_DIR:-$root/build}/windows}

# Without optimisation: it builds in about half the time and the tests gain nothing by it.
cmake -S "$root/src/platform/windows/tests" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE= -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
cmake --build "$build_dir"

prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask for a network.
# Without the 32-bit Wine the prefix's first start notes that syswow64's rundll32 is
# missing; nothing here is 32-bit.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# The summary shows the tests this system cannot run (links and junctions under Wine).
GTEST_BRIEF=1 ctest --test-dir "$build_dir" --no-tests=error --output-on-failure --verbose

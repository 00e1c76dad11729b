#!/usr/bin/env bash
# Builds the page and the program into build/ (BUILD_DIR overrides). Compiler warnings fail
# the build when VESPARO_WARNINGS_AS_ERRORS=ON (the test command sets it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DVESPARO_WARNINGS_AS_ERRORS=${VESPARO_WARNINGS_AS_ERRORS:-OFF}" "$@"
cmake --build "$build_dir"

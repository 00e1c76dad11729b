#!/usr/bin/env bash
# Starts the built program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
program="$build_dir/src/shell/vesparo-librarian"
if [ ! -x "$program" ]; then
  echo "run: $program is missing; build first (bash scripts/start.sh or bash scripts/build.sh)." >&2
  exit 1
fi
# The web engine refuses to start as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$program" "$@"

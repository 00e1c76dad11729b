#!/usr/bin/env bash
# Starts the built program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
program="$build_dir/src/shell/vesparo-librarian"
if [ ! -x "$program" ]; then
  echo "run: the window program is not part of this build yet; the libraries and tests are." >&2
  exit 0
fi
# The web engine refuses to start as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$program" "$@"

#!/usr/bin/env bash
# Starts the built program against the simulated pedal instead of a real one.
# The simulator's folder lives only as long as the program runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
simulator="$build_dir/tools/pedalsim/pedalsim"
if [ ! -x "$simulator" ]; then
  echo "run-with-pedalsim: build first (bash scripts/start.sh or bash scripts/build.sh)." >&2
  exit 1
fi

sim_dir=$(mktemp -d "${TMPDIR:-/tmp}/vesparo-pedalsim.XXXXXX")
"$simulator" --dir "$sim_dir" &
sim_pid=$!
stop_simulator() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -rf "$sim_dir"
}
trap stop_simulator EXIT

for _ in $(seq 100); do
  [ -S "$sim_dir/hid.sock" ] && break
  sleep 0.1
done
echo "run-with-pedalsim: simulated pedal in $sim_dir (control socket: $sim_dir/control.sock)"
VESPARO_SIMULATOR="$sim_dir" BUILD_DIR="$build_dir" bash "$root/scripts/run.sh" "$@"

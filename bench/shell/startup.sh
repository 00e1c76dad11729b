#!/usr/bin/env bash
# Start-up to page loaded: the program beside a bare Qt WebEngine window loading
# one small page, measured by hyperfine. The target is a ratio of 1.3 or less.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
command -v hyperfine >/dev/null || { echo "startup: hyperfine is missing (scripts/setup.sh)" >&2; exit 1; }

home=$(mktemp -d "${TMPDIR:-/tmp}/vesparo-bench-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
report="$build_dir/startup-bench.json"
hyperfine --warmup 2 --runs "${RUNS:-15}" --export-json "$report" \
  -n "bare Qt WebEngine window" "node '$root/bench/shell/until_loaded.mjs' '$build_dir/bench/shell/bare-webengine-window' '$home'" \
  -n "vesparo-librarian" "node '$root/bench/shell/until_loaded.mjs' '$build_dir/src/shell/vesparo-librarian' '$home'"
node -e '
  const [bare, program] = require(process.argv[1]).results;
  const ratio = program.mean / bare.mean;
  console.log(`start-up to page loaded: ${(program.mean * 1000).toFixed(0)} ms against ${(bare.mean * 1000).toFixed(0)} ms, ratio ${ratio.toFixed(2)} (target 1.30 or less)`);
' "$report"

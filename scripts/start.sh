#!/usr/bin/env bash
# The README's first command: install what is missing, build, start the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exec "$root/scripts/run.sh" "$@"

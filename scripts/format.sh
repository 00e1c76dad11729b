#!/usr/bin/env bash
# Formats our own code: the page's and the tests' scripts with Prettier (web/'s
# pinned copy, settings in .prettierrc.json), the C++ with clang-format
# (.clang-format). With --check it changes nothing and fails when a file would change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=false
if [ "${1:-}" = "--check" ]; then check=true; fi

prettier="$root/web/node_modules/.bin/prettier"
if [ ! -x "$prettier" ]; then
  echo "format: $prettier is missing; run scripts/setup.sh first" >&2
  exit 1
fi
script_globs=('web/src/**/*.ts' 'web/test/**/*.ts' 'web/*.ts' 'e2e/**/*.mjs' 'bench/page/*.mjs' 'bench/page/*.ts')
mapfile -d '' cpp_files < <(find src tests tools bench fuzz -type f \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)

status=0
if $check; then
  "$prettier" --check --log-level warn "${script_globs[@]}" || status=1
  clang-format --style=file --dry-run -Werror "${cpp_files[@]}" || status=1
  if [ "$status" -ne 0 ]; then echo "format: run scripts/format.sh to format these files" >&2; fi
else
  "$prettier" --write --log-level warn "${script_globs[@]}"
  clang-format --style=file -i "${cpp_files[@]}"
fi
exit "$status"

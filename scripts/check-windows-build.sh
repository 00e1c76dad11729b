#!/usr/bin/env bash
# Cross-compiles the Windows platform layer with MinGW-w64 and links it against the
# Windows libraries it names, so it keeps building although it cannot run here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the header-only libraries the layer uses are offered from the host, nothing else
# of the host's include folder.
mkdir -p "$work/include"
for library in fmt nlohmann; do
  header_dir=$(pkg-config --variable=includedir "$library" 2>/dev/null || true)
  for dir in "$header_dir" /usr/include; do
    if [ -n "$dir" ] && [ -d "$dir/$library" ]; then
      ln -s "$dir/$library" "$work/include/$library"
      break
    fi
  done
done

flags=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -DFMT_HEADER_ONLY -DUNICODE -D_UNICODE
  -I "$root/src" -isystem "$work/include")
objects=()
for source in "$root"/src/platform/windows/*.cpp "$root/tests/drive_finder/windows_build_check.cpp"; do
  object="$work/$(basename "$source" .cpp).o"
  echo "  $compiler ${source#"$root"/}"
  "$compiler" "${flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
"$compiler" -static -o "$work/windows_build_check.exe" "${objects[@]}" -lsetupapi -lcfgmgr32
echo "windows layer builds and links"

#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages from
# scripts/packages.txt and the page's npm packages. Safe to run again at any time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

missing=()
while read -r package; do
  case "$package" in ''|'#'*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done < "$root/scripts/packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Node.js 20 or later cannot come from Debian 12's archive; never install Debian's
# older nodejs over it.
if ! command -v node >/dev/null 2>&1; then
  echo "setup: Node.js 20 or later is required and was not found (see README.md)." >&2
  exit 1
fi
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "setup: Node.js 20 or later is required; found $(node --version) (see README.md)." >&2
  exit 1
fi

# npm packages, reinstalled only when a lock file changed.
for folder in web e2e; do
  [ -f "$root/$folder/package-lock.json" ] || continue
  stamp="$root/$folder/node_modules/.installed-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$root/$folder/package-lock.json" "$stamp"; then
    (cd "$root/$folder" && npm ci --no-audit --no-fund)
    cp "$root/$folder/package-lock.json" "$stamp"
  fi
done

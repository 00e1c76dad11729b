#!/usr/bin/env bash
# Installs the built Debian package into a clean Debian 12 root and starts the program
# there: it must load its page and end with status 0 on SIGTERM. Run by hand, as root,
# with the Debian mirror reachable (not part of the test command):
#
#   packaging/check-clean-install.sh [package.deb]
#
# Without an argument the package is built first (cpack in build/). The root is made
# once by debootstrap and kept in build-clean-root/base for later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
work=${CLEAN_ROOT_DIR:-$root/build-clean-root}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

package=${1:-}
if [ -z "$package" ]; then
  (cd "$build_dir" && cpack -G DEB >/dev/null)
  package=$(ls -t "$build_dir"/vesparo-librarian_*.deb | head -1)
fi
package=$(realpath "$package")

if [ ! -x "$work/base/bin/sh" ]; then
  rm -rf "$work/base"
  mkdir -p "$work"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror"
fi

# Every run starts from the untouched base.
target="$work/run"
rm -rf "$target"
cp -a "$work/base" "$target"
mounted=()
cleanup() {
  for (( i=${#mounted[@]}-1; i>=0; i-- )); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  rm -rf "$target"
}
trap cleanup EXIT
for fs in proc sys dev; do
  mount --bind "/$fs" "$target/$fs"
  mounted+=("$target/$fs")
done
cp /etc/resolv.conf "$target/etc/resolv.conf"
cp "$package" "$target/tmp/"

chroot "$target" apt-get update -q
DEBIAN_FRONTEND=noninteractive chroot "$target" apt-get install -y -q \
  "/tmp/$(basename "$package")"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
chroot "$target" env -i HOME=/root PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
  QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$port" \
  XDG_RUNTIME_DIR=/tmp vesparo-librarian >"$work/program.log" 2>&1 &
program=$!

loaded=no
for _ in $(seq 1 120); do
  if python3 - "$port" <<'PY' 2>/dev/null; then loaded=yes; break; fi
import json, sys, urllib.request
pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/json/list", timeout=2))
sys.exit(0 if any(p.get("url", "").startswith("app://localhost/") for p in pages) else 1)
PY
  sleep 1
done

kill -TERM "$program" 2>/dev/null || true
status=0
wait "$program" || status=$?
if [ "$loaded" != yes ]; then
  echo "clean install: the program did not load its page; its output:" >&2
  cat "$work/program.log" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "clean install: the program ended with status $status on SIGTERM" >&2
  cat "$work/program.log" >&2
  exit 1
fi
echo "clean install: $(basename "$package") installs in a clean Debian 12 root, loads its page and ends with status 0"

#!/usr/bin/env bash
# Fails when a file of ours is not formatted as scripts/format.sh would leave it.
set -euo pipefail
exec bash "$(dirname "$0")/format.sh" --check

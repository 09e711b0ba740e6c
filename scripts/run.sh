#!/usr/bin/env bash
# Installs what is needed, builds Tunox Backup and runs it with the
# arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/TunoxBackup" "$@"

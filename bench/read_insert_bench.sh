#!/usr/bin/env bash
# Builds the benchmark (in the release tree, as bench/run.sh does) and
# runs it against the test servers of scripts/servers.sh. When their
# variables are not set, the servers are started for the run and stopped
# afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
# A tree configured before bench/ existed learns of it here.
cmake "$root/build/release" > /dev/null
ninja -C "$root/build/release" tunox_read_insert_bench > /dev/null
work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
if [[ -z "${TUNOX_PG_PORT:-}" || -z "${TUNOX_MYSQL_PORT:-}" ]]; then
  cleanup() { rm -rf "$work"; "$root/scripts/servers.sh" stop; }
  trap cleanup EXIT
  "$root/scripts/servers.sh" start
  eval "$("$root/scripts/servers.sh" env)"
else
  trap cleanup EXIT
fi
"$root/build/release/bench/tunox_read_insert_bench" "$work"

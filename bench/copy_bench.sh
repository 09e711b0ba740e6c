#!/usr/bin/env bash
# The SQLite part of bench/run.sh alone: the backup of an SQLite source (a
# file copy) against cp, on a file of SIZE_MB megabytes (default 1024),
# ROUNDS runs each (default 3), median and peak memory of each, and the
# ratio backup/cp.
#   bench/copy_bench.sh [SIZE_MB] [ROUNDS]
set -euo pipefail
exec "$(dirname "$0")/run.sh" --only sqlite --copy-mb "${1:-1024}" --runs "${2:-3}"

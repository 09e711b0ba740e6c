#!/usr/bin/env bash
# Compares the SQLite file copy of Tunox Backup (CopyFileTo, measured through
# a whole run of the release program) with cp, on a file of SIZE_MB
# megabytes (default 1024) in a temporary folder on the same file system.
# Prints the best of ROUNDS runs of each, and the ratio program/cp.
#   bench/copy_bench.sh [SIZE_MB] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-1024}
rounds=${2:-3}
"$root/scripts/build.sh" release
program="$root/build/release/TunoxBackup"

work=$(mktemp -d "${TMPDIR:-/tmp}/tunox-copy-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "making a ${size_mb} MB source file in $work"
head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$work/source.sq3"
printf '[DB]\nProtocol=sqlite\nDatabase=%s\n' "$work/source.sq3" > "$work/bench.ini"

now_ns() { date +%s%N; }
best_cp=0
best_program=0
for ((round = 1; round <= rounds; round++)); do
  rm -f "$work/cp.sq3" "$work/program.sq3"
  sync
  start=$(now_ns); cp "$work/source.sq3" "$work/cp.sq3"; took=$(( $(now_ns) - start ))
  if (( best_cp == 0 || took < best_cp )); then best_cp=$took; fi
  rm -f "$work/cp.sq3"
  sync
  start=$(now_ns); "$program" -i "$work/bench.ini" -b "$work/program.sq3" > "$work/run.log"; took=$(( $(now_ns) - start ))
  if (( best_program == 0 || took < best_program )); then best_program=$took; fi
done
cmp -s "$work/source.sq3" "$work/program.sq3" || { echo "copy differs from the source" >&2; cat "$work/run.log" >&2; exit 1; }

awk -v cp="$best_cp" -v pr="$best_program" -v mb="$size_mb" 'BEGIN {
  printf "cp:           %8.3f s  (%7.1f MB/s)\n", cp / 1e9, mb / (cp / 1e9)
  printf "TunoxBackup:  %8.3f s  (%7.1f MB/s)\n", pr / 1e9, mb / (pr / 1e9)
  printf "ratio TunoxBackup/cp: %.3f\n", pr / cp
}'

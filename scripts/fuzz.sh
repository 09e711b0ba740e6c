#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of fuzz/ (clang++, a tree of its own
# in build/fuzz).
#   fuzz.sh short            every target for TUNOX_FUZZ_SECONDS (default 10)
#                            seconds, from the seed corpus; part of test.sh
#   fuzz.sh long [seconds]   every target for the given seconds (default 600),
#                            keeping what it learns in build/fuzz/corpus
#   fuzz.sh build            only builds the targets
# A target that breaks a property or crashes leaves its input in
# build/fuzz/artifacts/ and the script fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-short}
build="$root/build/fuzz"

if [[ ! -f "$build/build.ninja" ]]; then
  CXX=clang++ CC=clang cmake -S "$root" -B "$build" -G Ninja -DTUNOX_FUZZ=ON >/dev/null
fi
ninja -C "$build" --quiet
[[ $mode == build ]] && exit 0

case "$mode" in
  short) seconds=${TUNOX_FUZZ_SECONDS:-10} ;;
  long) seconds=${2:-600} ;;
  *) echo "fuzz.sh: unknown mode $mode (short, long [seconds], build)" >&2; exit 2 ;;
esac

mkdir -p "$build/artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for target in "$build"/fuzz/*_fuzzer; do
  name=$(basename "$target")
  seeds="$root/fuzz/corpus/$name"
  # New inputs go to the first folder; the seeds in the repository are only read.
  if [[ $mode == long ]]; then work="$build/corpus/$name"; else work="$scratch/$name"; fi
  mkdir -p "$work" "$seeds"
  echo "== fuzz: $name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$target" "$work" "$seeds" \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$build/artifacts/$name-" \
      >"$scratch/$name.log" 2>&1; then
    echo "fuzz: $name FAILED; its input is in $build/artifacts/" >&2
    tail -n 40 "$scratch/$name.log" >&2
    status=1
  else
    grep -E '^#[0-9]+.*(DONE|pulse)' "$scratch/$name.log" | tail -n 1 || true
  fi
done
if [[ $status -eq 0 ]]; then echo "fuzz: every target ran clean"; fi
exit $status

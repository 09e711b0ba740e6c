#!/usr/bin/env bash
# Configures and builds one build tree: build.sh plain|asan
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-plain}
case "$kind" in
  plain) options=(-DTUNOX_SANITIZE=OFF) ;;
  asan) options=(-DTUNOX_SANITIZE=ON) ;;
  release) options=(-DTUNOX_SANITIZE=OFF -DTUNOX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release) ;;
  *) echo "build.sh: unknown build kind $kind" >&2; exit 2 ;;
esac
build="$root/build/$kind"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
fi
ninja -C "$build" --quiet

#!/usr/bin/env bash
# The project's C++ sources in the style of .clang-format:
#   format.sh check   fails, naming each file, when a file is not formatted
#   format.sh fix     formats every file in place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
case "${1:-check}" in
  check)
    status=0
    for file in "${files[@]}"; do
      clang-format --dry-run --Werror "$file" > /dev/null 2>&1 || { echo "format.sh: not formatted: $file"; status=1; }
    done
    [[ $status -eq 0 ]] && echo "format.sh: every file is formatted"
    exit $status ;;
  fix) clang-format -i "${files[@]}" ;;
  *) echo "format.sh: unknown mode $1 (check, fix)" >&2; exit 2 ;;
esac

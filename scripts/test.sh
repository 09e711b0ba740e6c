#!/usr/bin/env bash
# Installs what is needed, builds a plain and a sanitized tree, starts the
# test database servers on loopback and runs every test on both trees.
# The exit status is the result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" plain
"$root/scripts/build.sh" asan

if [[ -x "$root/scripts/servers.sh" ]]; then
  trap '"$root/scripts/servers.sh" stop' EXIT
  "$root/scripts/servers.sh" start
  eval "$("$root/scripts/servers.sh" env)"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
# The fuzz targets' short run comes first, so that the test runner's
# summary closes the output.
echo "== format: every C++ file in the style of .clang-format"
"$root/scripts/format.sh" check || status=1
echo "== fuzz: short run of every target"
"$root/scripts/fuzz.sh" short || status=1
# Tests that can reach the shared MariaDB server hold a CTest resource lock
# (tests/CMakeLists.txt), so they run one at a time beside the unit tests.
# A failed test is run once more: MariaDB 10.11 (Debian 12) itself
# segfaults now and then in ha_maria::drop_table while catalogue queries
# meet DDL, which takes the test's server away mid-test ("Lost connection
# to server during query"). The first failure stays in the output; a test
# that fails twice fails the run.
for kind in plain asan; do
  echo "== tests: $kind build"
  ctest --test-dir "$root/build/$kind" --output-on-failure -j "$(nproc)" --repeat until-pass:2 || status=1
done
exit $status

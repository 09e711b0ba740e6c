#!/usr/bin/env bash
# Installs what is needed, builds a plain and a sanitized tree, starts the
# test database servers on loopback and runs every test on both trees.
# The exit status is the result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
"$root/scripts/build.sh" plain
"$root/scripts/build.sh" asan

# Starts each test server that is not running (one that crashed comes back
# on a new port) and exports where they are.
start_servers() {
  "$root/scripts/servers.sh" start
  eval "$("$root/scripts/servers.sh" env)"
}
trap '"$root/scripts/servers.sh" stop' EXIT
start_servers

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
# A failed test that reaches a real MariaDB or PostgreSQL server (its output
# carries the mark of tests/support/server_use.h) is run once more: MariaDB
# 10.11 (Debian 12) itself segfaults now and then in ha_maria::drop_table
# while catalogue queries meet DDL, which takes the test's server away
# mid-test ("Lost connection to server during query"). A test of the program
# alone, or against the project's own TDS test server (deterministic), is
# never run twice: its failure may be an intermittent fault of the program's
# own threads. The first failure stays in the output; every rerun
# is listed at the end; a test that fails twice fails the run.
reruns=()
passed=0
failed=0
run_tests() {
  local kind=$1
  local build="$root/build/$kind"
  local junit="$build/test-results.xml"
  echo "== tests: $kind build"
  if ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --output-junit "$junit"; then
    passed=$((passed + $(python3 "$root/scripts/failed_tests.py" "$junit" count)))
    return 0
  fi
  local total all server
  total=$(python3 "$root/scripts/failed_tests.py" "$junit" count)
  mapfile -t all < <(python3 "$root/scripts/failed_tests.py" "$junit")
  mapfile -t server < <(python3 "$root/scripts/failed_tests.py" "$junit" server)
  passed=$((passed + total - ${#all[@]}))
  failed=$((failed + ${#all[@]} - ${#server[@]}))
  [[ ${#all[@]} -eq 0 ]] && { status=1; return; }  # ctest failed without a failed test
  [[ ${#server[@]} -ne ${#all[@]} ]] && status=1
  # A crash takes the shared server away for every test after it: start
  # again whatever is no longer running before the reruns.
  [[ ${#server[@]} -gt 0 ]] && start_servers
  local name
  for name in "${server[@]}"; do
    local pattern
    pattern="^$(printf '%s' "$name" | sed 's/[][\\.*^$+?(){}|]/\\&/g')\$"
    echo "== rerun ($kind): $name"
    if ctest --test-dir "$build" --output-on-failure -R "$pattern"; then
      reruns+=("$kind: $name (failed, then passed when run again)")
      passed=$((passed + 1))
    else
      reruns+=("$kind: $name (failed twice)")
      failed=$((failed + 1))
      status=1
    fi
  done
}
for kind in plain asan; do
  [[ $kind == plain ]] || start_servers
  run_tests "$kind"
done
if [[ ${#reruns[@]} -gt 0 ]]; then
  echo "== tests that reach a MariaDB or PostgreSQL server and were run a second time:"
  printf '  %s\n' "${reruns[@]}"
fi
echo "tests: $passed passed, $failed failed"
exit $status

#!/usr/bin/env bash
# Installs the Debian packages that Tunox Backup needs:
#   deps.sh run    what building and running the program need (compiler,
#                  CMake, the database client libraries with their headers,
#                  sqlite3 for the demonstration)
#   deps.sh test   all of that, and what the tests need besides (GoogleTest,
#                  the MariaDB and PostgreSQL servers, clang for the
#                  sanitizers and the fuzz targets, clang-format) (default)
# Idempotent: does nothing (and says nothing) when all are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev libsqlite3-0 sqlite3
  libpq-dev libpq5
  libmariadb-dev libmariadb3
  freetds-dev libsybdb5
)
case "${1:-test}" in
  run) ;;
  test)
    packages+=(
      libgtest-dev googletest
      postgresql postgresql-client
      mariadb-server mariadb-client
      clang libclang-rt-dev clang-format
      python3 iproute2 time tzdata
    ) ;;
  *) echo "deps.sh: unknown set $1 (run, test)" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "deps.sh: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
echo "deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Package scripts must not start system-wide servers: the tests run their own.
policy=/usr/sbin/policy-rc.d
created_policy=0
if [[ ! -e $policy ]]; then
  printf '#!/bin/sh\nexit 101\n' > "$policy" && chmod +x "$policy" && created_policy=1
fi
trap '[[ $created_policy -eq 1 ]] && rm -f "$policy"' EXIT
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

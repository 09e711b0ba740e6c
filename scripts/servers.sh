#!/usr/bin/env bash
# Test database servers on loopback, each in a throwaway directory:
#   servers.sh start   start MariaDB and PostgreSQL (does nothing when running)
#   servers.sh stop    stop both and remove their directory
#   servers.sh env     print the export lines that the integration tests read
# State directory: $TUNOX_SERVERS_DIR, default <repo>/build/servers, so that
# several work trees run servers of their own. A system-wide server is never
# touched: everything runs from the state directory on ports of its own.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
state=${TUNOX_SERVERS_DIR:-$root/build/servers}
pg_bin=${TUNOX_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
database=tunox_test
user=tunox
# A password with a blank and a quote, so that every client path quotes it.
password="tunox pw'7"

log() { echo "servers.sh: $*" >&2; }
die() { log "$*"; exit 1; }

is_root() { [[ $(id -u) -eq 0 ]]; }

# Runs a command as the unprivileged owner of a server when we are root.
as_user() {
  local who=$1; shift
  if is_root; then runuser -u "$who" -- "$@"; else "$@"; fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# The directory with data and sockets: inside the state directory when the
# server users can reach it and socket paths stay short, else under /tmp.
runtime_dir() {
  if [[ -L $state/run || -d $state/run ]]; then
    readlink -f "$state/run"
    return
  fi
  mkdir -p "$state"
  local candidate=$state/run
  local reachable=1
  if is_root; then
    runuser -u mysql -- test -x "$state" 2>/dev/null || reachable=0
    runuser -u postgres -- test -x "$state" 2>/dev/null || reachable=0
  fi
  if [[ $reachable -eq 1 && ${#candidate} -le 60 ]]; then
    mkdir -p "$candidate"
  else
    local temp
    temp=$(mktemp -d /tmp/tunox-servers.XXXXXX)
    chmod 755 "$temp"
    ln -s "$temp" "$candidate"
  fi
  readlink -f "$candidate"
}

pid_alive() { [[ -f $1 ]] && kill -0 "$(cat "$1")" 2>/dev/null; }

sql_quote() { printf "%s" "$1" | sed "s/'/''/g"; }

# --- MariaDB ---------------------------------------------------------------

mysql_running() { pid_alive "$run/mysql/mariadbd.pid"; }

mysql_client() {
  mariadb --no-defaults --protocol=socket --socket="$run/mysql/mysqld.sock" -uroot "$@"
}

start_mysql() {
  local dir=$run/mysql
  if mysql_running && [[ -f $dir/ready ]]; then return; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  local owner=mysql
  is_root || owner=$(id -un)
  chown "$owner" "$dir"
  local port
  port=$(free_port)
  echo "$port" > "$state/mysql.port"
  local user_option=()
  is_root && user_option=(--user=mysql)
  mariadb-install-db --no-defaults --datadir="$dir/data" "${user_option[@]}" \
    --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
    > "$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; die "mariadb-install-db failed"; }
  # setsid: the server must not belong to the caller's process group.
  setsid mariadbd --no-defaults "${user_option[@]}" --datadir="$dir/data" \
    --socket="$dir/mysqld.sock" --pid-file="$dir/mariadbd.pid" --port="$port" \
    --bind-address=127.0.0.1 --skip-name-resolve --log-error="$dir/error.log" \
    --max-allowed-packet=256M --innodb-buffer-pool-size=256M --innodb-log-file-size=256M \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    < /dev/null > /dev/null 2>&1 &
  local tries=0
  until mysql_client -e "SELECT 1" > /dev/null 2>&1; do
    tries=$((tries + 1))
    if [[ $tries -gt 120 ]]; then
      cat "$dir/error.log" >&2 || true
      die "MariaDB did not start"
    fi
    sleep 0.5
  done
  local pw
  pw=$(sql_quote "$password")
  mysql_client <<SQL
CREATE DATABASE $database CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost';
SQL
  touch "$dir/ready"
  log "MariaDB on 127.0.0.1:$port"
}

stop_mysql() {
  local pidfile=$run/mysql/mariadbd.pid
  pid_alive "$pidfile" || return 0
  local pid
  pid=$(cat "$pidfile")
  kill "$pid"
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.5
  done
  kill -9 "$pid" 2>/dev/null || true
}

# --- PostgreSQL ------------------------------------------------------------

pg_running() { [[ -f $run/pg/data/postmaster.pid ]] && kill -0 "$(head -n 1 "$run/pg/data/postmaster.pid")" 2>/dev/null; }

pg_client() {
  as_user postgres "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$run/pg" -p "$(cat "$state/pg.port")" -U postgres "$@"
}

# Two more login roles, with the test user's password, for the tests of
# row-level security: <user>_reader owns nothing and is bound by the
# policies; <user>_bypassrls may bypass them (an attribute that only a
# superuser gives). Made on every start, so that a server started before
# they existed gets them too.
ensure_pg_roles() {
  local pw
  pw=$(sql_quote "$password")
  pg_client -d postgres <<SQL
DO \$\$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '${user}_reader') THEN
    CREATE ROLE ${user}_reader LOGIN PASSWORD '$pw';
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '${user}_bypassrls') THEN
    CREATE ROLE ${user}_bypassrls LOGIN BYPASSRLS PASSWORD '$pw';
  END IF;
END \$\$;
SQL
}

start_pg() {
  local dir=$run/pg
  [[ -n $pg_bin && -x $pg_bin/initdb ]] || die "PostgreSQL server binaries not found (postgresql package)"
  if pg_running && [[ -f $dir/ready ]]; then
    ensure_pg_roles
    return
  fi
  if pg_running; then as_user postgres "$pg_bin/pg_ctl" -D "$dir/data" -m immediate stop > /dev/null 2>&1 || true; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  is_root && chown postgres "$dir"
  local port
  port=$(free_port)
  echo "$port" > "$state/pg.port"
  as_user postgres "$pg_bin/initdb" -D "$dir/data" -U postgres -E UTF8 --no-locale \
    --auth-local=trust --auth-host=scram-sha-256 > "$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; die "initdb failed"; }
  as_user postgres "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c shared_buffers=128MB" start > /dev/null \
    || { cat "$dir/server.log" >&2; die "PostgreSQL did not start"; }
  local pw
  pw=$(sql_quote "$password")
  pg_client -d postgres <<SQL
CREATE ROLE $user LOGIN CREATEDB PASSWORD '$pw';
CREATE DATABASE $database OWNER $user ENCODING 'UTF8' TEMPLATE template0;
SQL
  ensure_pg_roles
  touch "$dir/ready"
  log "PostgreSQL on 127.0.0.1:$port"
}

stop_pg() {
  [[ -f $run/pg/data/postmaster.pid ]] || return 0
  as_user postgres "$pg_bin/pg_ctl" -D "$run/pg/data" -m fast -w -t 60 stop > /dev/null 2>&1 || true
}

# --- commands --------------------------------------------------------------

print_env() {
  [[ -f $state/mysql.port && -f $state/pg.port ]] || die "servers are not started"
  printf 'export TUNOX_MYSQL_HOST=127.0.0.1\n'
  printf 'export TUNOX_MYSQL_PORT=%s\n' "$(cat "$state/mysql.port")"
  printf 'export TUNOX_MYSQL_USER=%q\n' "$user"
  printf 'export TUNOX_MYSQL_PASSWORD=%q\n' "$password"
  printf 'export TUNOX_MYSQL_DATABASE=%q\n' "$database"
  printf 'export TUNOX_PG_HOST=127.0.0.1\n'
  printf 'export TUNOX_PG_PORT=%s\n' "$(cat "$state/pg.port")"
  printf 'export TUNOX_PG_USER=%q\n' "$user"
  printf 'export TUNOX_PG_PASSWORD=%q\n' "$password"
  printf 'export TUNOX_PG_DATABASE=%q\n' "$database"
}

case "${1:-}" in
  start)
    command -v mariadbd > /dev/null || die "mariadbd not found (mariadb-server package)"
    run=$(runtime_dir)
    start_mysql
    start_pg
    ;;
  stop)
    if [[ -e $state/run ]]; then
      run=$(readlink -f "$state/run")
      stop_mysql
      stop_pg
      rm -rf "$run"
    fi
    rm -rf "$state"
    ;;
  env)
    print_env
    ;;
  *)
    echo "usage: servers.sh start|stop|env" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# The benchmark of Tunox Backup's main job, in one command:
#
#   bench/run.sh [--rows N] [--photo-mb M] [--seed S] [--runs R]
#                [--copy-mb C] [--only server|sqlite|layer]... [--keep]
#
# server  On PostgreSQL and MariaDB (scripts/servers.sh), a source database
#         of the application's schema with N rows (default 1,000,000) and
#         M MB of photos (default 500) is generated once; then, R times
#         (default 3) in turn: the backup (TunoxBackup with an INI file),
#         the server's dump tools, reading every table with the server's
#         own client to /dev/null, and inserting the backup's rows into a
#         new SQLite file alone (indexes made before the rows, and each
#         table's indexes made after its rows, as the backup does). Medians,
#         ratios and peak resident memory.
# sqlite  An SQLite source of C MB (default 1024): the backup (a file copy;
#         and of the same database in WAL mode, through SQLite's backup)
#         against cp, R times.
# layer   bench/read_insert_bench.sh: the access layer against the clients
#         and against bare SQLite, on 500,000 rows of about 1 KB.
# Without --only, all three run. The servers are started for the run and
# stopped afterwards unless their variables (scripts/servers.sh env) are
# set already; start them yourself to keep the generated databases for the
# next run. Work files go to $TUNOX_BENCH_DIR (default build/bench-work)
# and are removed at the end unless --keep is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

rows=1000000
photo_mb=500
seed=1
runs=3
copy_mb=1024
sections=()
keep=0
usage() { sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rows) rows=$2; shift 2 ;;
    --photo-mb) photo_mb=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --copy-mb) copy_mb=$2; shift 2 ;;
    --only) sections+=("$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) usage ;;
    *) echo "run.sh: unknown option $1" >&2; usage ;;
  esac
done
for number in "$rows" "$photo_mb" "$seed" "$runs" "$copy_mb"; do
  [[ $number =~ ^[0-9]+$ ]] || { echo "run.sh: not a number: $number" >&2; exit 2; }
done
(( runs >= 1 )) || { echo "run.sh: --runs must be at least 1" >&2; exit 2; }
[[ ${#sections[@]} -gt 0 ]] || sections=(server sqlite layer)
wants() { local s; for s in "${sections[@]}"; do [[ $s == "$1" ]] && return 0; done; return 1; }

"$root/scripts/deps.sh"
"$root/scripts/build.sh" release
cmake "$root/build/release" > /dev/null  # a tree configured before bench/ existed learns of it here
ninja -C "$root/build/release" --quiet TunoxBackup tunox_bench_generate tunox_bench_sqlite_insert
bin=$root/build/release
program=$bin/TunoxBackup
pg_bin=${TUNOX_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}

work=${TUNOX_BENCH_DIR:-$root/build/bench-work}
mkdir -p "$work"
work=$(cd "$work" && pwd)
started_servers=0
cleanup() {
  # The raw figures (label, nanoseconds, peak kB) outlive the work files.
  if [[ -f $work/results.txt ]]; then cp "$work/results.txt" "$root/build/bench-results.txt"; fi
  [[ $keep -eq 1 ]] || rm -rf "$work"
  if [[ $started_servers -eq 1 ]]; then "$root/scripts/servers.sh" stop; fi
}
trap cleanup EXIT
results=$work/results.txt
: > "$results"

# measure LABEL COMMAND...: runs the command once, appends "LABEL seconds
# peak-kB" to the results. Standard output of the command goes to
# $work/out.log, the measurement of /usr/bin/time -v to $work/time.log.
measure() {
  local label=$1; shift
  local start end
  sync
  start=$(date +%s%N)
  if ! /usr/bin/time -v -o "$work/time.log" "$@" > "$work/out.log" 2> "$work/err.log"; then
    echo "run.sh: $label failed: $*" >&2
    cat "$work/out.log" "$work/err.log" >&2
    exit 1
  fi
  end=$(date +%s%N)
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.log")
  echo "$label $(( end - start )) $peak" >> "$results"
}

# The backup's own output must say that it finished without an error.
check_backup_output() {
  if grep -q '^Error\|^E: ' "$work/out.log" || ! grep -q '^AutoBackup finish\.' "$work/out.log"; then
    echo "run.sh: the backup did not finish cleanly:" >&2
    cat "$work/out.log" >&2
    exit 1
  fi
}

# median LABEL [FIELD]: the median of a label's seconds (FIELD 2, default)
# or peak kB (FIELD 3) over the runs.
median() {
  awk -v label="$1" -v field="${2:-2}" '$1 == label {print $field}' "$results" | sort -n |
    awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# row LABEL NAME: one line of the table: median time, min-max, peak memory.
print_row() {
  local label=$1 name=$2
  awk -v label="$label" -v name="$name" -v med="$(median "$label")" -v rss="$(median "$label" 3)" '
    $1 == label { if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2; if ($3 > peak) peak = $3 }
    END { printf "  %-40s %9.2f s  %7.2f-%-7.2f %8.1f MB\n", name, med / 1e9, min / 1e9, max / 1e9, peak / 1024 }' "$results"
}

# ratio NAME A B LIMIT: median(A) / median(B), with the target it is held to.
print_ratio() {
  awk -v name="$1" -v a="$2" -v b="$3" -v limit="$4" 'BEGIN {
    r = a / b; printf "  %-44s %6.2f   (target <= %s: %s)\n", name, r, limit, (r <= limit ? "met" : "MISSED") }'
}

# The highest peak of the runs, against 48 MB plus twice the largest row.
print_memory() {
  local label=$1 largest_row=$2
  awk -v label="$label" '$1 == label && $3 > peak {peak = $3} END {print peak}' "$results" |
  awk -v row="$largest_row" '{ peak = $1
    limit = 48 * 1024 + 2 * row / 1024
    printf "  %-44s %6.1f MB (target <= 48 MB + 2 x largest row %.1f MB = %.1f MB: %s)\n",
      "backup peak resident memory", peak / 1024, row / 1048576, limit / 1024, (peak <= limit ? "met" : "MISSED") }'
}

start_servers_unless_running() {
  if [[ -z "${TUNOX_PG_PORT:-}" || -z "${TUNOX_MYSQL_PORT:-}" ]]; then
    started_servers=1
    "$root/scripts/servers.sh" start
    eval "$("$root/scripts/servers.sh" env)"
  fi
}

# --- server sources -----------------------------------------------------------

bench_server() {
  local server=$1 database=tunox_bench_r${rows}_p${photo_mb}_s${seed}
  local host port user password admin
  if [[ $server == postgresql ]]; then
    host=$TUNOX_PG_HOST port=$TUNOX_PG_PORT user=$TUNOX_PG_USER password=$TUNOX_PG_PASSWORD admin=$TUNOX_PG_DATABASE
  else
    host=$TUNOX_MYSQL_HOST port=$TUNOX_MYSQL_PORT user=$TUNOX_MYSQL_USER password=$TUNOX_MYSQL_PASSWORD admin=$TUNOX_MYSQL_DATABASE
  fi
  echo "== $server: source $database"
  TUNOX_BENCH_PASSWORD=$password "$bin/bench/tunox_bench_generate" --server "$server" --host "$host" \
    --port "$port" --user "$user" --admin-database "$admin" --database "$database" \
    --rows "$rows" --photo-mb "$photo_mb" --seed "$seed" | tail -n 1

  local ini=$work/$server.ini backup=$work/$server-backup.sq3
  printf '[DB]\nProtocol=%s\nHostName=%s\nPort=%s\nDatabase=%s\nUser=%s\nPassword=%s\n' \
    "$server" "$host" "$port" "$database" "$user" "$password" > "$ini"

  local tables
  tables=$("$root/build/release/bench/tunox_bench_generate" --list-tables)

  # The clients read the password from the environment, never from the command line.
  export PGPASSWORD=$password MYSQL_PWD=$password
  local read_script=$work/$server-read.sql table
  : > "$read_script"
  for table in $tables; do
    if [[ $server == postgresql ]]; then
      echo "COPY \"$table\" TO STDOUT;" >> "$read_script"
    else
      echo "SELECT * FROM \`$table\`;" >> "$read_script"
    fi
  done

  local rows_file=$work/$server-rows.bin largest_row=0
  for ((run = 1; run <= runs; run++)); do
    echo "   run $run of $runs"
    rm -f "$backup"
    measure "$server.backup" "$program" -i "$ini" -b "$backup"
    check_backup_output
    if (( run == 1 )); then # once
      # Once: the rows that the backup wrote, for inserting them alone.
      largest_row=$("$bin/bench/tunox_bench_sqlite_insert" extract "$backup" "$rows_file")
    fi
    if [[ $server == postgresql ]]; then
      measure "$server.dump_p" "$pg_bin/pg_dump" -h "$host" -p "$port" -U "$user" -d "$database" -Fp -f "$work/dump.sql"
      measure "$server.dump_c" "$pg_bin/pg_dump" -h "$host" -p "$port" -U "$user" -d "$database" -Fc -f "$work/dump.custom"
      measure "$server.read" "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U "$user" -d "$database" \
        -f "$read_script" -o /dev/null
    else
      measure "$server.dump_q" mariadb-dump --no-defaults --single-transaction --quick -h "$host" -P "$port" \
        -u "$user" --result-file="$work/dump.sql" "$database"
      measure "$server.read" sh -c 'exec mariadb --no-defaults --quick --batch -h "$1" -P "$2" -u "$3" "$4" < "$5" > /dev/null' \
        read "$host" "$port" "$user" "$database" "$read_script"
    fi
    rm -f "$work/dump.sql" "$work/dump.custom"
    rm -f "$work/insert.sq3"
    measure "$server.insert" "$bin/bench/tunox_bench_sqlite_insert" insert "$rows_file" "$work/insert.sq3"
    rm -f "$work/insert.sq3"
    measure "$server.insert_after" "$bin/bench/tunox_bench_sqlite_insert" insert "$rows_file" "$work/insert.sq3" \
      --indexes-after
    rm -f "$work/insert.sq3"
  done
  unset PGPASSWORD MYSQL_PWD
  rm -f "$rows_file" "$backup"
  echo "$largest_row" > "$work/$server.largest_row"
}

report_server() {
  local server=$1
  local largest_row
  largest_row=$(cat "$work/$server.largest_row")
  local backup read insert_after
  backup=$(median "$server.backup")
  read=$(median "$server.read")
  insert_after=$(median "$server.insert_after")
  echo
  echo "======== $server: $rows rows, $photo_mb MB of photos, median of $runs runs"
  echo "                                                 time    min-max         peak memory"
  print_row "$server.backup" "TunoxBackup"
  if [[ $server == postgresql ]]; then
    print_row "$server.dump_p" "pg_dump -Fp"
    print_row "$server.dump_c" "pg_dump -Fc"
    print_row "$server.read" "read every table (psql COPY)"
  else
    print_row "$server.dump_q" "mysqldump --single-transaction --quick"
    print_row "$server.read" "read every table (mariadb --quick)"
  fi
  print_row "$server.insert" "insert alone, indexes before the rows"
  print_row "$server.insert_after" "insert alone, indexes after the rows"
  if [[ $server == postgresql ]]; then
    print_ratio "backup / pg_dump -Fp" "$backup" "$(median "$server.dump_p")" 1.3
    print_ratio "backup / pg_dump -Fc" "$backup" "$(median "$server.dump_c")" 0.8
  else
    print_ratio "backup / mysqldump --quick" "$backup" "$(median "$server.dump_q")" 1.2
  fi
  # Reading and writing overlap: the backup should take about as long as
  # the slower of the two alone.
  print_ratio "backup / max(read, insert indexes after)" "$backup" "$(( read > insert_after ? read : insert_after ))" 1.15
  print_memory "$server.backup" "$largest_row"
}

# --- SQLite source --------------------------------------------------------------

bench_sqlite() {
  echo "== sqlite: a source file of $copy_mb MB"
  local source=$work/source.sq3 wal=$work/wal.sq3 copy=$work/copy.sq3 ini=$work/sqlite.ini wal_ini=$work/wal.ini
  # A real SQLite database (the program copies nothing else): 1 MB blobs of
  # random bytes in 64 KB pages, in rollback-journal mode; and the same
  # database in WAL mode, which is copied through SQLite's online backup.
  rm -f "$source" "$wal"
  sqlite3 "$source" "PRAGMA page_size=65536; PRAGMA journal_mode=DELETE; CREATE TABLE b(x BLOB);
    WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < $copy_mb)
    INSERT INTO b SELECT randomblob(1048576) FROM c;" > /dev/null
  cp "$source" "$wal"
  sqlite3 "$wal" "PRAGMA journal_mode=WAL;" > /dev/null
  printf '[DB]\nProtocol=sqlite\nDatabase=%s\n' "$source" > "$ini"
  printf '[DB]\nProtocol=sqlite\nDatabase=%s\n' "$wal" > "$wal_ini"
  for ((run = 1; run <= runs; run++)); do
    echo "   run $run of $runs"
    rm -f "$copy"
    measure sqlite.cp cp "$source" "$copy"
    rm -f "$copy"
    # The backup flushes its file to disk before it names it; cp does not.
    measure sqlite.cp_sync sh -c 'cp "$1" "$2" && sync "$2"' cp_sync "$source" "$copy"
    rm -f "$copy"
    measure sqlite.backup "$program" -i "$ini" -b "$copy"
    check_backup_output
    cmp -s "$source" "$copy" || { echo "run.sh: the backup differs from the SQLite source" >&2; exit 1; }
    rm -f "$copy"
    measure sqlite.wal "$program" -i "$wal_ini" -b "$copy"
    check_backup_output
    [[ $(sqlite3 "$copy" "PRAGMA integrity_check; SELECT count(*) FROM b;" | tr '\n' ' ') == "ok $copy_mb " ]] ||
      { echo "run.sh: the backup of the WAL source is not sound" >&2; exit 1; }
    rm -f "$copy" "$copy-wal" "$copy-shm"
  done
  rm -f "$source" "$wal" "$wal-wal" "$wal-shm"
}

report_sqlite() {
  echo
  echo "======== sqlite: a $copy_mb MB file, median of $runs runs"
  echo "                                                 time    min-max         peak memory"
  print_row sqlite.backup "TunoxBackup (file copy)"
  print_row sqlite.wal "TunoxBackup (WAL source, SQLite backup)"
  print_row sqlite.cp "cp"
  print_row sqlite.cp_sync "cp, then sync of the copy"
  print_ratio "backup / cp" "$(median sqlite.backup)" "$(median sqlite.cp)" 1.1
  awk -v a="$(median sqlite.backup)" -v b="$(median sqlite.cp_sync)" 'BEGIN {
    printf "  %-44s %6.2f   (no target)\n", "backup / (cp + sync)", a / b }'
  awk -v a="$(median sqlite.wal)" -v b="$(median sqlite.cp)" 'BEGIN {
    printf "  %-44s %6.2f   (no target)\n", "WAL source backup / cp", a / b }'
}

# --- run ------------------------------------------------------------------------

if wants server || wants layer; then start_servers_unless_running; fi
# Each part prints its table as soon as it is measured.
if wants server; then
  bench_server postgresql
  report_server postgresql
  bench_server mariadb
  report_server mariadb
fi
if wants sqlite; then
  bench_sqlite
  report_sqlite
fi
if wants layer; then
  echo
  echo "== access layer (bench/read_insert_bench.sh)"
  "$root/bench/read_insert_bench.sh"
fi

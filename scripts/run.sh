#!/usr/bin/env bash
# Installs what is needed, builds Tunox Backup and runs it with the
# arguments given. Without arguments it runs a demonstration: on first use
# it makes a small SQLite database, an INI file naming it and a few older
# backups in a demo folder outside the source tree, then backs the
# database up there, keeping the three newest older backups.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
"$root/scripts/build.sh" release
program="$root/build/release/TunoxBackup"

if [[ $# -eq 0 ]]; then
  demo="${TMPDIR:-/tmp}/tunox-demo"
  if [[ ! -f "$demo/Tunox.ini" ]]; then
    mkdir -p "$demo/Backup"
    rm -f "$demo/Tunox.sq3"
    sqlite3 "$demo/Tunox.sq3" <<'SQL'
CREATE TABLE param (ParNr INTEGER NOT NULL PRIMARY KEY, ParName VARCHAR(50), ValText VARCHAR(255));
INSERT INTO param VALUES (1, 'DB-Version', 'V4.3.26100');
CREATE TABLE bauteil (ID INTEGER NOT NULL PRIMARY KEY, Bezeichnung VARCHAR(100), Anzahl INTEGER);
INSERT INTO bauteil VALUES (1, 'Widerstand 10k', 250), (2, 'Kondensator 100nF', 120), (3, 'NE555', 12);
SQL
    printf '[DB]\nProtocol=sqlite\nDatabase=%s\n' "$demo/Tunox.sq3" > "$demo/Tunox.ini"
    # Older backups, one a day, so that the rotation has something to do.
    for days in 1 2 3 4 5; do
      older="$demo/Backup/$(date -d "-$days days" +%y%m%d) Backup.sq3"
      cp "$demo/Tunox.sq3" "$older"
      touch -d "-$days days" "$older"
    done
    echo "run.sh: made the demo database and INI file in $demo"
  fi
  set -- -i "$demo/Tunox.ini" -b "$demo/Backup" -c 3 -v
  echo "run.sh: $program $*"
fi
exec "$program" "$@"

#!/usr/bin/python3
"""A small TDS 7.2-7.4 server over an SQLite database, for tests.

It stands in for Microsoft SQL Server where none can run: a client such
as FreeTDS DB-Library logs in without TLS, sends SQL batches and reads
results as from SQL Server, while the data lives in SQLite.

    tds_server.py --user U --password P --database NAME
                  [--sqlite FILE] [--init-sql FILE] [--port N]
                  [--default-database NAME --default-sqlite FILE]
                  [--port-file FILE] [--stop-on-stdin-eof] [--verbose]

It listens on 127.0.0.1 only. The port (0 = any free one) is printed as
the first line on standard output and, with --port-file, written to that
file once the server listens. Without --sqlite the database is a
throwaway file that disappears when the server stops. --init-sql runs an
SQL script (SQLite syntax) on the database before the first client.
--default-database names a second database, in --default-sqlite, where a
login that names no database goes (as SQL Server sends it to the login's
default database); USE switches between the two.

It stops on SIGTERM or SIGINT, when its parent process ends, and with
--stop-on-stdin-eof when its standard input closes, so that a test that
dies does not leave it behind.
"""

import argparse
import logging
import os
import signal
import socket
import sqlite3
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import sqlite_backend  # noqa: E402
from tds_session import Session, Settings  # noqa: E402

log = logging.getLogger("tds")


def _parse_arguments(argv):
    parser = argparse.ArgumentParser(description="TDS test server over SQLite")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--database", required=True, help="the database name clients log in to")
    parser.add_argument("--sqlite", help="SQLite database file (default: a throwaway file)")
    parser.add_argument("--init-sql", help="SQL script run on the database at start")
    parser.add_argument("--default-database", help="where a login without a database goes")
    parser.add_argument("--default-sqlite", help="SQLite file of --default-database")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", help="file that receives the port once listening")
    parser.add_argument("--stop-on-stdin-eof", action="store_true")
    parser.add_argument("--verbose", action="store_true", help="log logins and batches")
    arguments = parser.parse_args(argv)
    if bool(arguments.default_database) != bool(arguments.default_sqlite):
        parser.error("--default-database and --default-sqlite go together")
    return arguments


def _run_init_script(path, script_path):
    with open(script_path, encoding="utf-8") as script:
        text = script.read()
    connection = sqlite_backend.open_database(path)
    try:
        connection.executescript(text)
    finally:
        connection.close()


def _write_port_file(path, port):
    # Written under another name and renamed, so a reader never sees a
    # half-written file.
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="ascii") as handle:
        handle.write(f"{port}\n")
    os.replace(temporary, path)


class _Lifetime:
    """Ends the server from any thread, removing its throwaway database."""

    def __init__(self):
        self.scratch = None
        self.database_path = None

    def stop(self):
        if self.scratch is not None:
            self.scratch.cleanup()
        elif self.database_path is not None:
            # Sessions end without closing their connections: move what
            # the write-ahead log holds into the database file, so that
            # the file alone is complete for whoever reads it next.
            try:
                connection = sqlite3.connect(self.database_path, timeout=1)
                connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
                connection.close()
            except sqlite3.Error:
                pass
        logging.shutdown()
        sys.stdout.flush()
        # Threads that serve clients may sit in a blocking read: leave at
        # once rather than wait for them.
        os._exit(0)

    def watch_parent(self, parent):
        # A test that crashes or is killed cannot stop its server; its
        # server notices that it was handed to another parent.
        while os.getppid() == parent:
            time.sleep(0.5)
        self.stop()

    def watch_stdin(self):
        try:
            while sys.stdin.buffer.read(65536):
                pass
        finally:
            self.stop()


def main(argv):
    arguments = _parse_arguments(argv)
    logging.basicConfig(stream=sys.stderr, format="tds_server: %(message)s",
                        level=logging.INFO if arguments.verbose else logging.WARNING)
    lifetime = _Lifetime()
    sqlite_path = arguments.sqlite
    if not sqlite_path:
        lifetime.scratch = tempfile.TemporaryDirectory(prefix="tds_server_")
        sqlite_path = os.path.join(lifetime.scratch.name, "database.sqlite")
    else:
        lifetime.database_path = sqlite_path
    if arguments.init_sql:
        _run_init_script(sqlite_path, arguments.init_sql)

    signal.signal(signal.SIGTERM, lambda _number, _frame: lifetime.stop())
    signal.signal(signal.SIGINT, lambda _number, _frame: lifetime.stop())
    threading.Thread(target=lifetime.watch_parent, args=(os.getppid(),), daemon=True).start()
    if arguments.stop_on_stdin_eof:
        threading.Thread(target=lifetime.watch_stdin, daemon=True).start()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", arguments.port))
    listener.listen(16)
    port = listener.getsockname()[1]
    print(port, flush=True)
    if arguments.port_file:
        _write_port_file(arguments.port_file, port)
    log.info("listening on 127.0.0.1:%d, SQLite database %s", port, sqlite_path)

    settings = Settings(sqlite_path, arguments.user, arguments.password, arguments.database,
                        arguments.default_database, arguments.default_sqlite)
    while True:
        client, _address = listener.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=Session(client, settings).run, daemon=True).start()


if __name__ == "__main__":
    main(sys.argv[1:])

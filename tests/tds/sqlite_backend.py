"""The SQLite side: opening the database, result column types, catalogue.

A TDS result announces its column types (COLMETADATA) before the first
row. They come from the declared types of the SQLite columns, mapped the
way the application's schema uses them; a column without a declared type
(an expression such as COUNT(*)) is typed from its values.
"""

import re
import sqlite3

from sql_mapping import catalog_table_name
from tds_tokens import NVARCHAR_MAX_CHARACTERS, ColumnType

SCHEMA_NAME = "dbo"
_RESULT_PROBE_VIEW = "tds_result_probe"


def open_database(path):
    """A connection in autocommit mode: the client's BEGIN/COMMIT decide.

    WAL lets one session read a table while another writes, as two
    sessions of SQL Server can (a backup reads a table while its status
    row is written); the busy timeout lets a writer wait for another.
    """
    connection = sqlite3.connect(path, isolation_level=None, timeout=30,
                                 check_same_thread=False)
    connection.execute("PRAGMA journal_mode=WAL")
    return connection


_SIZED = re.compile(r"\(\s*(\d+)\s*\)")


def column_type_for_declared(declared):
    """The TDS type of a column declared so in SQLite; None when undeclared.

    INTEGER -> int, BIGINT -> bigint, DOUBLE/REAL/FLOAT -> float,
    VARCHAR(n) -> nvarchar(n) (nvarchar(max) above 4000 or without n),
    TEXT/JSON -> nvarchar(max), BLOB -> varbinary(max),
    DATE/DATETIME -> datetime, DATETIME2 -> datetime2(7),
    DATETIMEOFFSET -> datetimeoffset(7), UNIQUEIDENTIFIER ->
    uniqueidentifier (each held as its SQL Server text). Other names
    follow SQLite's affinity rules.
    """
    upper = (declared or "").strip().upper()
    if not upper:
        return None
    if upper.startswith("DATETIMEOFFSET"):
        return ColumnType("datetimeoffset")
    if upper.startswith("DATETIME2"):
        return ColumnType("datetime2")
    if upper.startswith("UNIQUEIDENTIFIER"):
        return ColumnType("uniqueidentifier")
    if "BIGINT" in upper:
        return ColumnType("bigint")
    if "INT" in upper:
        return ColumnType("int")
    if upper.startswith("DATE") or upper.startswith("TIMESTAMP"):
        return ColumnType("datetime")
    if "CHAR" in upper:
        sized = _SIZED.search(upper)
        if sized and 0 < int(sized.group(1)) <= NVARCHAR_MAX_CHARACTERS:
            return ColumnType("nvarchar", int(sized.group(1)))
        return ColumnType("nvarchar(max)")
    if "CLOB" in upper or "TEXT" in upper or "JSON" in upper:
        return ColumnType("nvarchar(max)")
    if "BLOB" in upper or "BINARY" in upper or "IMAGE" in upper:
        return ColumnType("varbinary(max)")
    # REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL and anything else SQLite
    # gives numeric affinity.
    return ColumnType("float")


def declared_result_types(connection, sql):
    """Declared SQLite type of each result column of a SELECT, or None.

    SQLite keeps a column's declared type through a view that selects it
    unchanged, so the statement is put into a temporary view and the
    view's column list read back. Returns None when the statement does
    not fit into a view (then every column is typed from its values).
    """
    try:
        connection.execute(f"DROP VIEW IF EXISTS temp.{_RESULT_PROBE_VIEW}")
        connection.execute(f"CREATE TEMP VIEW {_RESULT_PROBE_VIEW} AS {sql}")
    except sqlite3.Error:
        return None
    try:
        rows = connection.execute(f"PRAGMA temp.table_info({_RESULT_PROBE_VIEW})").fetchall()
        return [row[2] for row in rows]
    finally:
        connection.execute(f"DROP VIEW IF EXISTS temp.{_RESULT_PROBE_VIEW}")


def infer_column_type(values):
    """The TDS type for a column without declared type, from all its values.

    Whole numbers give int (bigint when one exceeds 32 bits), any real
    number gives float, any text gives nvarchar, any blob varbinary(max).
    A column of only NULLs is int, as SQL Server types a bare NULL.
    """
    present = [value for value in values if value is not None]
    if any(isinstance(value, bytes) for value in present):
        return ColumnType("varbinary(max)")
    if any(isinstance(value, str) for value in present):
        longest = max(len(str(value).encode("utf-16-le")) // 2 for value in present)
        if longest <= NVARCHAR_MAX_CHARACTERS:
            return ColumnType("nvarchar", NVARCHAR_MAX_CHARACTERS)
        return ColumnType("nvarchar(max)")
    if any(isinstance(value, float) for value in present):
        return ColumnType("float")
    if any(not -(1 << 31) <= value < (1 << 31) for value in present):
        return ColumnType("bigint")
    return ColumnType("int")


# SQL Server's own message numbers for the failures SQLite reports, so a
# client sees the number it would see from a real server; the text stays
# SQLite's own.
_ERROR_NUMBERS = (
    ("no such table", 208),
    ("no such view", 208),
    ("no such column", 207),
    ("syntax error", 102),
    ("incomplete input", 102),
    ("unrecognized token", 102),
    ("UNIQUE constraint failed", 2627),
    ("NOT NULL constraint failed", 515),
    ("FOREIGN KEY constraint failed", 547),
    ("CHECK constraint failed", 547),
    ("already exists", 2714),
    ("database is locked", 1222),
)


def error_number(message):
    for fragment, number in _ERROR_NUMBERS:
        if fragment in message:
            return number
    return 50000


def _user_tables(connection):
    return connection.execute(
        "SELECT name, type FROM main.sqlite_master WHERE type IN ('table', 'view') "
        "AND name NOT LIKE 'sqlite_%' ORDER BY name").fetchall()


def _data_type(declared):
    column_type = column_type_for_declared(declared) or ColumnType("nvarchar(max)")
    if column_type.kind == "nvarchar":
        return "nvarchar", column_type.length
    if column_type.kind == "nvarchar(max)":
        return "nvarchar", -1
    if column_type.kind == "varbinary(max)":
        return "varbinary", -1
    return column_type.kind, None


_CATALOG_DEFINITIONS = {
    "TABLES": "TABLE_CATALOG NVARCHAR(128), TABLE_SCHEMA NVARCHAR(128), "
              "TABLE_NAME NVARCHAR(128), TABLE_TYPE VARCHAR(10)",
    "COLUMNS": "TABLE_CATALOG NVARCHAR(128), TABLE_SCHEMA NVARCHAR(128), "
               "TABLE_NAME NVARCHAR(128), COLUMN_NAME NVARCHAR(128), ORDINAL_POSITION INTEGER, "
               "COLUMN_DEFAULT NVARCHAR(4000), IS_NULLABLE VARCHAR(3), DATA_TYPE NVARCHAR(128), "
               "CHARACTER_MAXIMUM_LENGTH INTEGER",
    "TABLE_CONSTRAINTS": "CONSTRAINT_CATALOG NVARCHAR(128), CONSTRAINT_SCHEMA NVARCHAR(128), "
                         "CONSTRAINT_NAME NVARCHAR(128), TABLE_CATALOG NVARCHAR(128), "
                         "TABLE_SCHEMA NVARCHAR(128), TABLE_NAME NVARCHAR(128), "
                         "CONSTRAINT_TYPE VARCHAR(11)",
    "KEY_COLUMN_USAGE": "CONSTRAINT_CATALOG NVARCHAR(128), CONSTRAINT_SCHEMA NVARCHAR(128), "
                        "CONSTRAINT_NAME NVARCHAR(128), TABLE_CATALOG NVARCHAR(128), "
                        "TABLE_SCHEMA NVARCHAR(128), TABLE_NAME NVARCHAR(128), "
                        "COLUMN_NAME NVARCHAR(128), ORDINAL_POSITION INTEGER",
}


def _catalog_rows(connection, view, database):
    rows = []
    for table, kind in _user_tables(connection):
        if view == "TABLES":
            rows.append((database, SCHEMA_NAME, table, "BASE TABLE" if kind == "table" else "VIEW"))
            continue
        columns = connection.execute(
            "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)",
            (table,)).fetchall()
        key_columns = sorted((pk, name) for name, _, _, _, pk in columns if pk)
        constraint = "PK_" + table
        if view == "COLUMNS":
            for position, (name, declared, not_null, default, _) in enumerate(columns, 1):
                data_type, length = _data_type(declared)
                rows.append((database, SCHEMA_NAME, table, name, position, default,
                             "NO" if not_null else "YES", data_type, length))
        elif view == "TABLE_CONSTRAINTS" and key_columns and kind == "table":
            rows.append((database, SCHEMA_NAME, constraint, database, SCHEMA_NAME, table,
                         "PRIMARY KEY"))
        elif view == "KEY_COLUMN_USAGE" and kind == "table":
            for position, (_, name) in enumerate(key_columns, 1):
                rows.append((database, SCHEMA_NAME, constraint, database, SCHEMA_NAME, table,
                             name, position))
    return rows


def _case_insensitive(definition):
    # SQL Server's default collation ignores case: TABLE_NAME = N'PARAM'
    # finds table "param" there, so it does here too.
    return definition.replace("CHAR(128)", "CHAR(128) COLLATE NOCASE").replace(
        "VARCHAR(10)", "VARCHAR(10) COLLATE NOCASE").replace("VARCHAR(11)",
                                                              "VARCHAR(11) COLLATE NOCASE")


def refresh_catalog(connection, views, database):
    """Fills the temporary tables behind the INFORMATION_SCHEMA views used.

    They are refilled before every statement that names them, so they
    always show the database as it is at that moment. Temporary tables
    are private to the session and outside its transactions' effect on
    the main database.
    """
    for view in views:
        table = catalog_table_name(view)
        connection.execute(f"CREATE TEMP TABLE IF NOT EXISTS {table} "
                           f"({_case_insensitive(_CATALOG_DEFINITIONS[view])})")
        connection.execute(f"DELETE FROM temp.{table}")
        rows = _catalog_rows(connection, view, database)
        if rows:
            marks = ", ".join("?" * len(rows[0]))
            connection.executemany(f"INSERT INTO temp.{table} VALUES ({marks})", rows)

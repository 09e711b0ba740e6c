"""One client connection: pre-login, login, then SQL batches until it closes.

Each session runs in a thread of its own with its own SQLite connection,
so sessions have their own transactions, as on SQL Server.
"""

import logging
import sqlite3
import struct

import sqlite_backend
import tds_tokens as tokens
from sql_mapping import MappingError, map_batch
from tds_packets import (INITIAL_PACKET_SIZE, PT_ATTENTION, PT_LOGIN7, PT_PRELOGIN,
                         PT_SQL_BATCH, ConnectionClosed, MessageWriter, ProtocolError,
                         clamp_packet_size, read_message)
from tds_tokens import ValueConversionError

log = logging.getLogger("tds")

# PRELOGIN option tokens and the ENCRYPTION answer.
PRELOGIN_VERSION = 0x00
PRELOGIN_ENCRYPTION = 0x01
PRELOGIN_INSTOPT = 0x02
PRELOGIN_THREADID = 0x03
PRELOGIN_MARS = 0x04
PRELOGIN_TERMINATOR = 0xFF
ENCRYPT_NOT_SUP = 0x02

# LOGIN7 asks for a TDS version as a little-endian number; LOGINACK
# answers with the version's bytes in network order.
_TDS_VERSIONS = (
    (0x74000000, "7.4", bytes([0x74, 0x00, 0x00, 0x04])),
    (0x73000000, "7.3", bytes([0x73, 0x0B, 0x00, 0x03])),
    (0x72000000, "7.2", bytes([0x72, 0x09, 0x00, 0x02])),
)

_CURCMD = {"SELECT": tokens.CURCMD_SELECT, "INSERT": tokens.CURCMD_INSERT,
           "UPDATE": tokens.CURCMD_UPDATE, "DELETE": tokens.CURCMD_DELETE}

# OptionFlags3 of LOGIN7: the client sends a FeatureExt block.
_LOGIN_FEATURE_EXTENSION = 0x10

# SET TEXTSIZE 0 puts back SQL Server's default of 4 KB.
_DEFAULT_TEXT_SIZE = 4096


class Settings:
    def __init__(self, sqlite_path, user, password, database, default_database=None,
                 default_sqlite_path=None):
        self.sqlite_path = sqlite_path
        self.user = user
        self.password = password
        self.database = database
        # Where a login that names no database goes (the login's default
        # database on SQL Server); without one, to `database`.
        self.default_database = default_database
        self.default_sqlite_path = default_sqlite_path

    def sqlite_path_of(self, name):
        """The SQLite file of a database this server has, or None."""
        if name.lower() == self.database.lower():
            return self.sqlite_path
        if self.default_database and name.lower() == self.default_database.lower():
            return self.default_sqlite_path
        return None

    def name_of(self, name):
        """A database name as this server spells it."""
        if self.default_database and name.lower() == self.default_database.lower():
            return self.default_database
        return self.database


def _prelogin_answer():
    """Version, "encryption not supported", and the other options empty.

    Without encryption the client sends its login in the clear and no TLS
    handshake follows: the server needs no certificate.
    """
    options = [
        (PRELOGIN_VERSION, bytes([16, 0, 0x03, 0xE8, 0, 0])),
        (PRELOGIN_ENCRYPTION, bytes([ENCRYPT_NOT_SUP])),
        (PRELOGIN_INSTOPT, bytes([0])),
        (PRELOGIN_THREADID, b""),
        (PRELOGIN_MARS, bytes([0])),
    ]
    offset = 5 * len(options) + 1
    table, data = bytearray(), bytearray()
    for option, value in options:
        table += struct.pack(">BHH", option, offset + len(data), len(value))
        data += value
    return bytes(table) + bytes([PRELOGIN_TERMINATOR]) + bytes(data)


def _decode_password(data):
    # The client swaps the nibbles of each byte and XORs it with 0xA5.
    plain = bytearray()
    for byte in data:
        byte ^= 0xA5
        plain.append(((byte & 0x0F) << 4) | (byte >> 4))
    return plain.decode("utf-16-le")


class Login:
    """The fields of a LOGIN7 request that this server looks at."""

    def __init__(self, payload):
        if len(payload) < 94:
            raise ProtocolError("LOGIN7 shorter than its fixed part")
        (self.tds_version, self.packet_size) = struct.unpack_from("<II", payload, 4)
        self.option_flags3 = payload[27]

        def text(offset_position, password=False):
            offset, characters = struct.unpack_from("<HH", payload, offset_position)
            data = payload[offset:offset + 2 * characters]
            return _decode_password(data) if password else data.decode("utf-16-le")

        self.host_name = text(36)
        self.user = text(40)
        self.password = text(44, password=True)
        self.application = text(48)
        self.language = text(64)
        self.database = text(68)


class Session:
    def __init__(self, sock, settings):
        self._sock = sock
        self._settings = settings
        self._packet_size = INITIAL_PACKET_SIZE
        self._null_bitmap_rows = False
        self._text_size = None  # None: no limit (2 GB), as for ODBC-style logins
        self._database = None
        self._database_name = None

    def run(self):
        try:
            if self._login():
                self._serve_requests()
        except ConnectionClosed:
            pass
        except ProtocolError as problem:
            log.warning("closing a connection: %s", problem)
        except Exception:  # a fault of this server: say so, drop the client
            log.exception("closing a connection after an unexpected failure")
        finally:
            if self._database is not None:
                self._database.close()
            self._sock.close()

    # --- login -----------------------------------------------------------

    def _login(self):
        packet_type, payload = read_message(self._sock)
        if packet_type == PT_PRELOGIN:
            writer = MessageWriter(self._sock, self._packet_size)
            writer.write(_prelogin_answer())
            writer.end()
            packet_type, payload = read_message(self._sock)
        if packet_type != PT_LOGIN7:
            raise ProtocolError(f"expected LOGIN7, got packet type {packet_type:#x}")
        login = Login(payload)
        log.info("login: user %r, database %r, TDS %#010x, packet size %d, application %r",
                 login.user, login.database, login.tds_version, login.packet_size,
                 login.application)
        writer = MessageWriter(self._sock, self._packet_size)
        version = next((v for v in _TDS_VERSIONS if login.tds_version >= v[0]), None)
        refusal = self._login_refusal(login, version)
        if refusal:
            for token in refusal:
                writer.write(token)
            writer.write(tokens.done(tokens.DONE_ERROR))
            writer.end()
            return False
        _, version_name, version_bytes = version
        self._null_bitmap_rows = version_name != "7.2"
        database = login.database or self._settings.default_database or self._settings.database
        database = self._settings.name_of(database)
        self._open_database(database)
        requested_size = login.packet_size
        self._packet_size = clamp_packet_size(requested_size)
        writer.write(tokens.envchange_text(tokens.ENV_DATABASE, database, "master"))
        writer.write(tokens.info(5701, f"Changed database context to '{database}'."))
        writer.write(tokens.envchange_collation(tokens.DEFAULT_COLLATION))
        writer.write(tokens.envchange_text(tokens.ENV_LANGUAGE, "us_english", ""))
        writer.write(tokens.info(5703, "Changed language setting to us_english."))
        writer.write(tokens.loginack(version_bytes))
        if version_name == "7.4" and login.option_flags3 & _LOGIN_FEATURE_EXTENSION:
            # None of the client's optional features is taken up.
            writer.write(tokens.featureextack_empty())
        writer.write(tokens.envchange_text(tokens.ENV_PACKET_SIZE, str(self._packet_size),
                                           str(INITIAL_PACKET_SIZE)))
        writer.write(tokens.done(tokens.DONE_FINAL))
        writer.end()
        return True

    def _login_refusal(self, login, version):
        settings = self._settings
        if version is None:
            return [tokens.error(18452, f"This server speaks TDS 7.2 to 7.4; the client asked "
                                        f"for version {login.tds_version:#010x}.", severity=14)]
        if login.user != settings.user or login.password != settings.password:
            return [tokens.error(18456, f"Login failed for user '{login.user}'.", severity=14)]
        if login.database and settings.sqlite_path_of(login.database) is None:
            return [tokens.error(4060, f"Cannot open database \"{login.database}\" requested by "
                                       "the login. The login failed.", severity=11),
                    tokens.error(18456, f"Login failed for user '{login.user}'.", severity=14)]
        return None

    # --- requests --------------------------------------------------------

    def _serve_requests(self):
        while True:
            packet_type, payload = read_message(self._sock)
            writer = MessageWriter(self._sock, self._packet_size)
            if packet_type == PT_SQL_BATCH:
                self._sql_batch(payload, writer)
            elif packet_type == PT_ATTENTION:
                # The client cancelled after the response was complete:
                # acknowledge all the same, the client waits for it.
                log.info("attention: after a complete response")
                writer.write(tokens.done(tokens.DONE_ATTN))
            else:
                writer.write(tokens.error(
                    50000, f"Requests of packet type {packet_type:#x} are not supported by this "
                           "test server; send SQL batches."))
                writer.write(tokens.done(tokens.DONE_ERROR))
            writer.end()

    def _sql_batch(self, payload, writer):
        # TDS 7.2 and later put ALL_HEADERS (transaction descriptor, ...)
        # before the text; its first 4 bytes give its length.
        if len(payload) >= 4:
            headers_length = struct.unpack_from("<I", payload)[0]
            if 4 <= headers_length <= len(payload):
                payload = payload[headers_length:]
        text = payload.decode("utf-16-le", errors="replace")
        log.info("batch: %s", text if len(text) < 300 else text[:300] + "...")
        try:
            statements = map_batch(text)
        except MappingError as problem:
            writer.write(tokens.error(problem.number, str(problem)))
            writer.write(tokens.done(tokens.DONE_ERROR))
            return
        if not statements:
            writer.write(tokens.done(tokens.DONE_FINAL))
            return
        for index, statement in enumerate(statements):
            more = tokens.DONE_MORE if index + 1 < len(statements) else 0
            if writer.attention_requested():
                writer.write(tokens.done(tokens.DONE_ATTN))
                return
            outcome = self._run_statement(statement, writer, more)
            if outcome == "attention":
                writer.write(tokens.done(tokens.DONE_ATTN))
                return
            if outcome == "error":
                # The rest of the batch is not run.
                return

    def _run_statement(self, statement, writer, more):
        if statement.kind == "set":
            if statement.textsize is not None:
                size = statement.textsize
                self._text_size = (_DEFAULT_TEXT_SIZE if size == 0 else
                                   None if size < 0 or size >= 0x7FFFFFFF else size)
            writer.write(tokens.done(more))
            return "ok"
        if statement.kind == "use":
            if self._settings.sqlite_path_of(statement.database) is None:
                return self._fail(writer, 911, f"Database '{statement.database}' does not exist. "
                                               "Make sure that the name is entered correctly.")
            previous = self._database_name
            name = self._settings.name_of(statement.database)
            if name != previous:
                self._database.close()
                self._open_database(name)
            writer.write(tokens.envchange_text(tokens.ENV_DATABASE, name, previous))
            writer.write(tokens.info(5701, f"Changed database context to '{name}'."))
            writer.write(tokens.done(more))
            return "ok"
        return self._run_sqlite(statement, writer, more)

    def _open_database(self, name):
        self._database = sqlite_backend.open_database(self._settings.sqlite_path_of(name))
        self._database_name = name

    def _fail(self, writer, number, text):
        writer.write(tokens.error(number, text))
        writer.write(tokens.done(tokens.DONE_ERROR))
        return "error"

    def _run_sqlite(self, statement, writer, more):
        database = self._database
        cursor = None
        try:
            if statement.catalog_views:
                sqlite_backend.refresh_catalog(database, statement.catalog_views,
                                               self._database_name)
            declared = None
            if statement.command in ("SELECT", "WITH", "VALUES"):
                declared = sqlite_backend.declared_result_types(database, statement.sql)
            cursor = database.execute(statement.sql)
            curcmd = _CURCMD.get(statement.command, tokens.CURCMD_NONE)
            if cursor.description is None:
                if curcmd != tokens.CURCMD_NONE and cursor.rowcount >= 0:
                    writer.write(tokens.done(tokens.DONE_COUNT | more, curcmd, cursor.rowcount))
                else:
                    writer.write(tokens.done(more))
                return "ok"
            return self._send_rows(cursor, declared, writer, more, curcmd)
        except sqlite3.Error as problem:
            return self._fail(writer, sqlite_backend.error_number(str(problem)), str(problem))
        except ValueConversionError as problem:
            return self._fail(writer, problem.number, str(problem))
        finally:
            if cursor is not None:
                cursor.close()

    def _send_rows(self, cursor, declared, writer, more, curcmd):
        names = [column[0] for column in cursor.description]
        if declared is None or len(declared) != len(names):
            declared = [None] * len(names)
        types = [sqlite_backend.column_type_for_declared(d) for d in declared]
        rows = cursor
        if any(column_type is None for column_type in types):
            # Typing by value needs every value before the first row leaves.
            rows = cursor.fetchall()
            types = [column_type or sqlite_backend.infer_column_type([row[i] for row in rows])
                     for i, column_type in enumerate(types)]
        writer.write(tokens.colmetadata(names, types))
        count = 0
        for values in rows:
            if writer.attention_requested():
                log.info("attention: result cancelled after %d rows", count)
                return "attention"
            writer.write(tokens.row(types, values, self._null_bitmap_rows, self._text_size))
            count += 1
        writer.write(tokens.done(tokens.DONE_COUNT | more, curcmd, count))
        return "ok"

"""TDS response tokens and the column types this server speaks.

Everything here builds bytes; nothing touches a socket. All integers in
the token stream are little-endian, except the TDS version inside
LOGINACK, which SQL Server sends most significant byte first.
"""

import datetime
import re
import struct
import uuid

TOKEN_COLMETADATA = 0x81
TOKEN_ERROR = 0xAA
TOKEN_INFO = 0xAB
TOKEN_LOGINACK = 0xAD
TOKEN_FEATUREEXTACK = 0xAE
TOKEN_ROW = 0xD1
TOKEN_NBCROW = 0xD2
TOKEN_ENVCHANGE = 0xE3
TOKEN_DONE = 0xFD

DONE_FINAL = 0x00
DONE_MORE = 0x01
DONE_ERROR = 0x02
DONE_COUNT = 0x10
DONE_ATTN = 0x20

# The 'current command' of a DONE token, as SQL Server fills it in.
CURCMD_NONE = 0x00
CURCMD_SELECT = 0xC1
CURCMD_INSERT = 0xC3
CURCMD_DELETE = 0xC4
CURCMD_UPDATE = 0xC5

ENV_DATABASE = 1
ENV_LANGUAGE = 2
ENV_PACKET_SIZE = 4
ENV_SQL_COLLATION = 7

# SQL_Latin1_General_CP1_CI_AS: LCID 0x0409, case-insensitive and
# accent-sensitive, sort id 52. FreeTDS derives the server's single-byte
# charset (CP1252) from it; it is the collation of a default SQL Server.
DEFAULT_COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])

SERVER_NAME = "TUNOXTDS"
PROGRAM_NAME = "Microsoft SQL Server"
# Reported as the server program's version: 16.0.1000 (SQL Server 2022).
PROGRAM_VERSION = bytes([16, 0, 0x03, 0xE8])


def b_varchar(text):
    """Text with a 1-byte length in characters (UTF-16 code units)."""
    data = text.encode("utf-16-le")
    return bytes([len(data) // 2]) + data


def us_varchar(text):
    """Text with a 2-byte length in characters (UTF-16 code units)."""
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


def _with_length(token, body):
    return bytes([token]) + struct.pack("<H", len(body)) + body


def loginack(tds_version_bytes):
    body = bytes([1]) + tds_version_bytes + b_varchar(PROGRAM_NAME) + PROGRAM_VERSION
    return _with_length(TOKEN_LOGINACK, body)


def featureextack_empty():
    """A FEATUREEXTACK that acknowledges no feature (only its terminator)."""
    return bytes([TOKEN_FEATUREEXTACK, 0xFF])


def envchange_text(env_type, new_value, old_value):
    return _with_length(TOKEN_ENVCHANGE,
                        bytes([env_type]) + b_varchar(new_value) + b_varchar(old_value))


def envchange_collation(collation):
    body = bytes([ENV_SQL_COLLATION, len(collation)]) + collation + bytes([0])
    return _with_length(TOKEN_ENVCHANGE, body)


def _message(token, number, state, severity, text, line):
    body = (struct.pack("<iBB", number, state, severity) + us_varchar(text)
            + b_varchar(SERVER_NAME) + b_varchar("") + struct.pack("<i", line))
    return _with_length(token, body)


def error(number, text, severity=16, state=1, line=1):
    return _message(TOKEN_ERROR, number, state, severity, text, line)


def info(number, text, state=1, line=0):
    return _message(TOKEN_INFO, number, state, 0, text, line)


def done(status, curcmd=CURCMD_NONE, row_count=0):
    return struct.pack("<BHHQ", TOKEN_DONE, status, curcmd, row_count)


class ValueConversionError(Exception):
    """A stored value that cannot be sent as its column's type.

    Carries the SQL Server message number that fits the failure, so the
    client sees it as it would see a conversion error of a real server.
    """

    def __init__(self, number, text):
        super().__init__(text)
        self.number = number


# Type codes of the TDS type info.
GUIDTYPE = 0x24
INTN = 0x26
DATETIME2N = 0x2A
DATETIMEOFFSETN = 0x2B
FLTN = 0x6D
DATETIMN = 0x6F
BIGVARBINARY = 0xA5
NVARCHAR = 0xE7

PLP_NULL = 0xFFFFFFFFFFFFFFFF
PLP_MAX_MARKER = 0xFFFF
# Large values leave in chunks of this many bytes. Any size is valid
# TDS; an even size keeps UTF-16 code units whole within a chunk, as
# SQL Server does.
PLP_CHUNK_SIZE = 8000
NVARCHAR_MAX_CHARACTERS = 4000

_DATETIME_EPOCH = datetime.date(1900, 1, 1)
# datetime2 and datetimeoffset count days from 0001-01-01 and time in
# units of 10**-scale seconds; this server sends scale 7 (100 ns).
_DATETIME2_SCALE = 7
_UNITS_PER_SECOND = 10 ** _DATETIME2_SCALE
_TICKS_PER_SECOND = 300
_TICKS_PER_DAY = 86400 * _TICKS_PER_SECOND


class ColumnType:
    """One result column's TDS type; every column is sent as nullable."""

    def __init__(self, kind, length=0):
        # kind: "int", "bigint", "float", "nvarchar", "nvarchar(max)",
        # "varbinary(max)", "datetime", "datetime2", "datetimeoffset",
        # "uniqueidentifier"; length: characters of nvarchar(n).
        self.kind = kind
        self.length = length

    def __repr__(self):
        return f"nvarchar({self.length})" if self.kind == "nvarchar" else self.kind

    def __eq__(self, other):
        return (self.kind, self.length) == (other.kind, other.length)

    def type_info(self):
        if self.kind == "int":
            return bytes([INTN, 4])
        if self.kind == "bigint":
            return bytes([INTN, 8])
        if self.kind == "float":
            return bytes([FLTN, 8])
        if self.kind == "datetime":
            return bytes([DATETIMN, 8])
        if self.kind == "datetime2":
            return bytes([DATETIME2N, _DATETIME2_SCALE])
        if self.kind == "datetimeoffset":
            return bytes([DATETIMEOFFSETN, _DATETIME2_SCALE])
        if self.kind == "uniqueidentifier":
            return bytes([GUIDTYPE, 16])
        if self.kind == "nvarchar":
            return bytes([NVARCHAR]) + struct.pack("<H", 2 * self.length) + DEFAULT_COLLATION
        if self.kind == "nvarchar(max)":
            return bytes([NVARCHAR]) + struct.pack("<H", PLP_MAX_MARKER) + DEFAULT_COLLATION
        if self.kind == "varbinary(max)":
            return bytes([BIGVARBINARY]) + struct.pack("<H", PLP_MAX_MARKER)
        raise AssertionError(self.kind)

    def encode(self, value, text_size=None):
        """The value's bytes in a ROW token; None is the type's NULL.

        text_size limits the bytes sent of an (max) value (SET TEXTSIZE).
        """
        if self.kind in ("int", "bigint"):
            if value is None:
                return b"\x00"
            return _encode_integer(value, 4 if self.kind == "int" else 8)
        if self.kind == "float":
            if value is None:
                return b"\x00"
            return b"\x08" + struct.pack("<d", _as_float(value))
        if self.kind == "datetime":
            if value is None:
                return b"\x00"
            days, ticks = datetime_parts(value)
            return b"\x08" + struct.pack("<iI", days, ticks)
        if self.kind in ("datetime2", "datetimeoffset"):
            if value is None:
                return b"\x00"
            return _encode_datetime2(value, self.kind == "datetimeoffset")
        if self.kind == "uniqueidentifier":
            if value is None:
                return b"\x00"
            try:
                # SQL Server's layout: the first three groups little-endian.
                return b"\x10" + uuid.UUID(_as_text(value)).bytes_le
            except ValueError:
                raise ValueConversionError(8169, "Conversion failed when converting from a character "
                                                 f"string to uniqueidentifier ('{value}').") from None
        if self.kind == "nvarchar":
            if value is None:
                return b"\xff\xff"
            data = _as_text(value).encode("utf-16-le")
            if len(data) > 2 * self.length:
                raise ValueConversionError(8152, f"A value of {len(data) // 2} characters does not fit "
                                        f"its column of type nvarchar({self.length}).")
            return struct.pack("<H", len(data)) + data
        if self.kind == "nvarchar(max)":
            if value is None:
                return struct.pack("<Q", PLP_NULL)
            if text_size is not None:
                text_size -= text_size % 2  # whole UTF-16 code units
            return _plp(_as_text(value).encode("utf-16-le"), text_size)
        if self.kind == "varbinary(max)":
            if value is None:
                return struct.pack("<Q", PLP_NULL)
            return _plp(_as_bytes(value), text_size)
        raise AssertionError(self.kind)


def _encode_integer(value, size):
    if isinstance(value, float) and value.is_integer():
        value = int(value)
    elif isinstance(value, str):
        try:
            value = int(value.strip())
        except ValueError:
            raise ValueConversionError(245, f"Conversion failed when converting the value '{value}' "
                                   f"to data type {'int' if size == 4 else 'bigint'}.") from None
    if not isinstance(value, int):
        raise ValueConversionError(245, f"The value {value!r} cannot be sent as an integer.")
    limit = 1 << (8 * size - 1)
    if not -limit <= value < limit:
        raise ValueConversionError(8115, f"Arithmetic overflow error converting expression to data type "
                                f"{'int' if size == 4 else 'bigint'} (value {value}).")
    return bytes([size]) + value.to_bytes(size, "little", signed=True)


def _as_float(value):
    if isinstance(value, (int, float)):
        return float(value)
    if isinstance(value, str):
        try:
            return float(value)
        except ValueError:
            pass
    raise ValueConversionError(8114, f"Error converting data type to float (value {value!r}).")


def _as_text(value):
    if isinstance(value, str):
        return value
    if isinstance(value, bool):
        return str(int(value))
    if isinstance(value, (int, float)):
        return repr(value)
    raise ValueConversionError(257, "A binary value cannot be sent as nvarchar.")


def _as_bytes(value):
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("utf-8")
    raise ValueConversionError(257, f"The value {value!r} cannot be sent as varbinary.")


def _plp(data, text_size):
    """A partially length-prefixed value: total length, chunks, terminator."""
    if text_size is not None and len(data) > text_size:
        data = data[:text_size]
    parts = [struct.pack("<Q", len(data))]
    for start in range(0, len(data), PLP_CHUNK_SIZE):
        chunk = data[start:start + PLP_CHUNK_SIZE]
        parts.append(struct.pack("<I", len(chunk)))
        parts.append(chunk)
    parts.append(b"\x00\x00\x00\x00")
    return b"".join(parts)


_DATETIME2_TEXT = re.compile(r"(\d{4})-(\d\d)-(\d\d)[ T](\d\d):(\d\d):(\d\d)(?:\.(\d{1,7}))?"
                             r"(?: ?([+-])(\d\d):(\d\d))?$")


def _encode_datetime2(value, with_offset):
    """datetime2(7) or datetimeoffset(7) of a stored text.

    The text is "YYYY-MM-DD HH:MM:SS[.fffffff]", for datetimeoffset followed
    by the offset "+HH:MM" or "-HH:MM": the clock time where the offset
    holds, as SQL Server writes it. datetimeoffset travels as the UTC
    time and date, then the offset in minutes.
    """
    match = _DATETIME2_TEXT.match(_as_text(value).strip()) if not isinstance(value, bytes) else None
    if match is None or (match.group(8) is None) == with_offset:
        raise ValueConversionError(241, "Conversion failed when converting date and/or time "
                                        f"from character string ('{value}').")
    year, month, day, hours, minutes, seconds = (int(match.group(i)) for i in range(1, 7))
    units = int((match.group(7) or "").ljust(_DATETIME2_SCALE, "0"))
    try:
        moment = datetime.datetime(year, month, day, hours, minutes, seconds)
    except ValueError:
        raise ValueConversionError(241, "Conversion failed when converting date and/or time "
                                        f"from character string ('{value}').") from None
    offset = b""
    if with_offset:
        offset_minutes = int(match.group(9)) * 60 + int(match.group(10))
        if match.group(8) == "-":
            offset_minutes = -offset_minutes
        moment -= datetime.timedelta(minutes=offset_minutes)
        offset = struct.pack("<h", offset_minutes)
    days = (moment.date() - datetime.date(1, 1, 1)).days
    time_units = ((moment.hour * 60 + moment.minute) * 60 + moment.second) * _UNITS_PER_SECOND + units
    body = time_units.to_bytes(5, "little") + days.to_bytes(3, "little") + offset
    return bytes([len(body)]) + body


def datetime_parts(value):
    """(days since 1900-01-01, 1/300-second ticks) of a stored date value.

    Text: "YYYY-MM-DD" or "YYYYMMDD", optionally followed by " HH:MM",
    ":SS" and a fraction of any length, with " " or "T" between date and
    time. A number counts days since 1900-01-01, its fraction the time of
    day, as SQL Server converts a float to datetime. The time is rounded
    to the nearest tick, as SQL Server's datetime does.
    """
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        days = int(value // 1)
        ticks = round((value - days) * _TICKS_PER_DAY)
        if ticks >= _TICKS_PER_DAY:
            days, ticks = days + 1, ticks - _TICKS_PER_DAY
        return _checked_days(days, value), ticks
    if not isinstance(value, str):
        raise ValueConversionError(241, f"Conversion failed when converting {value!r} to datetime.")
    text = value.strip()
    try:
        date_part, _, time_part = text.replace("T", " ").partition(" ")
        if len(date_part) == 8 and date_part.isdigit():
            date_part = f"{date_part[:4]}-{date_part[4:6]}-{date_part[6:]}"
        year, month, day = (int(piece) for piece in date_part.split("-"))
        date = datetime.date(year, month, day)
        hours = minutes = seconds = 0
        fraction_digits = ""
        if time_part:
            clock, _, fraction_digits = time_part.partition(".")
            pieces = [int(piece) for piece in clock.split(":")]
            if not 2 <= len(pieces) <= 3 or not fraction_digits.isdigit() and fraction_digits:
                raise ValueError(text)
            hours, minutes = pieces[0], pieces[1]
            seconds = pieces[2] if len(pieces) == 3 else 0
            if hours > 23 or minutes > 59 or seconds > 59:
                raise ValueError(text)
    except ValueError:
        raise ValueConversionError(241, "Conversion failed when converting date and/or time "
                               f"from character string ('{value}').") from None
    scale = 10 ** len(fraction_digits)
    whole = ((hours * 60 + minutes) * 60 + seconds) * scale + int(fraction_digits or "0")
    # Round half up to the nearest 1/300 second.
    ticks = (2 * whole * _TICKS_PER_SECOND + scale) // (2 * scale)
    days = (date - _DATETIME_EPOCH).days
    if ticks >= _TICKS_PER_DAY:
        days += 1
        ticks -= _TICKS_PER_DAY
    return _checked_days(days, value), ticks


# datetime holds 1753-01-01 to 9999-12-31.
_FIRST_DAY = (datetime.date(1753, 1, 1) - _DATETIME_EPOCH).days
_LAST_DAY = (datetime.date(9999, 12, 31) - _DATETIME_EPOCH).days


def _checked_days(days, value):
    if not _FIRST_DAY <= days <= _LAST_DAY:
        raise ValueConversionError(242, f"The value {value!r} is out of the range of datetime "
                                        "(1753-01-01 to 9999-12-31).")
    return days


def colmetadata(names, types):
    parts = [bytes([TOKEN_COLMETADATA]), struct.pack("<H", len(names))]
    for name, column_type in zip(names, types):
        # User type 0; flags: nullable (0x01), updateable (0x08).
        parts.append(struct.pack("<IH", 0, 0x0009))
        parts.append(column_type.type_info())
        parts.append(b_varchar(name[:128]))
    return b"".join(parts)


def row(types, values, null_bitmap_allowed, text_size=None):
    """A ROW token, or NBCROW when it is shorter and the client knows it.

    NBCROW (TDS 7.3 and later) marks NULLs in a bitmap and leaves their
    values out; SQL Server sends it for rows with NULLs, so clients meet
    both forms in one result.
    """
    if null_bitmap_allowed and any(value is None for value in values):
        bitmap = bytearray((len(values) + 7) // 8)
        parts = []
        for index, (column_type, value) in enumerate(zip(types, values)):
            if value is None:
                bitmap[index // 8] |= 1 << (index % 8)
            else:
                parts.append(column_type.encode(value, text_size))
        return bytes([TOKEN_NBCROW]) + bytes(bitmap) + b"".join(parts)
    return bytes([TOKEN_ROW]) + b"".join(
        column_type.encode(value, text_size) for column_type, value in zip(types, values))

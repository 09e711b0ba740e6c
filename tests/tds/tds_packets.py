"""TDS packet framing: the 8-byte packet header, messages spread over packets.

A TDS message (a login, an SQL batch, a result) travels as one or more
packets. Each packet starts with an 8-byte header:

    type (1) | status (1) | length (2, big-endian, header included)
    | SPID (2, big-endian) | packet id (1) | window (1)

The last packet of a message carries the END_OF_MESSAGE status bit. The
negotiated packet size caps the length of every packet, in both directions.
"""

import select
import struct

# Packet types (the first header byte).
PT_SQL_BATCH = 0x01
PT_RPC = 0x03
PT_TABULAR_RESULT = 0x04
PT_ATTENTION = 0x06
PT_TRANSACTION_MANAGER = 0x0E
PT_LOGIN7 = 0x10
PT_PRELOGIN = 0x12

STATUS_END_OF_MESSAGE = 0x01

HEADER = struct.Struct(">BBHHBB")
HEADER_SIZE = HEADER.size

# The client starts with this size until the login negotiates another.
INITIAL_PACKET_SIZE = 4096
MIN_PACKET_SIZE = 512
MAX_PACKET_SIZE = 32767


class ConnectionClosed(Exception):
    """The client closed the connection (or it broke)."""


class ProtocolError(Exception):
    """The client sent something that is not valid TDS framing."""


def _receive_exactly(sock, count):
    chunks = []
    while count > 0:
        try:
            chunk = sock.recv(count)
        except (ConnectionResetError, BrokenPipeError, OSError) as error:
            raise ConnectionClosed(str(error)) from error
        if not chunk:
            raise ConnectionClosed("connection closed by the client")
        chunks.append(chunk)
        count -= len(chunk)
    return b"".join(chunks)


def read_packet(sock):
    """Reads one packet; returns (type, status, payload)."""
    header = _receive_exactly(sock, HEADER_SIZE)
    packet_type, status, length, _spid, _packet_id, _window = HEADER.unpack(header)
    if length < HEADER_SIZE:
        raise ProtocolError(f"packet length {length} is shorter than its header")
    payload = _receive_exactly(sock, length - HEADER_SIZE)
    return packet_type, status, payload


def read_message(sock):
    """Reads packets up to END_OF_MESSAGE; returns (type, payload).

    An ATTENTION packet may arrive on its own between requests; it is
    returned as a message of its own. A request longer than one packet
    (a long SQL batch, a big INSERT) arrives as several packets of the
    same type and is joined here.
    """
    packet_type, status, payload = read_packet(sock)
    parts = [payload]
    while not status & STATUS_END_OF_MESSAGE:
        next_type, status, payload = read_packet(sock)
        if next_type == PT_ATTENTION:
            # The client gave up on the request it was sending.
            return PT_ATTENTION, b""
        if next_type != packet_type:
            raise ProtocolError(
                f"packet of type {next_type:#x} inside a message of type {packet_type:#x}")
        parts.append(payload)
    return packet_type, b"".join(parts)


class AttentionReceived(Exception):
    """The client sent ATTENTION (cancel) while a response was being sent."""


class MessageWriter:
    """Writes one response message, cut into packets of the negotiated size.

    Tokens are appended with write(); full packets leave as soon as they
    are complete, so a result of any size is streamed with one packet in
    memory. end() sends the rest with END_OF_MESSAGE.

    attention_requested() lets the result loop look, between two rows,
    whether the client has sent ATTENTION meanwhile; it only looks after a
    packet left since the last look, so a large result costs one poll per
    packet, not per row.
    """

    def __init__(self, sock, packet_size, packet_type=PT_TABULAR_RESULT):
        self._sock = sock
        self._packet_size = packet_size
        self._packet_type = packet_type
        self._buffer = bytearray()
        self._packet_id = 1
        self._packets_sent_since_poll = 0
        self.attention_seen = False

    def write(self, data):
        self._buffer += data
        capacity = self._packet_size - HEADER_SIZE
        if len(self._buffer) > capacity:
            # Keep at least one byte back so that end() always has
            # something to send with END_OF_MESSAGE.
            whole = (len(self._buffer) - 1) // capacity
            for index in range(whole):
                self._send_packet(self._buffer[index * capacity:(index + 1) * capacity], 0)
            del self._buffer[:whole * capacity]

    def end(self):
        self._send_packet(self._buffer, STATUS_END_OF_MESSAGE)
        self._buffer = bytearray()

    def attention_requested(self):
        if self.attention_seen:
            return True
        if self._packets_sent_since_poll == 0:
            return False
        self._packets_sent_since_poll = 0
        readable, _, _ = select.select([self._sock], [], [], 0)
        if not readable:
            return False
        packet_type, _status, _payload = read_packet(self._sock)
        if packet_type != PT_ATTENTION:
            raise ProtocolError(
                f"packet of type {packet_type:#x} received while a response was being sent")
        self.attention_seen = True
        return True

    def _send_packet(self, payload, status):
        header = HEADER.pack(self._packet_type, status, HEADER_SIZE + len(payload),
                             0, self._packet_id, 0)
        self._packet_id = (self._packet_id + 1) % 256
        try:
            self._sock.sendall(header + bytes(payload))
        except (ConnectionResetError, BrokenPipeError, OSError) as error:
            raise ConnectionClosed(str(error)) from error
        self._packets_sent_since_poll += 1


def clamp_packet_size(requested):
    """The packet size the server grants for the size a client asked for.

    0 means 'server default'; sizes outside the range TDS allows are
    brought into it rather than refused, as SQL Server does.
    """
    if requested == 0:
        return INITIAL_PACKET_SIZE
    return max(MIN_PACKET_SIZE, min(MAX_PACKET_SIZE, requested))


"""Recordings' files written as the README describes them, for the tests of the
programs' answers to files of every kind: small ones made here, and a real one
read back and changed."""

import struct

MAGIC = b"TRTL"
VERSION = 1
SEED = 0x747572746C657321
MUL = 0x9E3779B97F4A7C15
MASK = (1 << 64) - 1
KEY, POINTER, BUTTON_DOWN, BUTTON_UP, SETTLE, LATE, WAITED, FRAME, REFUSED, END, SERIES = range(11)


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append(n & 0x7F | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def text(s):
    return varint(len(s)) + s.encode("ascii")


def mix(h, word):
    h = ((h ^ word) * MUL) & MASK
    return ((h << 31) | (h >> 33)) & MASK


def hash_bytes(h, data):
    """The README's run of bytes: four lanes while 32 bytes remain, the words left,
    the tail."""
    at = 0
    if len(data) >= 32:
        lanes = [h, h ^ 1, h ^ 2, h ^ 3]
        while len(data) - at >= 32:
            for i in range(4):
                lanes[i] = mix(lanes[i], struct.unpack_from("<Q", data, at + 8 * i)[0])
            at += 32
        for lane in lanes:
            h = mix(h, lane)
    while len(data) - at >= 8:
        h = mix(h, struct.unpack_from("<Q", data, at)[0])
        at += 8
    tail = len(data) - at
    for b in data[at:]:
        tail = tail << 8 | b
    return mix(h, tail)


def series(track, laps, times):
    """A series event's fields: its track, laps and table of times, in hundredths."""
    return varint(track) + varint(laps) + varint(len(times)) + b"".join(map(varint, times))


def seal(body):
    """The file: its bytes and the check after them."""
    return body + struct.pack("<Q", hash_bytes(SEED, body))


def header(program="turtles", version=VERSION, processor_class=4, time_of_day=36000 * 10**9):
    return (MAGIC + varint(version) + text(program) + text("test") + bytes([processor_class, 1]) +
            varint(time_of_day))


def recording(program="turtles", version=VERSION, events=(), calls=10, ending=1, frames=0,
              time_of_day=36000 * 10**9, processor_class=4, checkpoints=None):
    """A whole file; events: (calls since the last, kind, field bytes); the checkpoints
    the count of frames asks for, unless a count is given."""
    body = header(program, version, processor_class, time_of_day) + varint(len(events))
    for delta, kind, fields in events:
        body += varint(delta << 4 | kind) + fields
    body += varint(calls) + varint(10**9) + varint(ending) + varint(frames)
    checkpoints = frames // 16 if checkpoints is None else checkpoints
    body += b"\0\0\0\0" * checkpoints + struct.pack("<Q", 0)
    return seal(body)


def event_kinds(data):
    """The kinds of a file's events, in order, read by the README's table of their
    fields."""
    def number(at):
        n = shift = 0
        while True:
            b = data[at]
            n |= (b & 0x7F) << shift
            shift += 7
            at += 1
            if b < 0x80:
                return n, at

    at = class_offset(data) + 2
    _, at = number(at)  # the time of day
    count, at = number(at)
    kinds = []
    for _ in range(count):
        head, at = number(at)
        kind = head & 0xF
        kinds.append(kind)
        if kind == KEY:
            at += 2
        elif kind in (BUTTON_DOWN, BUTTON_UP):
            at += 1
        elif kind == POINTER:
            at = number(number(at)[1])[1]
        elif kind in (LATE, WAITED, END):
            at = number(at)[1]
        elif kind == SERIES:
            _, at = number(at)
            _, at = number(at)
            races, at = number(at)
            for _ in range(races):
                _, at = number(at)
    return kinds


def class_offset(data):
    """Where a file's processor class is: after the magic, the version, the program's
    and the build's names."""
    at = len(MAGIC) + 1
    for _ in range(2):
        at += 1 + data[at]
    return at

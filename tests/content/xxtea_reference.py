#!/usr/bin/python3
# Independent transcription of Corrected Block TEA (Wheeler & Needham, "Correction
# to xtea", 1998) and of the content file container, used by encrypt_test.cpp to
# cross-check the C++ code. Reads one request per line from stdin, answers one
# line each:
#   block KEYHEX WORDHEX...   -> enciphered words, hex
#   file KEYTEXTHEX DATAHEX   -> container bytes, hex
import struct
import sys

M = 0xFFFFFFFF
DELTA = 0x9E3779B9


def btea_encode(v, k):
    n = len(v)
    if n < 2:
        return list(v)
    v = list(v)
    q = 6 + 52 // n
    s = 0
    z = v[n - 1]
    for _ in range(q):
        s = (s + DELTA) & M
        e = (s >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            mx = ((((z >> 5) ^ (y << 2) & M) + ((y >> 3) ^ (z << 4) & M)) & M) ^ (((s ^ y) + (k[(p & 3) ^ e] ^ z)) & M)
            v[p] = (v[p] + mx) & M
            z = v[p]
    return v


def key_words(text):
    raw = (text + b"\0" * 16)[:16]
    return list(struct.unpack("<4I", raw))


def container(key_text, data):
    if not data:
        return b""
    padded = data + b"\0" * (-len(data) % 4)
    words = list(struct.unpack("<%dI" % (len(padded) // 4), padded)) + [len(data)]
    out = btea_encode(words, key_words(key_text))
    return struct.pack("<%dI" % len(out), *out)


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "block":
        k = [int(x, 16) for x in parts[1].split(",")]
        v = [int(x, 16) for x in parts[2:]]
        print(" ".join("%08x" % w for w in btea_encode(v, k)))
    elif parts[0] == "file":
        key_text = bytes.fromhex(parts[1]) if parts[1] != "-" else b""
        data = bytes.fromhex(parts[2]) if len(parts) > 2 and parts[2] != "-" else b""
        print(container(key_text, data).hex() or "-")
    sys.stdout.flush()

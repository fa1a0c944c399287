#!/usr/bin/env python3
"""Builds the SVGA movie fixtures from the text-format messages beside this
script: each is encoded with `protoc --encode`, deflated with zlib and given
its two header bytes (right or wrong), its trailer (present, wrong or
missing). Damaged files are made here too, so nothing binary is committed.

usage: make_svga_fixtures.py PROTOC SVGA_PROTO OUT_DIR
"""
import os
import re
import struct
import subprocess
import sys
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def png(width, height):
    """A small RGBA PNG whose pixels depend on their place."""
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes((x * 40 % 256, y * 60 % 256, 128, 255)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def escape(data):
    return "".join("\\%03o" % b for b in data)


def encode(protoc, proto, message, text):
    text = re.sub(r'"@png:(\d+)x(\d+)"',
                  lambda m: '"' + escape(png(int(m.group(1)), int(m.group(2)))) + '"', text)
    return subprocess.run([protoc, "-I", os.path.dirname(proto), "--encode=com.opensource.svga." + message,
                           os.path.basename(proto)], input=text.encode(), stdout=subprocess.PIPE,
                          check=True).stdout


def varint(n):
    out = b""
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out += bytes((b | 0x80,))
        else:
            return out + bytes((b,))


def field(number, payload):
    """A length-delimited field."""
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def raw_deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def adler(data):
    return struct.pack(">I", zlib.adler32(data))


def main():
    protoc, proto, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)

    def text(name):
        with open(os.path.join(HERE, name)) as f:
            return f.read()

    movie = encode(protoc, proto, "MovieEntity", text("movie.txtpb"))
    fast = encode(protoc, proto, "MovieEntity", text("fast.txtpb"))
    # A shape whose rect comes first on the wire and ellipse last: the
    # ellipse is what a reader keeps.
    both = (encode(protoc, proto, "ShapeEntity", "type: RECT rect { x: 1 y: 1 width: 2 height: 2 }")
            + encode(protoc, proto, "ShapeEntity", "type: ELLIPSE ellipse { x: 5 y: 6 radiusX: 7 radiusY: 8 }"))
    shapes = (encode(protoc, proto, "MovieEntity", text("shapes.txtpb"))
              + field(4, field(2, field(5, both))))
    # Merged on the wire: a second "star" (8x8, the one kept), and field 99
    # the schema does not define.
    extra = (movie + encode(protoc, proto, "MovieEntity", 'images { key: "star" value: "@png:8x8" }')
             + field(99, b"kept"))

    files = {
        "movie.svga": zlib.compress(movie, 9),
        "movie_bad_header.svga": b"\xff\x00" + raw_deflate(movie) + adler(movie),
        "movie_no_trailer.svga": zlib.compress(movie, 9)[:-4],
        "movie_bad_trailer.svga": zlib.compress(movie, 9)[:-4] + b"\x01\x02\x03\x04",
        "movie_tail.svga": zlib.compress(movie, 9) + b"bytes after the trailer",
        "fast.svga": zlib.compress(fast, 9),
        "shapes.svga": zlib.compress(shapes, 9),
        "extra_fields.svga": zlib.compress(extra, 9),
        "empty.svga": zlib.compress(b"", 9),
        # damaged
        "short.svga": b"\x78",
        "header_only.svga": b"\x78\x9c",
        "not_deflate.svga": b"\x78\x9c\x07\x00garbage",
        "truncated.svga": zlib.compress(movie, 9)[: len(zlib.compress(movie, 9)) // 2],
        "not_movie.svga": zlib.compress(b"\xff\xff\xff\xff\xff", 9),
        "zeros_1mib.svga": zlib.compress(b"\0" * (1 << 20), 9),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    # The inflated movie, for tests comparing a re-encoding.
    with open(os.path.join(out, "extra_fields.bin"), "wb") as f:
        f.write(extra)


if __name__ == "__main__":
    main()

# A WebSocket peer on loopback that breaks the protocol, for the client's
# fault tests. Each connection's path picks the fault, sent right after the
# opening handshake:
#   /bad-utf8       a text frame whose payload is not UTF-8
#   /bad-opcode     a frame with the reserved opcode 3
#   /close-silent   a close frame (4001 "bye"), then silence
# The TCP connection is never closed by the peer. It prints one line per
# connection once the client has closed it: "PATH close CODE" with the code
# of the close frame the client sent (none: no frame), and the seconds from
# the fault to the client's end of the TCP connection.
import base64
import hashlib
import os
import socket
import struct
import sys
import threading
import time

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def frame(opcode, payload):
    return bytes([0x80 | opcode, len(payload)]) + payload


def read_frames(sock, data):
    # Client frames are masked; returns the close code of the first close frame.
    while True:
        while len(data) >= 2:
            b0, b1 = data[0], data[1]
            n = b1 & 0x7F
            at = 2
            if n == 126:
                if len(data) < 4:
                    break
                n = struct.unpack(">H", data[2:4])[0]
                at = 4
            elif n == 127:
                if len(data) < 10:
                    break
                n = struct.unpack(">Q", data[2:10])[0]
                at = 10
            if len(data) < at + 4 + n:
                break
            mask = data[at:at + 4]
            payload = bytes(c ^ mask[i % 4] for i, c in enumerate(data[at + 4:at + 4 + n]))
            data = data[at + 4 + n:]
            if b0 & 0x0F == 8:
                return struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 1005
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk


def serve(sock):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = sock.recv(65536)
            if not chunk:
                return
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        lines = head.split(b"\r\n")
        path = lines[0].split(b" ")[1].decode()
        key = b""
        for line in lines[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"sec-websocket-key":
                key = value.strip()
        accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
        sock.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
        if path == "/bad-utf8":
            sock.sendall(frame(1, b"ok \xff\xfe not utf-8"))
        elif path == "/bad-opcode":
            sock.sendall(frame(3, b"x"))
        elif path == "/close-silent":
            sock.sendall(frame(8, struct.pack(">H", 4001) + b"bye"))
        start = time.monotonic()
        code = read_frames(sock, rest)
        # Whatever came, wait for the client to end the TCP connection.
        while code is not None and sock.recv(65536):
            pass
        print(path, "close", code if code is not None else "none", "%.2f" % (time.monotonic() - start), flush=True)
    except OSError:
        pass
    finally:
        sock.close()


def main():
    parent = os.getppid()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    server.settimeout(0.5)
    print(server.getsockname()[1], flush=True)
    # A test that crashes cannot kill us: leave with it.
    while os.getppid() == parent:
        try:
            client, _ = server.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(client,), daemon=True).start()


main()

# A faulty HTTP proxy on loopback for the soak test: forwards each request to
# the upstream port given as its argument (one request per connection), and
# acts on the request's query:
#   fault=slow   waits DELAY_MS (default 300) before answering
#   fault=reset  reads the request, then resets the connection (no answer)
# Prints its port, then serves until killed or its parent goes.
import os
import socket
import struct
import sys
import threading
import time
from urllib.parse import parse_qs, urlsplit

UPSTREAM = int(sys.argv[1])
DELAY = float(sys.argv[2]) / 1000 if len(sys.argv) > 2 else 0.3


def read_head(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    return data


def serve(client):
    try:
        data = read_head(client)
        if data is None:
            return
        head, _, rest = data.partition(b"\r\n\r\n")
        lines = head.split(b"\r\n")
        target = lines[0].split(b" ")[1].decode("latin-1")
        fault = parse_qs(urlsplit(target).query).get("fault", [""])[0]
        if fault == "reset":
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return
        if fault == "slow":
            time.sleep(DELAY)
        kept = [l for l in lines[1:] if not l.lower().startswith(b"connection:")]
        request = b"\r\n".join([lines[0]] + kept + [b"Connection: close", b"", b""]) + rest
        with socket.create_connection(("127.0.0.1", UPSTREAM)) as up:
            up.sendall(request)
            while True:
                chunk = up.recv(65536)
                if not chunk:
                    break
                client.sendall(chunk)
    except OSError:
        pass
    finally:
        client.close()


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(256)
    print(server.getsockname()[1], flush=True)
    parent = os.getppid()

    def watch():
        # A test that crashes cannot kill us: leave with it.
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
    while True:
        client, _ = server.accept()
        threading.Thread(target=serve, args=(client,), daemon=True).start()


main()

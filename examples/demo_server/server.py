#!/usr/bin/python3
"""The demo's server, on loopback only.

WebSocket: every binary message is a sequenced request frame (4-byte
sequence number, 2-byte operation code, payload; big-endian). The reply is
a sequenced reply frame: flag 1, the same operation code, status 0, and the
payload "echo:" + the request's payload.
HTTP: GET /hello on the same port answers a small JSON document.

Prints "port N" once it listens, then serves until stopped or until
--seconds have passed.
"""
import argparse
import asyncio
import http
import json
import struct
import sys

import websockets


async def handle(ws, path=None):
    async for message in ws:
        if isinstance(message, str) or len(message) < 6:
            continue
        seq, op = struct.unpack(">IH", message[:6])
        payload = message[6:]
        reply = struct.pack(">BHH", 1, op, 0) + b"echo:" + payload
        await ws.send(reply)


async def http_hello(path, request_headers):
    if path == "/hello":
        body = json.dumps({"greeting": "hello from the demo server"}).encode()
        return http.HTTPStatus.OK, [("Content-Type", "application/json"), ("Content-Length", str(len(body)))], body
    if "Upgrade" not in request_headers:
        return http.HTTPStatus.NOT_FOUND, [("Content-Length", "0")], b""
    return None


async def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=120.0)
    args = parser.parse_args()
    async with websockets.serve(handle, "127.0.0.1", args.port, process_request=http_hello) as server:
        port = server.sockets[0].getsockname()[1]
        print(f"port {port}", flush=True)
        await asyncio.sleep(args.seconds)


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)

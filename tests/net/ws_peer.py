# A WebSocket echo peer on loopback for the tests, over Debian's
# python3-websockets. Prints its port, then serves until killed.
# "!close CODE REASON" closes with that code and reason; "!text WORDS" sends
# WORDS back as text. Commands may come as text or binary.
#
# With --log it echoes nothing and instead prints, per connection and in the
# order they arrive, "message ID LENGTH SHA256" for each message and
# "close ID CODE" when the connection ends (1006: no close frame came).
import asyncio
import hashlib
import itertools
import os
import sys

import websockets

LOG = "--log" in sys.argv[1:]
ids = itertools.count(1)


async def echo(ws):
    async for message in ws:
        text = message if isinstance(message, str) else message.decode("utf-8", "replace")
        if text.startswith("!text "):
            await ws.send(text[6:])
            continue
        if text.startswith("!close "):
            message = text
            code, _, reason = message[7:].partition(" ")
            await ws.close(int(code), reason)
            return
        await ws.send(message)


async def log(ws):
    cid = next(ids)
    try:
        async for message in ws:
            data = message.encode("utf-8") if isinstance(message, str) else message
            print("message", cid, len(data), hashlib.sha256(data).hexdigest(), flush=True)
    except websockets.ConnectionClosed:
        pass
    print("close", cid, ws.close_code if ws.close_code is not None else 1006, flush=True)


async def handler(ws, path=None):
    await (log(ws) if LOG else echo(ws))


async def main():
    parent = os.getppid()
    async with websockets.serve(handler, "127.0.0.1", 0, ping_interval=None, max_size=None) as server:
        port = server.sockets[0].getsockname()[1]
        print(port, flush=True)
        # A test that crashes cannot kill us: leave with it.
        while os.getppid() == parent:
            await asyncio.sleep(0.5)


asyncio.run(main())

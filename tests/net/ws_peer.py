# A WebSocket echo peer on loopback for the tests, over Debian's
# python3-websockets. Prints its port, then serves until killed.
# "!close CODE REASON" closes with that code and reason; "!text WORDS" sends
# WORDS back as text. Commands may come as text or binary.
import asyncio
import sys

import websockets


async def handler(ws, path=None):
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


async def main():
    async with websockets.serve(handler, "127.0.0.1", 0, ping_interval=None) as server:
        port = server.sockets[0].getsockname()[1]
        print(port, flush=True)
        await asyncio.Future()


asyncio.run(main())

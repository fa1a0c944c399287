# A numbering WebSocket peer on loopback for the soak test, over Debian's
# python3-websockets. Prints its port, then serves until killed.
#
# "!burst START COUNT" sends COUNT binary messages numbered START, START+1, ...
# "!burst START COUNT DROP" sends the first DROP of them, then aborts the TCP
# connection (no close frame; what is still buffered on our side is lost).
# Message SEQ is 4 bytes of SEQ (big-endian), then filler up to
# size(SEQ) = 16 + (SEQ % 64) * 16 bytes, so sizes vary across a burst.
import asyncio
import os
import struct

import websockets


def payload(seq):
    size = 16 + (seq % 64) * 16
    return struct.pack(">I", seq) + bytes((seq + i) & 0xFF for i in range(size - 4))


async def handler(ws, path=None):
    async for message in ws:
        text = message if isinstance(message, str) else message.decode("utf-8", "replace")
        words = text.split()
        if len(words) < 3 or words[0] != "!burst":
            continue
        start, count = int(words[1]), int(words[2])
        drop = int(words[3]) if len(words) > 3 else None
        for seq in range(start, start + count):
            if drop is not None and seq - start == drop:
                ws.transport.abort()
                return
            await ws.send(payload(seq))


async def main():
    parent = os.getppid()
    async with websockets.serve(handler, "127.0.0.1", 0, ping_interval=None, max_size=None) as server:
        port = server.sockets[0].getsockname()[1]
        print(port, flush=True)
        # A test that crashes cannot kill us: leave with it.
        while os.getppid() == parent:
            await asyncio.sleep(0.5)


asyncio.run(main())

#!/usr/bin/env python3
"""Writes the demo's two background themes as WAV files (made at build time,
so nothing binary is kept in the repository): four seconds each, looping
seamlessly, mono 16-bit at 22050 Hz (the engine resamples them to its mix).
theme_a is a 220 Hz tone, theme_b a 330 Hz tone, both at half scale with a
slow swell, so a listener (or a test) can tell which one is playing."""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
SECONDS = 4


def write(path: Path, freq: float) -> None:
    frames = bytearray()
    n = RATE * SECONDS
    for i in range(n):
        t = i / RATE
        swell = 0.85 + 0.15 * math.sin(2 * math.pi * t / SECONDS)  # one whole period: loops cleanly
        v = 0.5 * swell * math.sin(2 * math.pi * freq * t)
        frames += struct.pack("<h", int(round(v * 32767)))
    tmp = path.with_suffix(".tmp")
    with wave.open(str(tmp), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    tmp.replace(path)


def main() -> int:
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write(out / "theme_a.wav", 220.0)
    write(out / "theme_b.wav", 330.0)
    return 0


if __name__ == "__main__":
    sys.exit(main())

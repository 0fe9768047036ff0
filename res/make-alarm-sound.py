#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Writes res/sounds/alarm.wav, the window program's alarm: two short rising tones, 16-bit mono
at 22050 Hz, with a short fade at each end so that they do not click. Run from the source tree."""
import math
import struct
import wave

RATE = 22050
frames = bytearray()


def tone(freq, seconds, volume=0.5):
    n = int(RATE * seconds)
    for i in range(n):
        envelope = min(1.0, i / (RATE * 0.01), (n - i) / (RATE * 0.01))
        sample = volume * envelope * math.sin(2 * math.pi * freq * i / RATE)
        frames.extend(struct.pack("<h", int(32767 * sample)))


def silence(seconds):
    frames.extend(b"\0\0" * int(RATE * seconds))


tone(880, 0.18)
silence(0.07)
tone(1175, 0.25)
with wave.open("res/sounds/alarm.wav", "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(RATE)
    out.writeframes(bytes(frames))

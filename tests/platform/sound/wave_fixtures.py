"""Writes the wave files of the sound tests with Python's own wave module, an outside writer of the
format: good files and damaged ones made from them by changing a few bytes.

    python3 wave_fixtures.py FOLDER

mono8.wav     8-bit unsigned, 11025 Hz, 0.2 s of a 441 Hz sine (amplitude 100 of 127)
mono16.wav    16-bit, 22050 Hz, 0.5 s of a 441 Hz sine (amplitude 8000)
long16.wav    16-bit, 22050 Hz, 3 s of a 441 Hz sine (amplitude 8000)
odd8.wav      8-bit, 8000 Hz, 3 samples: a data chunk of odd size
stereo16.wav  the mono16 samples on two channels
nonpcm.wav    mono16.wav with format tag 3
nodata.wav    mono16.wav with its data chunk renamed "junk"
zerorate.wav  mono16.wav with 0 bytes per second
truncated.wav mono16.wav cut in the middle of its samples
"""

import math
import os
import struct
import sys
import wave


def sine(count, rate, amplitude, frequency=441.0):
    return [amplitude * math.sin(2.0 * math.pi * frequency * i / rate) for i in range(count)]


def write(path, channels, width, rate, frames):
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(frames)


def sixteen(values, channels=1):
    return b"".join(struct.pack("<" + "h" * channels, *([int(round(v))] * channels)) for v in values)


def eight(values):
    return bytes(int(round(v)) + 128 for v in values)


def patched(source, target, change):
    with open(source, "rb") as f:
        data = bytearray(f.read())
    change(data)
    with open(target, "wb") as f:
        f.write(data)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    write(p("mono8.wav"), 1, 1, 11025, eight(sine(2205, 11025, 100)))
    write(p("mono16.wav"), 1, 2, 22050, sixteen(sine(11025, 22050, 8000)))
    write(p("long16.wav"), 1, 2, 22050, sixteen(sine(66150, 22050, 8000)))
    write(p("odd8.wav"), 1, 1, 8000, eight([0, 50, -50]))
    write(p("stereo16.wav"), 2, 2, 22050, sixteen(sine(11025, 22050, 8000), 2))

    mono = p("mono16.wav")
    with open(mono, "rb") as f:
        data = f.read()
    fmt = data.index(b"fmt ") + 8
    chunk = data.index(b"data")

    def tag(d):
        d[fmt:fmt + 2] = struct.pack("<H", 3)

    def rename(d):
        d[chunk:chunk + 4] = b"junk"

    def rate(d):
        d[fmt + 8:fmt + 12] = struct.pack("<I", 0)

    patched(mono, p("nonpcm.wav"), tag)
    patched(mono, p("nodata.wav"), rename)
    patched(mono, p("zerorate.wav"), rate)
    patched(mono, p("truncated.wav"), lambda d: d.__delitem__(slice(chunk + 8 + 4000, None)))


if __name__ == "__main__":
    main(sys.argv[1])

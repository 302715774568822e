#!/usr/bin/env python3
"""compare_png.py COMMITTED MADE: fails (exit 1, saying how) when two PNG pictures differ in size
or in more than 1 % of their pixels; a pixel differs when one of its colour channels moves by
more than 40. Reads the 8-bit RGB and RGBA pictures without interlacing that the Hub's programs
write, with the standard library only."""
import struct
import sys
import zlib


def pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path} is not a PNG file")
    at, idat, head = 8, b"", None
    while at + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    if head is None:
        sys.exit(f"{path} has no IHDR chunk")
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: only 8-bit RGB or RGBA pictures without interlacing are compared")
    step = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(idat), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, step, b"".join(rows)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compare_png.py COMMITTED MADE")
    committed, made = sys.argv[1], sys.argv[2]
    with open(committed, "rb") as a, open(made, "rb") as b:
        if a.read() == b.read():
            return
    w1, h1, s1, p1 = pixels(committed)
    w2, h2, s2, p2 = pixels(made)
    if (w1, h1) != (w2, h2):
        sys.exit(f"{committed} is {w1}x{h1}, the picture made now {w2}x{h2}")
    differ = 0
    for i in range(w1 * h1):
        one, two = p1[i * s1:i * s1 + 3], p2[i * s2:i * s2 + 3]
        if one != two and max(abs(x - y) for x, y in zip(one, two)) > 40:
            differ += 1
    if differ * 100 > w1 * h1:
        sys.exit(f"{committed} differs from the picture made now in {differ} of {w1 * h1} pixels")


main()

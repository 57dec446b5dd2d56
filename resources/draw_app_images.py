#!/usr/bin/env python3
"""Draws the app's own images as PNG files (standard library only): the bar images "NavMenu",
"NavBack" and "NavShadow", and the six launch images (a white disc with a chevron on the bar
colour, sized for each screen).
Run from anywhere: python3 resources/draw_app_images.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
BAR = (171, 194, 204)          # the app's bar colour, 0.67 / 0.76 / 0.80
WHITE = (255, 255, 255)
SAMPLES = 3                    # samples per pixel and axis at the edges of shapes


def png(path, width, height, rows, alpha):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    colour_type = 6 if alpha else 2
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def coverage(inside, x, y):
    """Share of the pixel at (x, y) for which inside(px, py) holds."""
    n = SAMPLES
    hits = 0
    for sy in range(n):
        for sx in range(n):
            if inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n):
                hits += 1
    return hits / (n * n)


def icon(name, points, scale, inside):
    """A white shape on transparent ground; inside(u, v) works in points."""
    size_w, size_h = points
    w, h = size_w * scale, size_h * scale
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            a = coverage(lambda px, py: inside(px / scale, py / scale), x, y)
            row += bytes([255, 255, 255, round(255 * a)])
        rows.append(row)
    suffix = "" if scale == 1 else "@%dx" % scale
    png(os.path.join(OUT, name + suffix + ".png"), w, h, rows, True)


def menu_shape(u, v):
    # Three bars across a 22-point square.
    return 3.0 <= u <= 19.0 and any(abs(v - c) <= 1.0 for c in (6.0, 11.0, 16.0))


def back_shape(u, v):
    # A chevron pointing left in a 13 by 21 point box.
    return min(segment_distance(u, v, 10.5, 2.5, 3.0, 10.5), segment_distance(u, v, 3.0, 10.5, 10.5, 18.5)) <= 1.3


def launch(width, height):
    side = min(width, height)
    cx, cy = width / 2.0, height / 2.0
    radius = side * 0.18
    stroke = radius * 0.16

    def disc(px, py):
        return math.hypot(px - cx, py - cy) <= radius

    def chevron(px, py):
        a = (cx - radius * 0.45, cy - radius * 0.35)
        b = (cx, cy + radius * 0.40)
        c = (cx + radius * 0.45, cy - radius * 0.35)
        return min(segment_distance(px, py, *a, *b), segment_distance(px, py, *b, *c)) <= stroke

    background = bytes(BAR) * width
    top, bottom = int(cy - radius) - 1, int(cy + radius) + 2
    left, right = int(cx - radius) - 1, int(cx + radius) + 2
    rows = []
    for y in range(height):
        if y < top or y >= bottom:
            rows.append(background)
            continue
        row = bytearray(background)
        for x in range(max(0, left), min(width, right)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d > radius + 1.0:
                continue
            on_disc = 1.0 if d < radius - 1.0 else coverage(disc, x, y)
            on_mark = coverage(chevron, x, y) if on_disc > 0 else 0.0
            colour = [BAR[i] + (WHITE[i] - BAR[i]) * on_disc for i in range(3)]
            colour = [colour[i] + (BAR[i] - colour[i]) * on_mark for i in range(3)]
            row[3 * x:3 * x + 3] = bytes(round(c) for c in colour)
        rows.append(row)
    png(os.path.join(OUT, "%dx%d.png" % (width, height)), width, height, rows, False)


def main():
    os.makedirs(OUT, exist_ok=True)
    for scale in (1, 2):
        icon("NavMenu", (22, 22), scale, menu_shape)
        icon("NavBack", (13, 21), scale, back_shape)
    # A thin dark line under the bars.
    png(os.path.join(OUT, "NavShadow.png"), 1, 1, [bytearray([0, 0, 0, 64])], True)
    for size in ((640, 960), (640, 1136), (750, 1334), (1242, 2208), (1024, 768), (2048, 1536)):
        launch(*size)


if __name__ == "__main__":
    main()

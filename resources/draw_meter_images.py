#!/usr/bin/env python3
"""Draws the widget's dial faces and needles as PNG files (standard library only).

Each dial sweeps clockwise from its zero mark through the top; each needle image has its centre
on the dial's pivot and points at the zero mark when it is not turned.
Run from anywhere: python3 resources/draw_meter_images.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
POINTS = 120          # size of every image in points
SAMPLES = 3           # samples per pixel and axis, for smooth edges


def png(path, width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def direction(theta):
    # Clockwise from the top on a screen whose y grows downwards.
    return math.sin(theta), -math.cos(theta)


def render(path, scale, shapes):
    """shapes(x, y) -> (r, g, b, a) in 0..1 for one point of the unit square."""
    size = POINTS * scale
    pixels = bytearray(size * size * 4)
    n = SAMPLES
    for y in range(size):
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = shapes((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            i = (y * size + x) * 4
            if alpha > 0:
                pixels[i:i + 4] = bytes([round(255 * acc[0] / acc[3]), round(255 * acc[1] / acc[3]),
                                         round(255 * acc[2] / acc[3]), round(255 * alpha)])
    png(path, size, size, pixels)


def over(top, bottom):
    r1, g1, b1, a1 = top
    r0, g0, b0, a0 = bottom
    a = a1 + a0 * (1 - a1)
    if a == 0:
        return (0, 0, 0, 0)
    return ((r1 * a1 + r0 * a0 * (1 - a1)) / a, (g1 * a1 + g0 * a0 * (1 - a1)) / a,
            (b1 * a1 + b0 * a0 * (1 - a1)) / a, a)


def dial(sweep_degrees, ticks, red_from):
    sweep = math.radians(sweep_degrees)
    zero = -sweep / 2
    lines = []
    for k in range(ticks + 1):
        dx, dy = direction(zero + sweep * k / ticks)
        major = k % 5 == 0
        inner = 0.36 if major else 0.40
        color = (0.90, 0.20, 0.15) if k >= red_from else (0.92, 0.92, 0.95)
        lines.append((0.5 + inner * dx, 0.5 + inner * dy, 0.5 + 0.44 * dx, 0.5 + 0.44 * dy,
                      0.012 if major else 0.006, color))

    def shapes(x, y):
        r = math.hypot(x - 0.5, y - 0.5)
        pixel = (0, 0, 0, 0)
        if r <= 0.48:
            pixel = (0.12, 0.12, 0.14, 1.0)
        if 0.46 <= r <= 0.48:
            pixel = (0.62, 0.64, 0.68, 1.0)
        if 0.30 < r < 0.46:
            for ax, ay, bx, by, width, color in lines:
                if segment_distance(x, y, ax, ay, bx, by) <= width:
                    pixel = over(color + (1.0,), pixel)
                    break
        return pixel
    return shapes


def needle(sweep_degrees):
    dx, dy = direction(-math.radians(sweep_degrees) / 2)

    def shapes(x, y):
        pixel = (0, 0, 0, 0)
        if segment_distance(x, y, 0.5 - 0.06 * dx, 0.5 - 0.06 * dy, 0.5 + 0.40 * dx, 0.5 + 0.40 * dy) <= 0.012:
            pixel = (0.96, 0.42, 0.10, 1.0)
        if math.hypot(x - 0.5, y - 0.5) <= 0.045:
            pixel = (0.80, 0.80, 0.84, 1.0)
        return pixel
    return shapes


def main():
    images = {
        "GlancerSpeedDial": dial(255, 24, 99),        # 0 to 240 in steps of 10
        "GlancerRPMDial": dial(265, 18, 14),          # 0 to 9000 in steps of 500, red from 7000
        "GlancerSpeedNeedle": needle(255),
        "GlancerRPMNeedle": needle(265),
    }
    for name, shapes in images.items():
        render(os.path.join(OUT, name + ".png"), 1, shapes)
        render(os.path.join(OUT, name + "@2x.png"), 2, shapes)


if __name__ == "__main__":
    main()

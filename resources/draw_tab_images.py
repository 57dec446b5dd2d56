#!/usr/bin/env python3
"""Draws the map markers of the vehicle page's Map tab as PNG files (standard library only): "flag"
for the first point of a day's track and "parking" for its parking stops, each at 1x and 2x.
Run from anywhere: python3 resources/draw_tab_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_app_images import OUT, coverage, png, segment_distance  # noqa: E402

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
POLE = (60, 60, 60)
PARKING_BLUE = (20, 90, 200)


def layered(name, points, scale, layers):
    """Shapes composited in order over transparent ground; each layer is (inside(u, v), colour),
    inside working in points."""
    size_w, size_h = points
    w, h = size_w * scale, size_h * scale
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            r = g = b = a = 0.0
            for inside, colour in layers:
                c = coverage(lambda px, py: inside(px / scale, py / scale), x, y)
                if c == 0.0:
                    continue
                # Straight alpha "over": the layer is opaque where it covers the pixel.
                out_a = c + a * (1.0 - c)
                r = (colour[0] * c + r * a * (1.0 - c)) / out_a
                g = (colour[1] * c + g * a * (1.0 - c)) / out_a
                b = (colour[2] * c + b * a * (1.0 - c)) / out_a
                a = out_a
            row += bytes([round(r), round(g), round(b), round(255 * a)])
        rows.append(row)
    suffix = "" if scale == 1 else "@%dx" % scale
    png(os.path.join(OUT, name + suffix + ".png"), w, h, rows, True)


# The flag: a chequered cloth on a pole, 24 by 32 points; the pole's foot marks the start.
FLAG_LEFT, FLAG_RIGHT, FLAG_TOP, FLAG_BOTTOM = 6.0, 22.0, 3.0, 15.0
SQUARE = 4.0


def flag_pole(u, v):
    return segment_distance(u, v, 5.0, 2.0, 5.0, 30.0) <= 1.2


def flag_cloth(u, v):
    return FLAG_LEFT <= u <= FLAG_RIGHT and FLAG_TOP <= v <= FLAG_BOTTOM


def flag_dark_squares(u, v):
    if not flag_cloth(u, v):
        return False
    column = int((u - FLAG_LEFT) // SQUARE)
    row = int((v - FLAG_TOP) // SQUARE)
    return (column + row) % 2 == 0


def flag_outline(u, v):
    return (FLAG_LEFT - 1.0 <= u <= FLAG_RIGHT + 1.0 and FLAG_TOP - 1.0 <= v <= FLAG_BOTTOM + 1.0)


# The parking sign: a white "P" on a blue rounded square with a white rim, 28 by 28 points.
def rounded_square(u, v, left, top, side, radius):
    cx = min(max(u, left + radius), left + side - radius)
    cy = min(max(v, top + radius), top + side - radius)
    return math.hypot(u - cx, v - cy) <= radius


def parking_rim(u, v):
    return rounded_square(u, v, 1.0, 1.0, 26.0, 6.0)


def parking_ground(u, v):
    return rounded_square(u, v, 2.5, 2.5, 23.0, 5.0)


def parking_letter(u, v):
    stem = 9.0 <= u <= 12.5 and 6.0 <= v <= 22.0
    d = math.hypot(u - 14.0, v - 11.0)
    bowl = u >= 14.0 and 2.5 <= d <= 5.5
    top_bar = 9.0 <= u <= 14.0 and 5.5 <= v <= 8.5
    middle_bar = 9.0 <= u <= 14.0 and 13.5 <= v <= 16.5
    return stem or bowl or top_bar or middle_bar


def main():
    os.makedirs(OUT, exist_ok=True)
    for scale in (1, 2):
        layered("flag", (24, 32), scale,
                [(flag_outline, POLE), (flag_cloth, WHITE), (flag_dark_squares, BLACK), (flag_pole, POLE)])
        layered("parking", (28, 28), scale,
                [(parking_rim, WHITE), (parking_ground, PARKING_BLUE), (parking_letter, WHITE)])


if __name__ == "__main__":
    main()

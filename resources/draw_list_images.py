#!/usr/bin/env python3
"""Draws the vehicle list's tablet bar button images as PNG files (standard library only), white
on transparent ground like the other bar images: "BtnLogout" (a power sign), "BtnAccount" (a
person) and "BtnAbout" (an "i" in a ring), each 22 points square, at scales 1 and 2.
Run from anywhere: python3 resources/draw_list_images.py
"""
import math
import os

from draw_app_images import OUT, icon, segment_distance

CENTRE = 11.0
STROKE = 1.1                   # half the line width, in points


def logout_shape(u, v):
    # A ring open at the top with a bar through the gap.
    d = math.hypot(u - CENTRE, v - 12.0)
    angle = math.degrees(math.atan2(u - CENTRE, -(v - 12.0)))   # 0 straight up
    ring = abs(d - 7.5) <= STROKE and abs(angle) >= 40.0
    bar = segment_distance(u, v, CENTRE, 2.5, CENTRE, 11.0) <= STROKE
    return ring or bar


def account_shape(u, v):
    # A head and the arc of the shoulders.
    head = math.hypot(u - CENTRE, v - 7.0) <= 4.0
    shoulders = v <= 20.0 and math.hypot((u - CENTRE) / 8.0, (v - 20.0) / 7.0) <= 1.0
    gap = math.hypot(u - CENTRE, v - 7.0) <= 5.3 and not head
    return (head or shoulders) and not gap


def about_shape(u, v):
    # A ring with an "i" inside.
    ring = abs(math.hypot(u - CENTRE, v - CENTRE) - 9.0) <= STROKE
    dot = math.hypot(u - CENTRE, v - 6.5) <= 1.4
    stem = segment_distance(u, v, CENTRE, 9.5, CENTRE, 15.5) <= STROKE
    return ring or dot or stem


def main():
    os.makedirs(OUT, exist_ok=True)
    for scale in (1, 2):
        icon("BtnLogout", (22, 22), scale, logout_shape)
        icon("BtnAccount", (22, 22), scale, account_shape)
        icon("BtnAbout", (22, 22), scale, about_shape)


if __name__ == "__main__":
    main()

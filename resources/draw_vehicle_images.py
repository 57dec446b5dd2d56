#!/usr/bin/env python3
"""Draws the vehicle page's images as PNG files (standard library only): the date button "NavDate",
the five tab images and their "Selected" forms, a map marker for every vehicle icon the service
sends ("car", "van", "truck", "bus"; facing left) with its "p" form (facing right, for vehicles
heading east), and the map type toggle in its two states ("MapTypeToggle" shows the satellite
globe, "MapTypeToggleSelected" the map to go back to).
Run from anywhere: python3 resources/draw_vehicle_images.py
"""
import math
import os

from draw_app_images import OUT, png, segment_distance

WHITE = (255, 255, 255, 255)
SLATE = (59, 74, 89, 255)      # the selected tab title colour, 0.23 / 0.29 / 0.35
BAR = (171, 194, 204, 255)     # the app's bar colour
PANEL = (255, 255, 255, 235)
SAMPLES = 4                    # samples per pixel and axis


def render(name, points, scale, layers):
    """layers: (rgba, inside(u, v)) painted in order, each over the ones before; u, v in points."""
    w, h = points[0] * scale, points[1] * scale
    n = SAMPLES
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    u, v = (x + (sx + 0.5) / n) / scale, (y + (sy + 0.5) / n) / scale
                    colour = None
                    for rgba, inside in layers:
                        if inside(u, v):
                            colour = rgba
                    if colour:
                        a = colour[3] / 255.0
                        for i in range(3):
                            acc[i] += colour[i] * a
                        acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] > 0:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                              round(255 * alpha)])
            else:
                row += bytes(4)
        rows.append(row)
    suffix = "" if scale == 1 else "@%dx" % scale
    png(os.path.join(OUT, name + suffix + ".png"), w, h, rows, True)


# --- shapes -----------------------------------------------------------------------------------

def disc(cx, cy, r):
    return lambda u, v: math.hypot(u - cx, v - cy) <= r


def ring(cx, cy, r, width):
    return lambda u, v: abs(math.hypot(u - cx, v - cy) - r) <= width / 2.0


def box(x0, y0, x1, y1, radius=0.0):
    def inside(u, v):
        if not (x0 <= u <= x1 and y0 <= v <= y1):
            return False
        dx = max(x0 + radius - u, 0.0, u - (x1 - radius))
        dy = max(y0 + radius - v, 0.0, v - (y1 - radius))
        return math.hypot(dx, dy) <= radius if dx > 0 and dy > 0 else True
    return inside


def polygon(points):
    def inside(u, v):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            (xi, yi), (xj, yj) = points[i], points[j]
            if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def stroke(points, width, closed=False):
    pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
    return lambda u, v: any(segment_distance(u, v, *a, *b) <= width / 2.0 for a, b in pairs)


def arc(cx, cy, r, width, start, end):
    """An arc from start to end degrees (0 to the right, clockwise on screen)."""
    def inside(u, v):
        if abs(math.hypot(u - cx, v - cy) - r) > width / 2.0:
            return False
        angle = math.degrees(math.atan2(v - cy, u - cx)) % 360.0
        return (angle - start) % 360.0 <= (end - start) % 360.0
    return inside


def union(*shapes):
    return lambda u, v: any(s(u, v) for s in shapes)


def mirrored(shape, width):
    return lambda u, v: shape(width - u, v)


# --- the date button --------------------------------------------------------------------------

def calendar():
    frame = stroke([(3.0, 5.0), (19.0, 5.0), (19.0, 19.5), (3.0, 19.5)], 1.5, closed=True)
    band = box(3.0, 5.0, 19.0, 8.5)
    posts = union(box(6.3, 2.5, 7.8, 6.5), box(14.2, 2.5, 15.7, 6.5))
    days = union(*[box(x, y, x + 2.2, y + 2.2) for x in (5.5, 9.9, 14.3) for y in (10.5, 14.8)])
    return union(frame, band, posts, days)


# --- the tab images (25 points square) --------------------------------------------------------

def tab_info():
    return union(ring(12.5, 12.5, 10.5, 1.6), disc(12.5, 7.6, 1.7), box(11.3, 10.6, 13.7, 18.4, 0.6))


def tab_live():
    waves = [arc(12.5, 12.5, r, 1.6, s, e) for r in (6.0, 10.0) for s, e in ((140.0, 220.0), (320.0, 40.0))]
    return union(disc(12.5, 12.5, 2.6), *waves)


def tab_map():
    outline = [(2.5, 6.0), (9.0, 3.5), (16.0, 6.0), (22.5, 3.5), (22.5, 19.0), (16.0, 21.5), (9.0, 19.0),
               (2.5, 21.5)]
    return union(stroke(outline, 1.6, closed=True), stroke([(9.0, 3.5), (9.0, 19.0)], 1.4),
                 stroke([(16.0, 6.0), (16.0, 21.5)], 1.4))


def tab_route():
    rows = (6.0, 12.5, 19.0)
    return union(*[disc(5.0, y, 2.0) for y in rows], *[box(9.5, y - 0.9, 22.0, y + 0.9) for y in rows],
                 stroke([(5.0, 6.0), (5.0, 19.0)], 1.0))


def tab_about():
    board = stroke([(5.0, 4.5), (20.0, 4.5), (20.0, 22.5), (5.0, 22.5)], 1.6, closed=True)
    clip = box(9.0, 2.5, 16.0, 6.5, 1.0)
    lines = union(*[box(8.5, y - 0.8, 16.5, y + 0.8) for y in (11.0, 15.0, 19.0)])
    return union(board, clip, lines)


# --- the map markers (32 points square) -------------------------------------------------------

def wheels(*centres):
    return union(*[disc(x, 21.0, 2.7) for x in centres])


def hubs(*centres):
    return union(*[disc(x, 21.0, 1.0) for x in centres])


# Each vehicle faces left: its front is at the left.
VEHICLES = {
    "car": (union(polygon([(6.0, 20.0), (6.0, 16.5), (8.0, 15.0), (11.5, 14.5), (14.0, 11.0), (21.0, 11.0),
                           (24.0, 14.5), (26.0, 15.5), (26.0, 20.0)])),
            union(polygon([(12.8, 14.5), (14.8, 12.2), (17.6, 12.2), (17.6, 14.5)]),
                  polygon([(18.6, 14.5), (18.6, 12.2), (20.4, 12.2), (22.4, 14.5)])),
            (10.5, 21.5)),
    "van": (polygon([(6.0, 20.0), (6.0, 14.5), (9.5, 9.5), (26.0, 9.5), (26.0, 20.0)]),
            union(polygon([(7.8, 14.5), (10.3, 11.0), (13.0, 11.0), (13.0, 14.5)]), box(14.5, 11.0, 18.5, 14.5),
                  box(20.0, 11.0, 24.5, 14.5)),
            (10.5, 21.5)),
    "truck": (union(polygon([(5.5, 20.0), (5.5, 14.0), (8.0, 11.0), (12.0, 11.0), (12.0, 20.0)]),
                    box(13.0, 8.0, 26.5, 19.0), box(12.0, 18.0, 26.5, 20.0)),
              polygon([(7.0, 14.5), (8.7, 12.5), (10.8, 12.5), (10.8, 14.5)]),
              (9.0, 22.5)),
    "bus": (box(5.0, 9.0, 27.0, 20.0, 1.8),
            union(*[box(x, 11.0, x + 3.0, 14.5) for x in (7.0, 11.2, 15.4, 19.6)], box(23.8, 11.0, 25.5, 18.0)),
            (9.5, 22.5)),
}


def marker(kind, facing_right):
    body, windows, (front, back) = VEHICLES[kind]
    layers = [(WHITE, disc(16.0, 16.0, 15.0)), (BAR, ring(16.0, 16.0, 14.2, 1.6)), (SLATE, body),
              (WHITE, windows), (SLATE, wheels(front, back)), (WHITE, hubs(front, back))]
    if facing_right:
        layers = [(colour, mirrored(shape, 32.0)) for colour, shape in layers]
    return layers


# --- the map type toggle (36 points square) ---------------------------------------------------

def toggle(icon):
    return [(PANEL, box(1.0, 1.0, 35.0, 35.0, 6.0)),
            (SLATE, lambda u, v: box(1.0, 1.0, 35.0, 35.0, 6.0)(u, v) and not box(2.2, 2.2, 33.8, 33.8, 5.0)(u, v)),
            (SLATE, icon)]


def globe():
    return union(ring(18.0, 18.0, 9.5, 1.6), stroke([(8.5, 18.0), (27.5, 18.0)], 1.4),
                 lambda u, v: abs(math.hypot((u - 18.0) / 4.2, (v - 18.0) / 9.5) - 1.0) <= 0.09,
                 stroke([(10.0, 13.0), (26.0, 13.0)], 1.2), stroke([(10.0, 23.0), (26.0, 23.0)], 1.2))


def folded_map():
    return lambda u, v: tab_map()(u - 5.5, v - 5.5)


def main():
    os.makedirs(OUT, exist_ok=True)
    tabs = {"TabInfo": tab_info(), "TabLive": tab_live(), "TabMap": tab_map(), "TabRoute": tab_route(),
            "TabAbout": tab_about()}
    for scale in (1, 2):
        render("NavDate", (22, 22), scale, [(WHITE, calendar())])
        for name, shape in tabs.items():
            render(name, (25, 25), scale, [(WHITE, shape)])
            render(name + "Selected", (25, 25), scale, [(SLATE, shape)])
        for kind in VEHICLES:
            render(kind, (32, 32), scale, marker(kind, False))
            render("p" + kind, (32, 32), scale, marker(kind, True))
        render("MapTypeToggle", (36, 36), scale, toggle(globe()))
        render("MapTypeToggleSelected", (36, 36), scale, toggle(folded_map()))


if __name__ == "__main__":
    main()

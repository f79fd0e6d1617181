#!/usr/bin/env python3
"""Draws the program's window icons (256 x 256 RGBA PNG) into src/appicon/icons/.

The art is plain geometry: each icon is a list of layers, each a shape and a colour, painted
in order and antialiased by supersampling. Only the standard library is used, so the output
is the same wherever the script runs:

    python3 tools/make-icons.py
"""

import math
import os
import struct
import zlib

SIZE = 256
SUB = 4  # samples per pixel along each axis


# --- shapes: functions of a point (x, y) in pixel units, true when inside ---


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def polygon(points):
    """Even-odd rule, any simple polygon."""

    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y):
                t = (y - ay) / (by - ay)
                if x < ax + t * (bx - ax):
                    hit = not hit
        return hit

    return inside


def bar(ax, ay, bx, by, width):
    """A straight bar of the given width from (ax, ay) to (bx, by)."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)])


def vertical_gradient(top, bottom):
    def colour(x, y):
        t = y / SIZE
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)

    return colour


def solid(r, g, b, a=255):
    return lambda x, y: (r, g, b, a)


# --- the icons ---

TILE = round_rect(16, 16, 240, 240, 44)


def vellmark():
    # A gold ring around a chevron on deep blue: the game.
    return [
        (TILE, vertical_gradient((28, 52, 102), (12, 22, 48))),
        (ring(128, 128, 78, 94), solid(224, 176, 64)),
        (polygon([(80, 84), (106, 84), (128, 146), (150, 84), (176, 84), (138, 178), (118, 178)]),
         solid(240, 214, 140)),
        (circle(128, 62, 8), solid(240, 214, 140)),
    ]


def mapedit():
    # A grid of map tiles with a drawing stylus across it: the editor.
    layers = [(TILE, vertical_gradient((40, 110, 74), (18, 58, 38)))]
    for row in range(3):
        for col in range(3):
            x0 = 52 + col * 52
            y0 = 52 + row * 52
            shade = (150, 206, 160) if (row + col) % 2 == 0 else (112, 176, 128)
            layers.append((round_rect(x0, y0, x0 + 46, y0 + 46, 6), solid(*shade)))
    layers.append((bar(200, 56, 104, 152, 26), solid(236, 190, 72)))
    layers.append((polygon([(95, 143), (113, 161), (84, 172)]), solid(60, 40, 28)))
    return layers


def starter():
    # A forward triangle inside a circle on warm red: the launcher.
    return [
        (TILE, vertical_gradient((176, 58, 46), (104, 24, 24))),
        (circle(128, 128, 84), solid(250, 236, 220)),
        (circle(128, 128, 72), solid(150, 40, 34)),
        (polygon([(108, 86), (108, 170), (176, 128)]), solid(250, 236, 220)),
    ]


ICONS = {"vellmark": vellmark, "mapedit": mapedit, "starter": starter}


# --- rendering and PNG output ---


def render(layers):
    rows = []
    n = SUB * SUB
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied sums
            for sy in range(SUB):
                y = py + (sy + 0.5) / SUB
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    colour = None
                    for inside, paint in layers:
                        if inside(x, y):
                            colour = paint(x, y)
                    if colour is None:
                        continue
                    a = colour[3] / 255
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            alpha = acc[3] / n
            if alpha == 0:
                row += bytes(4)
                continue
            row += bytes(
                [min(255, round(acc[0] / acc[3])), min(255, round(acc[1] / acc[3])),
                 min(255, round(acc[2] / acc[3])), round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "appicon", "icons")
    os.makedirs(out, exist_ok=True)
    for name, layers in ICONS.items():
        path = os.path.join(out, name + ".png")
        with open(path, "wb") as f:
            f.write(png(render(layers())))
        print(os.path.normpath(path))


if __name__ == "__main__":
    main()

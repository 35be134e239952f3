#!/usr/bin/env python3
"""Draws Zarn's floating-button pictures: the text-button backgrounds in
InterfaceQt/img/ and the default pages' icons in the shipped button folder.
Run once from the repository root; the PNGs are committed."""

import math
import os
import struct
import zlib

ICON = 64  # double resolution: 32 x 32 on screen
SAMPLES = 4


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


def render(width, height, layers):
    """layers: list of (inside(x, y) -> bool, (r, g, b, a)), painted in order."""
    pixels = []
    for y in range(height):
        for x in range(width):
            r = g = b = a = 0.0
            for inside, colour in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                cover = hits / (SAMPLES * SAMPLES) * colour[3] / 255.0
                r = r * (1 - cover) + colour[0] * cover
                g = g * (1 - cover) + colour[1] * cover
                b = b * (1 - cover) + colour[2] * cover
                a = a + (1 - a) * cover
            if a > 0:
                pixels.append((int(min(255, r / a)), int(min(255, g / a)), int(min(255, b / a)), int(a * 255)))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


# ---- shapes ----------------------------------------------------------------------------

def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + w, y0 + w, x1 - w, y1 - w)(x, y)


def disk(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, radius, w):
    return lambda x, y: radius - w <= math.hypot(x - cx, y - cy) <= radius


def ellipse_ring(cx, cy, rx, ry, w):
    def inside(x, y):
        d = math.hypot((x - cx) / rx, (y - cy) / ry)
        return abs(d - 1.0) * min(rx, ry) <= w / 2
    return inside


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= w / 2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def any_of(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def outline(points, w):
    return any_of(*[segment(*points[i], *points[(i + 1) % len(points)], w) for i in range(len(points))])


# ---- the pictures ----------------------------------------------------------------------

UP_BACK = (58, 62, 70, 235)
DOWN_BACK = (214, 120, 40, 245)
INK = (235, 238, 242, 255)
DIM = (150, 156, 166, 255)


def icon(path_base, glyph_layers):
    for suffix, back in (("up", UP_BACK), ("down", DOWN_BACK)):
        layers = [(rounded_rect(1, 1, ICON - 1, ICON - 1, 10), back)] + glyph_layers
        write_png("%s_%s.png" % (path_base, suffix), ICON, ICON, render(ICON, ICON, layers))


def square_points():
    return [(16, 16), (48, 16), (48, 48), (16, 48)]


def glyphs():
    corners = square_points()
    thin = outline(corners, 2.5)
    dots = any_of(*[disk(x, y, 5) for x, y in corners])
    cube_front = [(12, 22), (40, 22), (40, 50), (12, 50)]
    cube_back = [(24, 12), (52, 12), (52, 40), (24, 40)]
    cube = any_of(outline(cube_front, 3), outline(cube_back, 3), segment(12, 22, 24, 12, 3),
                  segment(40, 22, 52, 12, 3), segment(40, 50, 52, 40, 3), segment(12, 50, 24, 40, 3))
    octagon = [(32 + 18 * math.cos(a), 32 + 18 * math.sin(a)) for a in [i * math.pi / 4 + math.pi / 8 for i in range(8)]]
    return {
        "vertex": [(thin, DIM), (dots, INK)],
        "edge": [(thin, DIM), (segment(16, 16, 48, 16, 6), INK), (disk(16, 16, 3), INK), (disk(48, 16, 3), INK)],
        "face": [(polygon(corners), INK), (thin, DIM)],
        "object": [(polygon(cube_front), (120, 126, 136, 255)), (cube, INK)],
        "multi": [(polygon([(16, 32), (32, 32), (32, 48), (16, 48)]), DIM), (thin, DIM),
                  (segment(16, 16, 48, 16, 6), INK), (disk(48, 48, 5), INK)],
        "layout_single": [(frame(12, 12, 52, 52, 3), INK)],
        "layout_four": [(frame(12, 12, 52, 52, 3), INK), (rect(30.5, 12, 33.5, 52), INK), (rect(12, 30.5, 52, 33.5), INK)],
        "layout_vertical": [(frame(12, 12, 52, 52, 3), INK), (rect(30.5, 12, 33.5, 52), INK)],
        "layout_horizontal": [(frame(12, 12, 52, 52, 3), INK), (rect(12, 30.5, 52, 33.5), INK)],
        "layout_three_right": [(frame(12, 12, 52, 52, 3), INK), (rect(30.5, 12, 33.5, 52), INK),
                               (rect(32, 30.5, 52, 33.5), INK)],
        "layout_three_left": [(frame(12, 12, 52, 52, 3), INK), (rect(30.5, 12, 33.5, 52), INK),
                              (rect(12, 30.5, 32, 33.5), INK)],
        "shade_wire": [(ring(32, 32, 19, 3), INK), (ellipse_ring(32, 32, 19, 7, 2.5), INK),
                       (ellipse_ring(32, 32, 7, 19, 2.5), INK)],
        "shade_flat": [(polygon(octagon), INK), (segment(14, 32, 50, 32, 2), DIM), (segment(32, 14, 32, 50, 2), DIM)],
        "shade_smooth": [(disk(32, 32, 19), (150, 156, 166, 255)), (disk(29, 29, 14), (195, 200, 208, 255)),
                         (disk(26, 26, 8), INK)],
        "shade_fast": [(disk(32, 32, 19), INK)],
        "shade_ghost": [(disk(32, 32, 19), (235, 238, 242, 110)), (ring(32, 32, 19, 2), INK)],
        "cube": [(cube, INK)],
        "cylinder": [(ellipse_ring(32, 16, 16, 6, 3), INK), (segment(16, 16, 16, 48, 3), INK),
                     (segment(48, 16, 48, 48, 3), INK),
                     (lambda x, y: y >= 48 and ellipse_ring(32, 48, 16, 6, 3)(x, y), INK)],
        "sphere": [(ring(32, 32, 19, 3), INK), (ellipse_ring(32, 32, 19, 7, 2.5), DIM)],
        "cone": [(segment(32, 10, 14, 46, 3), INK), (segment(32, 10, 50, 46, 3), INK),
                 (ellipse_ring(32, 46, 18, 6, 3), INK)],
        "torus": [(ellipse_ring(32, 32, 21, 13, 3), INK), (ellipse_ring(32, 31, 8, 4, 2.5), INK)],
        "grid": [(frame(12, 12, 52, 52, 2.5), INK)] + [(rect(12 + 10 * i - 1, 12, 12 + 10 * i + 1, 52), INK) for i in (1, 2, 3)]
                + [(rect(12, 12 + 10 * i - 1, 52, 12 + 10 * i + 1), INK) for i in (1, 2, 3)],
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    images = os.path.join(root, "InterfaceQt", "img")
    for suffix, top, bottom in (("up", (72, 77, 86), (50, 54, 61)), ("down", (226, 136, 58), (196, 104, 28))):
        width, height = 232, 48
        layers = []
        for band in range(height):
            t = band / (height - 1)
            colour = tuple(int(top[c] * (1 - t) + bottom[c] * t) for c in range(3)) + (240,)
            body = rounded_rect(1, 1, width - 1, height - 1, 8)
            layers.append((lambda x, y, band=band, body=body: band <= y < band + 1 and body(x, y), colour))
        write_png(os.path.join(images, "text_button_bg_%s.png" % suffix), width, height, render(width, height, layers))

    buttons = os.path.join(root, "data", "User_Data_Folder", "Preferences", "Presets", "Button Settings", "Default")
    os.makedirs(buttons, exist_ok=True)
    for name, layers in glyphs().items():
        icon(os.path.join(buttons, name), layers)


if __name__ == "__main__":
    main()

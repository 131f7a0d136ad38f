#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the Kestrin application icon (IDR_MAINFRAME) at 16, 32, 48, 64, 128
and 256 pixels and as SVG: a dark tile with a 3 x 3 mosaic of picture tiles,
the idea of the program (a picture cut into tiles), and a falcon-orange corner.

Uses only the standard library. Run from this folder; writes icons/."""
import struct
import zlib

BACKGROUND = (0x1F, 0x3B, 0x57)
TILE_COLOURS = [
    (0xE8, 0x83, 0x3A), (0xF3, 0xE3, 0xC3), (0x3A, 0xA7, 0xA3),
    (0xF3, 0xE3, 0xC3), (0xE8, 0x83, 0x3A), (0xF3, 0xE3, 0xC3),
    (0x3A, 0xA7, 0xA3), (0xF3, 0xE3, 0xC3), (0xE8, 0x83, 0x3A),
]
CORNER = 0.14  # radius of the outer rounded square, in icon widths
# Margin, tile side and gap in whole pixels for each size, so that tile edges
# fall on pixel edges and small sizes stay crisp: 2 * margin + 3 * tile + 2 * gap.
GRIDS = {16: (1, 4, 1), 32: (4, 6, 3), 48: (6, 10, 3), 64: (7, 14, 4), 128: (14, 28, 8),
         256: (28, 56, 16)}


def rounded_square_contains(x, y, radius):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def tile_rects(size):
    margin, tile, gap = GRIDS[size]
    assert 2 * margin + 3 * tile + 2 * gap == size
    for row in range(3):
        for column in range(3):
            x = (margin + column * (tile + gap)) / size
            y = (margin + row * (tile + gap)) / size
            yield x, y, tile / size, TILE_COLOURS[row * 3 + column]


def colour_at(size, x, y):
    if not rounded_square_contains(x, y, CORNER):
        return None
    for tx, ty, side, colour in tile_rects(size):
        if tx <= x < tx + side and ty <= y < ty + side:
            return colour
    return BACKGROUND


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter type: none
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    colour = colour_at(size, (px + (sx + 0.5) / samples) / size,
                                       (py + (sy + 0.5) / samples) / size)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered:
                row += bytes(round(t / covered) for t in total)
                row.append(round(255 * covered / samples ** 2))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def svg():
    def hex_colour(colour):
        return "#%02x%02x%02x" % colour

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 1 1">',
             '<rect width="1" height="1" rx="%g" fill="%s"/>' % (CORNER, hex_colour(BACKGROUND))]
    for x, y, side, colour in tile_rects(48):
        parts.append('<rect x="%.4f" y="%.4f" width="%.4f" height="%.4f" fill="%s"/>'
                     % (x, y, side, side, hex_colour(colour)))
    parts.append("</svg>\n")
    return "\n".join(parts)


def main():
    for size in GRIDS:
        with open("icons/kestrin-%d.png" % size, "wb") as out:
            out.write(png(size, render(size)))
    with open("icons/kestrin.svg", "w") as out:
        out.write(svg())


if __name__ == "__main__":
    main()

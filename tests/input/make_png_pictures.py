#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes PNG pictures with real encoders, for the PNG tests and as fuzz seeds.

    make_png_pictures.py OUTDIR [imagemagick] [pil]

For every picture it writes the PNG, then reads it back with PIL and writes
what it holds as NAME.ref, a text file the tests turn into a BMP of the same
pixels and palette:

    WIDTH HEIGHT BITS            BITS 1, 2, 4, 8 (indexed) or 24 (direct)
    COUNT RRGGBB ...             the palette as PLTE holds it, or the grey ramp
    P P P ...                    per pixel, top row first: the index (decimal),
                                 or RRGGBB with 16-bit channels cut to 8 bits

and adds a line to OUTDIR/manifest.txt:

    PNG REF BIT_DEPTH COLOR_TYPE INTERLACE

which is what the encoder is expected to write in IHDR, so that a test can
tell when an encoder stops producing the form it is meant to cover. With no
encoder named, every one that is installed is used; a named encoder that is
missing makes the script exit 77.
"""

import os
import random
import struct
import subprocess
import sys

# The shared module is imported from this folder; the tests run the scripts
# from the source tree, which is left without compiled copies.
sys.dont_write_bytecode = True
from picture_scripts import (  # noqa: E402
    chosen_encoders, distinct_colours, finish, importable, runnable)

CONVERT = "/usr/bin/convert"

# Odd widths (row filler, partly used bytes), and tile-aligned sizes for the
# export comparisons; 13 x 7 leaves some interlace passes short.
SIZES = [(13, 7), (16, 8), (24, 16)]


def indices(seed, count, width, height):
    """Every index appears once before any repeats, where the size allows."""
    rng = random.Random(f"{seed}{width}{height}")
    return [i if i < count else rng.randrange(count) for i in range(width * height)]


def rgb_pixels(seed, width, height):
    rng = random.Random(f"{seed}{width}{height}")
    return [(rng.randrange(256), rng.randrange(256), rng.randrange(256))
            for _ in range(width * height)]


def write_ppm(path, width, height, pixels):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(c for p in pixels for c in p))


def write_pgm(path, width, height, values):
    with open(path, "wb") as out:
        out.write(b"P5\n%d %d\n255\n" % (width, height) + bytes(values))


def chunks(data):
    """(type, data) of every chunk of a PNG file."""
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        yield data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length


def ihdr_of(data):
    header = dict(chunks(data))[b"IHDR"]
    return header[8], header[9], header[12]


def write_reference(png, ref):
    """What the PNG holds, read by PIL (and PLTE read here, as stored)."""
    from PIL import Image

    data = open(png, "rb").read()
    bit_depth, colour_type, _ = ihdr_of(data)
    picture = Image.open(png)
    picture.load()
    width, height = picture.size
    lines = []
    if colour_type == 3 or (colour_type == 0 and bit_depth <= 8):
        top = (1 << bit_depth) - 1
        if colour_type == 3:
            plte = dict(chunks(data))[b"PLTE"]
            palette = [plte[i:i + 3].hex() for i in range(0, len(plte), 3)]
            values = list(picture.getdata())
        else:
            palette = ["%02x" % (i * 255 // top) * 3 for i in range(top + 1)]
            # PIL widens low-depth grey to 0..255 (and mode "1" to 0 or 255).
            values = [v * top // 255 for v in picture.getdata()]
        lines.append(f"{width} {height} {bit_depth}")
        lines.append(" ".join([str(len(palette))] + palette))
        lines.append(" ".join(str(v) for v in values))
    else:
        if picture.mode in ("I", "I;16"):
            grey = [v >> 8 if bit_depth == 16 else v for v in picture.getdata()]
            pixels = [(g, g, g) for g in grey]
        else:
            pixels = list(picture.convert("RGB").getdata())
        lines.append(f"{width} {height} 24")
        lines.append("0")
        lines.append(" ".join("%02x%02x%02x" % p for p in pixels))
    with open(ref, "w") as out:
        out.write("\n".join(lines) + "\n")


def pil_forms():
    """(name, writer, bit depth, colour type, interlace); a writer takes the
    output path, width and height."""
    def palette_png(count, extra=None):
        def write(path, width, height):
            from PIL import Image
            picture = Image.new("P", (width, height))
            picture.putpalette([c for colour in distinct_colours(count, count) for c in colour])
            picture.putdata(indices(count, count, width, height))
            picture.save(path, "PNG", **(extra or {}))
        return write

    def mode_png(mode, extra=None):
        def write(path, width, height):
            from PIL import Image
            rgb = rgb_pixels(mode, width, height)
            picture = Image.new("RGB", (width, height))
            picture.putdata(rgb)
            if mode == "I;16":
                picture = Image.new("I;16", (width, height))
                picture.putdata([(r << 8 | g) for r, g, _ in rgb])
            elif mode == "RGBA":
                picture.putalpha(Image.new("L", (width, height), 77))
            elif mode == "LA":
                grey = picture.convert("L")
                picture = Image.merge("LA", (grey, Image.new("L", (width, height), 200)))
            else:
                picture = picture.convert(mode)
            picture.save(path, "PNG", **(extra or {}))
        return write

    def gamma():
        from PIL import PngImagePlugin
        info = PngImagePlugin.PngInfo()
        info.add(b"gAMA", struct.pack(">I", 45455))
        return {"pnginfo": info}

    return [
        ("pil-P1", palette_png(2), 1, 3, 0),
        ("pil-P2", palette_png(4), 2, 3, 0),
        ("pil-P2-short", palette_png(3), 2, 3, 0),
        ("pil-P4", palette_png(16), 4, 3, 0),
        ("pil-P8", palette_png(200), 8, 3, 0),
        ("pil-P8-trns", palette_png(256, {"transparency": 5}), 8, 3, 0),
        ("pil-1", mode_png("1"), 1, 0, 0),
        ("pil-L", mode_png("L"), 8, 0, 0),
        ("pil-L-trns", mode_png("L", {"transparency": 17}), 8, 0, 0),
        ("pil-I16", mode_png("I;16"), 16, 0, 0),
        ("pil-LA", mode_png("LA"), 8, 4, 0),
        ("pil-RGB", mode_png("RGB"), 8, 2, 0),
        ("pil-RGB-gamma-icc", lambda p, w, h: mode_png("RGB", dict(
            gamma(), icc_profile=b"not a real profile, ignored all the same"))(p, w, h), 8, 2, 0),
        ("pil-RGBA", mode_png("RGBA"), 8, 6, 0),
    ]


def imagemagick_forms():
    def convert(source_kind, *options):
        def write(path, width, height):
            base = path[:-4]
            if source_kind == "grey":
                source = base + ".pgm"
                rng = random.Random(f"grey{width}{height}")
                write_pgm(source, width, height,
                          [rng.choice([0, 85, 170, 255]) for _ in range(width * height)])
            else:
                source = base + ".ppm"
                count = {"few": 8, "many": 0}[source_kind]
                if count:
                    palette = distinct_colours(8, count)
                    pixels = [palette[i] for i in indices(8, count, width, height)]
                else:
                    pixels = rgb_pixels("im", width, height)
                write_ppm(source, width, height, pixels)
            subprocess.run([CONVERT, source, *options, f"PNG:{path}"], check=True)
        return write

    def png(colour_type, depth):
        return ["-define", f"png:color-type={colour_type}", "-define", f"png:bit-depth={depth}"]

    alpha = ["-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "+channel"]
    interlace = ["-interlace", "PNG"]
    return [
        ("im-grey2", convert("grey", *png(0, 2)), 2, 0, 0),
        ("im-grey4", convert("grey", *png(0, 4)), 4, 0, 0),
        ("im-grey1-interlaced", convert("grey", "-threshold", "50%", *png(0, 1), *interlace),
         1, 0, 1),
        ("im-grey16", convert("grey", "-depth", "16", *png(0, 16)), 16, 0, 0),
        ("im-grey-alpha16", convert("grey", *alpha, "-depth", "16", *png(4, 16)), 16, 4, 0),
        ("im-palette4-interlaced", convert("few", *png(3, 4), *interlace), 4, 3, 1),
        ("im-palette8", convert("few", *png(3, 8)), 8, 3, 0),
        ("im-rgb8-interlaced", convert("many", *png(2, 8), *interlace), 8, 2, 1),
        ("im-rgb16", convert("many", "-depth", "16", *png(2, 16)), 16, 2, 0),
        ("im-rgba16-interlaced", convert("many", *alpha, "-depth", "16", *png(6, 16), *interlace),
         16, 6, 1),
    ]


def pil_available():
    return importable("PIL.PngImagePlugin")


ENCODERS = {
    "imagemagick": (runnable(CONVERT), imagemagick_forms),
    "pil": (pil_available, pil_forms),
}


def make(outdir, form, write, width, height):
    png = os.path.join(outdir, f"{form}-{width}x{height}.png")
    write(png, width, height)
    write_reference(png, png[:-4] + ".ref")


def main():
    outdir, chosen = chosen_encoders(__doc__, ENCODERS)
    if not pil_available():
        # PIL reads every picture back, whichever encoder wrote it.
        print("PIL is not installed", file=sys.stderr)
        sys.exit(77)
    manifest = []
    jobs = []
    for forms in chosen:
        for form, write, depth, colour_type, interlace in forms():
            for width, height in SIZES:
                stem = f"{form}-{width}x{height}"
                jobs.append((outdir, form, write, width, height))
                manifest.append(f"{stem}.png {stem}.ref {depth} {colour_type} {interlace}")
    finish(outdir, make, jobs, manifest)


if __name__ == "__main__":
    main()

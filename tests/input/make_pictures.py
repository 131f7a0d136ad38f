#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes BMP pictures with real encoders, for the decoder tests and as fuzz seeds.

    make_pictures.py OUTDIR [imagemagick] [netpbm] [pil]

For every picture it first writes the source the encoder is given, a binary
PPM with known colours, then the BMP, and adds a line to OUTDIR/manifest.txt:

    BMP SOURCE HEADER_SIZE BITS_PER_PIXEL COMPRESSION MASKS

MASKS is "-" or the red, green and blue masks in hex, comma-separated; the
other fields are what the encoder is expected to write, so a test can tell
when an encoder stops producing the form it is meant to cover. Colours are
chosen so that every form holds them exactly (16-bit sources use channel
values that survive the trip to 4, 5 or 6 bits and back). With no encoder named, every one that is
installed is used; a named encoder that is missing makes the script exit 77.
PIL is the one this interpreter imports (Debian's python3-pil for /usr/bin/python3).
"""

import os
import random
import subprocess
import sys

# The shared module is imported from this folder; the tests run the scripts
# from the source tree, which is left without compiled copies.
sys.dont_write_bytecode = True
from picture_scripts import (  # noqa: E402
    chosen_encoders, distinct_colours, finish, importable, runnable)

CONVERT = "/usr/bin/convert"
PPMTOBMP = "/usr/bin/ppmtobmp"

# Odd widths (row padding), a tile-aligned size and a wide strip; none square.
SIZES = [(13, 7), (3, 7), (16, 8), (40, 3)]



def survivors(bits):
    """8-bit values that an encoder reduces to `bits` bits (scaling down and
    truncating, as ImageMagick does) and a decoder widens back by repeating the
    bits, without change."""
    top = (1 << bits) - 1
    widened = [(q << (8 - bits) | q >> (2 * bits - 8)) for q in range(top + 1)]
    return [v for q, v in enumerate(widened) if v * top // 255 == q]


FIVE_BIT = survivors(5)
SIX_BIT = survivors(6)
FOUR_BIT = survivors(4)


SOURCES = {
    "two": distinct_colours(2, 2),
    "black-white": [(0, 0, 0), (255, 255, 255)],
    "three": distinct_colours(3, 3),
    "sixteen": distinct_colours(16, 16),
    "many": distinct_colours(200, 200),
    "grey": [(g, g, g) for g in range(0, 256, 3)],
    "full": distinct_colours(24, 4096),
    "rgb565": distinct_colours(565, 512, FIVE_BIT, SIX_BIT, FIVE_BIT),
    "rgb555": distinct_colours(555, 512, FIVE_BIT, FIVE_BIT, FIVE_BIT),
    "rgb444": distinct_colours(444, 512, FOUR_BIT, FOUR_BIT, FOUR_BIT),
}


def write_source(outdir, kind, width, height):
    """A PPM whose pixels cycle through the kind's colours in a scrambled order."""
    name = f"{kind}-{width}x{height}.ppm"
    path = os.path.join(outdir, name)
    if not os.path.exists(path):
        colours = SOURCES[kind]
        rng = random.Random(f"{kind}{width}{height}")
        pixels = bytearray()
        for i in range(width * height):
            # Every colour appears once before any repeats, where the size allows.
            index = i if i < len(colours) else rng.randrange(len(colours))
            pixels += bytes(colours[index])
        with open(path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)
    return name


# (name, source kind, command builder, header size, bits per pixel, compression, masks)
def imagemagick_forms():
    def convert(*options, prefix):
        return lambda src, dst: [CONVERT, src, *options, f"{prefix}:{dst}"]

    alpha = ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"]
    return [
        ("im-bmp3-24", "full", convert("-type", "TrueColor", prefix="BMP3"), 40, 24, 0, "-"),
        ("im-bmp5-24", "full", convert("-type", "TrueColor", prefix="BMP"), 124, 24, 0, "-"),
        ("im-bmp2-24", "full", convert("-type", "TrueColor", prefix="BMP2"), 12, 24, 0, "-"),
        ("im-bmp3-1", "two", convert("-type", "Palette", prefix="BMP3"), 40, 1, 0, "-"),
        ("im-bmp5-1", "two", convert("-type", "Palette", prefix="BMP"), 124, 1, 0, "-"),
        ("im-bmp2-1", "two", convert("-type", "Palette", prefix="BMP2"), 12, 1, 0, "-"),
        ("im-bmp4-mono", "black-white", convert("-monochrome", prefix="BMP"), 108, 1, 0, "-"),
        ("im-bmp3-4", "sixteen", convert("-type", "Palette", prefix="BMP3"), 40, 4, 0, "-"),
        ("im-bmp5-4", "sixteen", convert("-type", "Palette", prefix="BMP"), 124, 4, 0, "-"),
        ("im-bmp2-4", "sixteen", convert("-type", "Palette", prefix="BMP2"), 12, 4, 0, "-"),
        ("im-bmp3-8", "many",
         convert("-type", "Palette", "-compress", "None", prefix="BMP3"), 40, 8, 0, "-"),
        ("im-bmp5-8", "many",
         convert("-type", "Palette", "-compress", "None", prefix="BMP"), 124, 8, 0, "-"),
        ("im-bmp2-8", "many", convert("-type", "Palette", prefix="BMP2"), 12, 8, 0, "-"),
        ("im-bmp3-rle8", "many",
         convert("-type", "Palette", "-compress", "RLE", prefix="BMP3"), 40, 8, 1, "-"),
        ("im-bmp5-rle8", "many",
         convert("-type", "Palette", "-compress", "RLE", prefix="BMP"), 124, 8, 1, "-"),
        ("im-bmp3-rle8-few", "sixteen",
         convert("-type", "Palette", "-compress", "RLE", prefix="BMP3"), 40, 8, 1, "-"),
        ("im-bmp5-rgb565", "rgb565",
         convert("-define", "bmp:subtype=RGB565", prefix="BMP"), 124, 16, 3, "F800,7E0,1F"),
        ("im-bmp5-rgb555", "rgb555",
         convert("-define", "bmp:subtype=RGB555", prefix="BMP"), 124, 16, 3, "7C00,3E0,1F"),
        ("im-bmp5-argb1555", "rgb555",
         convert("-alpha", "set", "-define", "bmp:subtype=ARGB1555", prefix="BMP"),
         124, 16, 3, "7C00,3E0,1F"),
        ("im-bmp5-argb4444", "rgb444",
         convert("-alpha", "set", "-define", "bmp:subtype=ARGB4444", prefix="BMP"),
         124, 16, 3, "F00,F0,F"),
        ("im-bmp5-32", "full", convert(*alpha, prefix="BMP"), 124, 32, 3, "FF0000,FF00,FF"),
        ("im-bmp3-32", "full",
         convert(*alpha, "-define", "bmp3:alpha=true", prefix="BMP3"), 40, 32, 0, "FF0000,FF00,FF"),
    ]


def netpbm_forms():
    def ppmtobmp(*options):
        # The target goes last; run() sends standard output there.
        return lambda src, dst: [PPMTOBMP, *options, src, dst]

    forms = []
    for bits, kind in [(1, "two"), (4, "sixteen"), (8, "many"), (24, "full")]:
        for flavour, header_size in [("windows", 40), ("os2", 12)]:
            forms.append((f"pbm-{flavour}-{bits}", kind,
                          ppmtobmp("-bpp", str(bits), f"-{flavour}"), header_size, bits, 0, "-"))
    return forms


def pil_save(mode, source, target):
    from PIL import Image

    picture = Image.open(source)
    if mode == "P":
        # The palette is the picture's own colours, so that none is changed.
        colours = sorted({colour for _, colour in picture.getcolors(256)})
        indexed = Image.new("P", picture.size)
        indexed.putpalette([channel for colour in colours for channel in colour])
        indexed.putdata([colours.index(colour) for colour in picture.getdata()])
        picture = indexed
    else:
        picture = picture.convert(mode)
        if mode == "RGBA":
            picture.putalpha(128)
    picture.save(target, "BMP")


def pil_forms():
    def pil(mode):
        return lambda src, dst: lambda: pil_save(mode, src, dst)

    return [
        ("pil-1", "black-white", pil("1"), 40, 1, 0, "-"),
        ("pil-L", "grey", pil("L"), 40, 8, 0, "-"),
        ("pil-P", "many", pil("P"), 40, 8, 0, "-"),
        ("pil-P-short", "three", pil("P"), 40, 8, 0, "-"),
        ("pil-RGB", "full", pil("RGB"), 40, 24, 0, "-"),
        ("pil-RGBA", "full", pil("RGBA"), 40, 32, 0, "FF0000,FF00,FF"),
    ]


def pil_available():
    return importable("PIL.BmpImagePlugin")


ENCODERS = {
    "imagemagick": (runnable(CONVERT), imagemagick_forms),
    "netpbm": (runnable(PPMTOBMP), netpbm_forms),
    "pil": (pil_available, pil_forms),
}


def main():
    outdir, chosen = chosen_encoders(__doc__, ENCODERS)
    manifest = []
    jobs = []
    for forms in chosen:
        for form, kind, command, header_size, bits, compression, masks in forms():
            for width, height in SIZES:
                source = write_source(outdir, kind, width, height)
                bmp = f"{form}-{width}x{height}.bmp"
                jobs.append((command(os.path.join(outdir, source), os.path.join(outdir, bmp)),))
                manifest.append(f"{bmp} {source} {header_size} {bits} {compression} {masks}")
    finish(outdir, run, jobs, manifest)


def run(job):
    if callable(job):
        job()
    elif job[0] == PPMTOBMP:
        # It writes to standard output and chats about colours on standard error.
        with open(job[-1], "wb") as out:
            subprocess.run(job[:-1], check=True, stdout=out, stderr=subprocess.DEVNULL)
    else:
        subprocess.run(job, check=True)


if __name__ == "__main__":
    main()

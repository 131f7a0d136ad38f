# SPDX-License-Identifier: MIT
# Reads every PNG in a folder with Pillow, an encoder and decoder of its own,
# and writes beside each NAME.png a NAME.rgba: width and height as
# little-endian 32-bit words, then the pixels as red, green, blue, alpha.
# Exits with 77 when Pillow is not installed.
import pathlib
import struct
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(77)

for path in sorted(pathlib.Path(sys.argv[1]).glob("*.png")):
    with Image.open(path) as picture:
        if picture.mode != "RGBA":
            sys.exit(f"{path.name}: mode {picture.mode}, not RGBA")
        rgba = picture.tobytes()
        size = picture.size
    path.with_suffix(".rgba").write_bytes(struct.pack("<II", *size) + rgba)

#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""kestrin-cli's --depfile as GNU Make and Ninja read it, for file names with
a space, a hash and a dollar sign: each tool finds the outputs up to date
after the run and out of date once the picture is touched.

    depfile_readers_test.py KESTRIN_CLI SCRATCH
"""

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

from PIL import Image

PICTURE = "art dir/my ball#1$.png"
OUTPUTS = ["gfx out/my ball#1$.c", "gfx out/my ball#1$.h"]


def run(command, folder):
    return subprocess.run(command, cwd=folder, capture_output=True, text=True)


def expect(condition, message):
    if not condition:
        sys.exit(message)


def ninja_path(path):
    return path.replace("$", "$$").replace(" ", "$ ").replace(":", "$:")


def main():
    cli, scratch = sys.argv[1], Path(sys.argv[2])
    shutil.rmtree(scratch, ignore_errors=True)
    (scratch / "art dir").mkdir(parents=True)
    (scratch / "gfx out").mkdir()
    picture = Image.new("P", (16, 16))
    picture.putpalette([0, 0, 0, 255, 0, 0])
    picture.putdata([(x ^ y) & 1 for y in range(16) for x in range(16)])
    picture.save(scratch / PICTURE)
    earlier = time.time() - 3600
    os.utime(scratch / PICTURE, (earlier, earlier))

    done = run([cli, "--quiet", "--depfile", "deps.d", "--output-dir", "gfx out", PICTURE], scratch)
    expect(done.returncode == 0, f"kestrin-cli failed: {done.stderr}")
    expect(all((scratch / output).exists() for output in OUTPUTS), "the pair was not written")

    # Make: a target without a recipe of its own takes the pattern's.
    (scratch / "Makefile").write_text("include deps.d\n%.c %.h:\n\t@echo remade\n")
    # Ninja reads the depfile again at every run, as CMake's Ninja builds do.
    (scratch / "build.ninja").write_text(
        "rule convert\n  command = true\n  depfile = deps.d\n"
        f"build {' '.join(map(ninja_path, OUTPUTS))}: convert\n")
    first = run(["ninja"], scratch)
    expect(first.returncode == 0, f"ninja failed: {first.stdout}{first.stderr}")
    # Times set apart, since the file system's clock may not tick between two touches.
    between = time.time() - 1800
    for output in OUTPUTS:
        os.utime(scratch / output, (between, between))

    fresh = run(["make", "-q"], scratch)
    expect(fresh.returncode == 0, f"make finds the run's files out of date: {fresh.stderr}")
    fresh = run(["ninja", "-n"], scratch)
    expect("no work to do" in fresh.stdout, f"ninja finds work: {fresh.stdout}{fresh.stderr}")

    os.utime(scratch / PICTURE)
    stale = run(["make", "-q"], scratch)
    expect(stale.returncode == 1, f"make misses the touched picture: {stale.returncode} {stale.stderr}")
    stale = run(["ninja", "-n", "-d", "explain"], scratch)
    expect(f"older than most recent input {PICTURE}" in stale.stderr + stale.stdout,
           f"ninja misses the touched picture: {stale.stdout}{stale.stderr}")


main()

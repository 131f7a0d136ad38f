# SPDX-License-Identifier: MIT
"""What the picture scripts in this folder share: choosing the encoders from
the command line, distinct random colours, and running the encoder jobs side
by side before the manifest is written."""

import concurrent.futures
import importlib
import os
import random
import sys


def distinct_colours(seed, count, red=range(256), green=range(256), blue=range(256)):
    """`count` different colours with channels drawn from the given values,
    the same for the same seed."""
    rng = random.Random(seed)
    chosen = []
    while len(chosen) < count:
        colour = (rng.choice(red), rng.choice(green), rng.choice(blue))
        if colour not in chosen:
            chosen.append(colour)
    return chosen


def importable(module):
    """Whether `module` imports; an encoder this interpreter loads is usable."""
    try:
        importlib.import_module(module)
    except ImportError:
        return False
    return True


def runnable(program):
    return lambda: os.access(program, os.X_OK)


def chosen_encoders(usage, encoders):
    """OUTDIR, created, and the forms functions of the encoders named after it,
    or of every installed one where none is named. `encoders` maps a name to
    (available, forms). A named encoder that is missing makes the script exit
    77, which the tests take as a reason to skip."""
    if len(sys.argv) < 2:
        sys.exit(usage)
    outdir = sys.argv[1]
    requested = sys.argv[2:] or list(encoders)
    unknown = [name for name in requested if name not in encoders]
    if unknown:
        sys.exit(f"unknown encoder: {', '.join(unknown)}")
    chosen = []
    for name in requested:
        available, forms = encoders[name]
        if not available():
            if sys.argv[2:]:
                print(f"{name} is not installed", file=sys.stderr)
                sys.exit(77)
            print(f"skipping {name}: not installed", file=sys.stderr)
            continue
        chosen.append(forms)
    os.makedirs(outdir, exist_ok=True)
    return outdir, chosen


def finish(outdir, work, jobs, manifest):
    """Calls `work` with each job's arguments, then writes the manifest lines
    to OUTDIR/manifest.txt."""
    # An encoder run is mostly start-up time, so they run side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        for finished in [pool.submit(work, *job) for job in jobs]:
            finished.result()
    with open(os.path.join(outdir, "manifest.txt"), "w") as out:
        out.write("".join(line + "\n" for line in manifest))

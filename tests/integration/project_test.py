#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Builds a small game project that converts its pictures with kestrin-cli,
then builds it again and checks that nothing was redone, then touches one
picture and checks that only its files were made again: for a shared set,
any of its pictures remakes the set's pair alone.

    project_test.py cmake GENERATOR KESTRIN_DIR CMAKE_MINIMUM_VERSION SCRATCH
    project_test.py make KESTRIN_CLI MANUAL_PAGE SCRATCH
    project_test.py make-manifest KESTRIN_CLI SCRATCH

The cmake form converts the pictures twice, once through a manifest and once
through FILES; the make form through the pattern rule that the manual page
shows and its rule for a shared set, taken from the page itself; the
make-manifest form through a manifest, one rule an asset, as the manual
shows too.
"""

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

from PIL import Image


def sprite_sheet_8bit(path):
    """64x16, four 16x16 frames of 40 colours: needs 8-bit tiles."""
    picture = Image.new("P", (64, 16))
    picture.putpalette([channel for i in range(40) for channel in (i * 6, 255 - i * 6, i * 3)])
    picture.putdata([(x * 3 + y * 5 + x // 16 * 7) % 40 for y in range(16) for x in range(64)])
    picture.save(path)


def indexed_4bit(path, width, height, pixel):
    picture = Image.new("P", (width, height))
    picture.putpalette([channel for i in range(16) for channel in (i * 16, i * 8, 255 - i * 16)])
    picture.putdata([pixel(x, y) % 16 for y in range(height) for x in range(width)])
    picture.save(path, bits=4)


def background_4bit(path):
    """40x24 (not square), 16 colours, with repeated and mirrored tiles."""
    indexed_4bit(path, 40, 24, lambda x, y: (x % 8) ^ (y % 8) if x < 16 else 7 - x % 8 + y)


def sky_4bit(path):
    """32x16: a tile repeated, and rows of one colour each."""
    indexed_4bit(path, 32, 16, lambda x, y: x % 8 + y % 8 if x < 16 else y)


def hills_4bit(path):
    """24x8: the sky's first tile mirrored, and a tile of its own."""
    indexed_4bit(path, 24, 8, lambda x, y: 7 - x % 8 + y if x < 16 else x * y)


# One row per asset: its name, its pictures with the code that draws each, and
# its own options (manifest keys; the command line's options without dashes).
ASSETS = [
    ("ball", [("art/ball.png", sprite_sheet_8bit)], {"kind": "sprite", "frame": "16x16"}),
    ("title", [("art/title.png", background_4bit)],
     {"kind": "background", "tile-bits": 4, "dedup": "flips", "compress": "lz77"}),
    ("level", [("art/sky.png", sky_4bit), ("art/hills.png", hills_4bit)],
     {"kind": "background", "tile-bits": 4, "dedup": "flips", "shared": "level"}),
]
# The options every asset takes.
DEFAULTS = {"c-style": "modern", "color": "bgr555"}


def toml_value(value):
    return str(value) if isinstance(value, int) else f'"{value}"'


def option_arguments(options):
    return [f"--{key}={value}" for key, value in options.items()]


def write_sources(folder):
    for _, pictures, _ in ASSETS:
        for file, draw in pictures:
            (folder / file).parent.mkdir(parents=True, exist_ok=True)
            draw(folder / file)
            # Well before the first build, so that touching a picture later
            # makes it newer than its files whatever the clock's grain.
            earlier = time.time() - 3600
            os.utime(folder / file, (earlier, earlier))
    # Each array's size against its header's macro, so that a stale or
    # mismatched pair fails to build or run.
    lines = ["#include <stdio.h>"]
    lines += [f'#include "{name}.h"' for name, _, _ in ASSETS]
    lines.append("int main(void) {")
    for name, pictures, options in ASSETS:
        checks = [f"sizeof {name}_data != {name}_DATA_SIZE"]
        if "frame" in options:
            # The frames asked for, and the sheet made of them: each frame's
            # 8-bit tiles take 64 bytes.
            width, height = options["frame"].split("x")
            checks += [f"{name}_FRAME_WIDTH != {width}", f"{name}_FRAME_HEIGHT != {height}",
                       f"{name}_FRAME_COUNT != ({name}_WIDTH / {width}) * ({name}_HEIGHT / {height})",
                       f"{name}_FRAME_TILES != ({width} / 8) * ({height} / 8)",
                       f"{name}_FRAME_COUNT * {name}_FRAME_TILES * 64 != {name}_DATA_SIZE"]
        if "shared" in options:
            # One palette for the set, and a map of 16-bit entries for each
            # picture, under the picture's name.
            checks.append(f"sizeof {name}_pal != {name}_PAL_SIZE")
            for file, _ in pictures:
                picture = Path(file).stem
                checks += [f"sizeof {picture}_map != {picture}_MAP_SIZE",
                           f"{picture}_MAP_SIZE != ({picture}_WIDTH / 8) * ({picture}_HEIGHT / 8) * 2"]
        lines += [f"    if ({check}) return 1;" for check in checks]
        lines.append(f'    printf("{name} %u\\n", (unsigned){name}_DATA_SIZE);')
    lines += ["    return 0;", "}", ""]
    (folder / "main.c").write_text("\n".join(lines))


def write_manifest(folder, defaults=DEFAULTS):
    lines = ["[defaults]"]
    lines += [f"{key} = {toml_value(value)}" for key, value in defaults.items()]
    for _, pictures, options in ASSETS:
        lines += ["", "[[asset]]"]
        if len(pictures) == 1:
            lines.append(f'file = "{pictures[0][0]}"')
        else:
            lines.append("files = [" + ", ".join(f'"{file}"' for file, _ in pictures) + "]")
        lines += [f"{key} = {toml_value(value)}" for key, value in options.items()]
    (folder / "assets.toml").write_text("\n".join(lines) + "\n")


def write_cmake_project(folder, minimum_version):
    lines = [f"cmake_minimum_required(VERSION {minimum_version})", "project(KestrinGame C)",
             "find_package(Kestrin 1 REQUIRED)", "set(CMAKE_C_STANDARD 11)",
             "add_compile_options(-Wall -Wextra -Wpedantic -Werror)",
             "add_executable(game_manifest main.c)",
             "kestrin_add_graphics(TARGET game_manifest MANIFEST assets.toml)",
             "add_executable(game_files main.c)"]
    for _, pictures, options in ASSETS:
        files = " ".join(file for file, _ in pictures)
        arguments = " ".join(option_arguments({**DEFAULTS, **options}))
        lines.append(f"kestrin_add_graphics(TARGET game_files FILES {files} OPTIONS {arguments})")
    (folder / "CMakeLists.txt").write_text("\n".join(lines) + "\n")


def manual_rule(page, lead):
    """The page's first Makefile example after the text `lead`, up to its
    first empty line, as man shows it."""
    text = page.read_text()
    block = text[text.index(".nf", text.index(lead)) + 4:]
    block = block[:block.index("\n.fi")].split("\n\n")[0]
    return block.replace("\\e", "\\").replace("\\-", "-")


# The game itself, built from main.c and the converted sources in gfx/.
MAKE_GAME = [
    "ASSETS := " + " ".join(name for name, _, _ in ASSETS),
    "CFLAGS := -std=c11 -Wall -Wextra -Wpedantic -Werror -Igfx",
    "game: main.o $(ASSETS:%=gfx/%.o)",
    "\t$(CC) -o $@ $^",
    "main.o: main.c $(ASSETS:%=gfx/%.h)",
]


def write_makefile(folder, page):
    """The manual's pattern rule for one picture with its own options in
    KESTRIN_FLAGS, and the manual's rule for its shared set."""
    rule = manual_rule(page, "A Makefile rule")
    shared_rule = manual_rule(page, "A shared set is made")
    for key, value in DEFAULTS.items():
        for text in (rule, shared_rule):
            expect(f"--{key} {value}" in text, f"the manual's rule lacks --{key} {value}:\n{text}")
    lines = MAKE_GAME + [rule]
    for name, pictures, options in ASSETS:
        if "shared" not in options:
            lines.append(f"gfx/{name}.c gfx/{name}.h: KESTRIN_FLAGS = "
                         + " ".join(option_arguments(options)))
            continue
        # The page's set is this one: its pictures, its options, its files.
        head = f"gfx/{name}.c gfx/{name}.h &: " + " ".join(file for file, _ in pictures) + " | gfx"
        expect(shared_rule.startswith(head + "\n"), f"the manual's shared set is not {head}:\n{shared_rule}")
        for key, value in options.items():
            expect(f"--{key} {value}" in shared_rule,
                   f"the manual's shared set lacks --{key} {value}:\n{shared_rule}")
        lines.append(shared_rule)
    (folder / "Makefile").write_text("\n".join(lines) + "\n")


def write_manifest_makefile(folder):
    write_manifest(folder, {**DEFAULTS, "output-dir": "gfx"})
    lines = MAKE_GAME + ["gfx:", "\tmkdir -p $@", "-include $(wildcard gfx/*.d)"]
    for number, (name, _, _) in enumerate(ASSETS, start=1):
        lines += [f"gfx/{name}.c gfx/{name}.h &: assets.toml | gfx",
                  f"\tkestrin-cli --quiet --manifest assets.toml --asset {number}"
                  f" --depfile gfx/{name}.d"]
    (folder / "Makefile").write_text("\n".join(lines) + "\n")


def run(command, folder, env=None):
    done = subprocess.run(command, cwd=folder, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def stamps(folders):
    """Every built file's modification time, by path."""
    found = {}
    for folder in folders:
        for path in folder.rglob("*"):
            if path.is_file() and (path.suffix in (".c", ".h", ".o", ".obj")
                                   or path.name.startswith("game")):
                found[path] = path.stat().st_mtime_ns
    return found


def expect(condition, message):
    if not condition:
        sys.exit(message)


def check_rebuilds(build, folders, games, root):
    build()
    first = stamps(folders)
    names = [name for name, _, _ in ASSETS]
    for name in names:
        expect(sum(path.name == f"{name}.c" for path in first) == len(games),
               f"{name}.c missing after the first build: {sorted(map(str, first))}")
    for game in games:
        printed = run([game], root)
        expect([line.split()[0] for line in printed.splitlines()] == names,
               f"{game} printed {printed!r}")

    build()
    second = stamps(folders)
    changed = [str(path) for path in second if second[path] != first.get(path)]
    expect(not changed, f"the second build remade {changed}")

    for name, pictures, _ in ASSETS:
        for file, _ in pictures:
            # The file system's clock may tick only every few milliseconds:
            # let it pass the last build's files.
            time.sleep(0.05)
            os.utime(root / file)
            before = stamps(folders)
            build()
            after = stamps(folders)
            remade = [path for path in after if after[path] != before.get(path)]
            # Both targets' pair in the CMake project, the one pair with make;
            # a shared set's pair for any of its pictures.
            converted = sorted(path.name for path in remade if path.suffix in (".c", ".h"))
            expect(converted == sorted([f"{name}.c", f"{name}.h"] * len(games)),
                   f"touching {file} remade {converted}")
            others = [str(path) for path in remade
                      if path.name.split(".")[0] in names and path.name.split(".")[0] != name]
            expect(not others, f"touching {file} also remade {others}")

def main():
    kind = sys.argv[1]
    scratch = Path(sys.argv[-1])
    shutil.rmtree(scratch, ignore_errors=True)
    source = scratch / "source"
    source.mkdir(parents=True)
    write_sources(source)
    if kind == "cmake":
        generator, kestrin_dir = sys.argv[2], sys.argv[3]
        write_manifest(source)
        write_cmake_project(source, sys.argv[4])
        build = scratch / "build"
        run(["cmake", "-S", source, "-B", build, "-G", generator,
             f"-DKestrin_DIR={kestrin_dir}"], scratch)
        check_rebuilds(lambda: run(["cmake", "--build", build], scratch), [build],
                       [build / "game_manifest", build / "game_files"], source)
    else:
        if kind == "make":
            write_makefile(source, Path(sys.argv[3]))
        else:
            write_manifest_makefile(source)
        # The manual's rule runs kestrin-cli by its name.
        env = {**os.environ, "PATH": f"{Path(sys.argv[2]).parent}:{os.environ['PATH']}"}
        check_rebuilds(lambda: run(["make"], source, env), [source], [source / "game"], source)


main()

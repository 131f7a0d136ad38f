#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Working memory and time of each codec in whole kestrin-cli processes: the
# binary export of an 8-bit background whose tile data is 16 MiB - 64 bytes
# (513 x 511 tiles; 16 MiB - 1 is not a whole number of 64-byte tiles), of
# noise and of long runs, with each --compress method beside the plain export
# (--compress none) of the same picture in the same run:
#   working memory = peak (GNU time's %M) - the plain export's peak, per byte of tile data
#   time           = the fastest run's wall time / the plain export's fastest
# Each REVISION given is measured the same way with its own kestrin-cli, and its
# output files compared with this tree's.
# Usage: scripts/bench_codecs.sh [BUILD_DIR [REVISION...]]   (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
shift || true
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKESTRIN_BUILD_UI=OFF -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target kestrin-cli kestrin_bench_pictures >/dev/null

programs=("this tree=$(realpath "$build/src/cli/kestrin-cli")")
for revision in "$@"; do
    commit=$(git rev-parse --short "$revision^{commit}")
    programs+=("$commit=$(scripts/revision_cli.sh "$build" "$commit")")
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-codecs-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/kestrin_bench_pictures" "$work"

python3 - "$work" "${programs[@]}" <<'PY'
import filecmp, os, statistics, subprocess, sys, time

work = sys.argv[1]
programs = [p.split("=", 1) for p in sys.argv[2:]]
pictures = ("noise", "runs")
codecs = ("none", "lz77", "rle", "huffman8", "huffman4")
tile_bytes = 513 * 511 * 64
runs = 7
goals = {"rle": (8, 3), "huffman8": (8, 5), "huffman4": (8, 5), "lz77": (8, None)}

def folder(label, picture, codec):
    return os.path.join(work, "out", label.replace(" ", "-"), picture, codec)

def run_once(program, label, picture, codec):
    out = folder(label, picture, codec)
    os.makedirs(out, exist_ok=True)
    report = os.path.join(work, "time.txt")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M %R", program, "--quiet",
                    "--format", "bin", "--compress", codec, "--output-dir", out,
                    os.path.join(work, f"codec-{picture}.bmp")],
                   check=True, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    peak, faults = map(int, open(report).read().split()[-2:])
    return peak, seconds, faults

# Rounds over every command, so that a busy moment of the machine spreads over
# all of them instead of spoiling one.
samples = {}
for _ in range(runs):
    for label, program in programs:
        for picture in pictures:
            for codec in codecs:
                samples.setdefault((label, picture, codec), []).append(
                    run_once(program, label, picture, codec))

# Peaks and faults hardly vary; the fastest time is the one least lengthened
# by other work on the machine.
def typical(key, field):
    values = [s[field] for s in samples[key]]
    return min(values) if field == 1 else statistics.median(values)

print("== codecs in whole processes: 8-bit background, 16 MiB - 64 bytes of tiles "
      f"({runs} runs each; goal in brackets)")
print(f"{'program':<10} {'picture':<6} {'codec':<9} {'peak MiB':>8} {'work B/B':>9} "
      f"{'time ms':>8} {'/ plain':>8} {'faults':>7}")
for label, _ in programs:
    for picture in pictures:
        plain_peak = typical((label, picture, "none"), 0)
        plain_time = typical((label, picture, "none"), 1)
        for codec in codecs:
            key = (label, picture, codec)
            peak, seconds, faults = (typical(key, f) for f in range(3))
            line = (f"{label:<10} {picture:<6} {codec:<9} {peak / 1024:8.1f} ")
            if codec == "none":
                line += f"{'':>9} {seconds * 1e3:8.0f} {'':>8}"
            else:
                per_byte = (peak - plain_peak) * 1024 / tile_bytes
                ratio = seconds / plain_time
                memory_goal, time_goal = goals[codec]
                line += f"{per_byte:9.2f} {seconds * 1e3:8.0f} {ratio:7.1f}x"
                line += f" {faults:7.0f}  [<= {memory_goal} B/B"
                line += f", <= {time_goal}x]" if time_goal else "]"
                print(line)
                continue
            print(f"{line} {faults:7.0f}")
for label, _ in programs[1:]:
    for picture in pictures:
        for codec in codecs:
            mine, theirs = folder("this tree", picture, codec), folder(label, picture, codec)
            names = sorted(os.listdir(mine))
            _, differ, missing = filecmp.cmpfiles(mine, theirs, names, shallow=False)
            verdict = "same bytes" if not differ and not missing else f"DIFFER: {differ + missing}"
            print(f"output of {picture} {codec}: this tree vs {label}: {verdict}")
PY

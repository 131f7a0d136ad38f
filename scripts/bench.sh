#!/usr/bin/env bash
# Speed and peak memory of decoding and of kestrin-cli end to end on 4096 x 4096
# pictures, each as a ratio against a baseline measured in the same run:
#   decoding             vs. ImageMagick's whole run: /usr/bin/convert in.bmp rgb:out.raw
#   24-bit text export   vs. dd writing the same number of bytes
#   peak memory          vs. the size of the decoded pixel buffer
# Usage: scripts/bench.sh [BUILD_DIR]   (default build/bench, a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKESTRIN_BUILD_UI=OFF -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target kestrin-cli kestrin_bench kestrin_bench_pictures >/dev/null

cli=$(realpath "$build/src/cli/kestrin-cli")
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
"$build/bench/kestrin_bench_pictures" "$work"

echo "== in-process timings (Google Benchmark)"
"$build/bench/kestrin_bench" --benchmark_out="$work/inprocess.json" --benchmark_out_format=json

# One export first, to learn how many bytes the text pair of the 24-bit picture holds.
"$cli" --output-dir "$work/out" "$work/large24.bmp" >/dev/null
text_bytes=$(($(stat -c %s "$work/out/large24.c") + $(stat -c %s "$work/out/large24.h")))

echo "== whole processes (hyperfine)"
hyperfine --style basic --warmup 2 --runs 10 --export-json "$work/whole.json" \
    -n cli-c-24 "$cli --output-dir $work/out $work/large24.bmp" \
    -n cli-c-8 "$cli --output-dir $work/out $work/large8.bmp" \
    -n cli-bin-24 "$cli --format bin --output-dir $work/out $work/large24.bmp" \
    -n convert-24 "/usr/bin/convert $work/large24.bmp rgb:$work/out/large24.raw" \
    -n convert-8 "/usr/bin/convert $work/large8.bmp rgb:$work/out/large8.raw" \
    -n dd-text-bytes "dd if=/dev/zero of=$work/out/dd.bin bs=1M count=$text_bytes iflag=count_bytes status=none"

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
peak_c24=$(peak_kib "$cli" --output-dir "$work/out" "$work/large24.bmp")
peak_c8=$(peak_kib "$cli" --output-dir "$work/out" "$work/large8.bmp")

python3 - "$work/inprocess.json" "$work/whole.json" "$text_bytes" "$peak_c24" "$peak_c8" <<'PY'
import json, sys

inprocess = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
# Medians: other work on the machine lengthens single runs, not the middle one.
whole = {r["command"]: r["median"] for r in json.load(open(sys.argv[2]))["results"]}
text_bytes, peak24, peak8 = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])

def seconds(name):
    b = inprocess[name]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale

side = 4096
print("\n== ratios (goal in brackets)")
for bpp in (8, 24):
    decode = seconds(f"DecodeLargePicture/{bpp}")
    convert = whole[f"convert-{bpp}"]
    print(f"decode {bpp}-bit: {decode * 1e3:.1f} ms; convert {convert * 1e3:.0f} ms; "
          f"convert / decode = {convert / decode:.1f}x  [>= 5x]")
dd = whole["dd-text-bytes"]
cli = whole["cli-c-24"]
print(f"text export 24-bit ({text_bytes} bytes): cli {cli * 1e3:.0f} ms; dd {dd * 1e3:.0f} ms; "
      f"cli / dd = {cli / dd:.2f}x  [<= 2.5x]")
for bpp, peak in ((24, peak24), (8, peak8)):
    pixels = side * side * bpp // 8
    print(f"peak memory {bpp}-bit: {peak / 1024:.1f} MiB; pixel buffer {pixels / 2**20:.1f} MiB; "
          f"excess {peak / 1024 - pixels / 2**20:.1f} MiB  [a few MiB]")
PY

# Compressed sizes of pictures made at run time, and LZ77 of a 4096 x 2048 8-bit background's
# 8 MiB of tiles against the plain binary export of the same picture.
cmake --build "$build" --target kestrin_compress_bench >/dev/null
"$build/bench/kestrin_compress_bench" --benchmark_out="$work/compress.json" --benchmark_out_format=json
python3 - "$work/compress.json" <<'PY'
import json, sys

runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(name):
    b = runs[name]
    return b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
print("\n== compression speed (goal in brackets)")
for arg, label in ((0, "noisy"), (1, "dithered")):
    lz = ms(f"Lz77LargeTiles/dithered:{arg}/real_time")
    export = ms(f"ExportLargeBinary/dithered:{arg}/real_time")
    goal = "  [<= 10x]" if arg == 0 else ""
    print(f"lz77 of {label} 4096x2048 tiles: {lz:.0f} ms; binary export {export:.1f} ms; "
          f"lz77 / export = {lz / export:.1f}x{goal}")
PY

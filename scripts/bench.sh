#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Speed and peak memory of decoding and of kestrin-cli end to end on 4096 x 4096
# pictures, each as a ratio against a baseline measured in the same run:
#   decoding             vs. ImageMagick's whole run: /usr/bin/convert in.bmp rgb:out.raw
#   PNG decoding         vs. ImageMagick's whole run: /usr/bin/convert in.png rgb:out.raw
#   24-bit text export   vs. dd bs=1M writing the same number of bytes into a new file
#   24-bit binary export vs. cat reading the picture plus dd bs=1M writing the output's
#                        bytes into a new file
#   busy waiting         the sched_yield and futex calls of each export (strace -c -f)
#   peak memory          vs. the size of the decoded pixel buffer
#   each codec's working memory and time vs. the plain binary export (scripts/bench_codecs.sh)
# The exports are timed on all processors and confined to two (taskset -c 0,1).
# Each REVISION given is built from this repository's history and its 24-bit
# text and binary exports timed against this tree's and the same floors: what
# the changes since cost or saved.
# Every output is removed before each timed run, the floors' too: Kestrin writes
# a new file, and writing over an existing one first frees its blocks.
# With --exports only the whole-process exports and their floors are measured.
# Usage: scripts/bench.sh [--exports] [BUILD_DIR [REVISION...]]   (default build/bench, a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."

exports_only=false
if [[ ${1:-} == --exports ]]; then
    exports_only=true
    shift
fi
build=${1:-build/bench}
shift || true
revisions=("$@")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKESTRIN_BUILD_UI=OFF -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target kestrin-cli kestrin_bench kestrin_bench_pictures >/dev/null

# Earlier revisions: the source from git, each in a build folder of its own.
declare -A revision_cli
for revision in "${revisions[@]}"; do
    commit=$(git rev-parse --short "$revision^{commit}")
    revision_cli[$commit]=$(scripts/revision_cli.sh "$build" "$commit")
done

cli=$(realpath "$build/src/cli/kestrin-cli")
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
"$build/bench/kestrin_bench_pictures" "$work"
# The PNG is the 24-bit picture as a real encoder writes it.
/usr/bin/convert "$work/large24.bmp" "$work/large24.png"

if ! $exports_only; then
    echo "== in-process timings (Google Benchmark)"
    KESTRIN_BENCH_PNG="$work/large24.png" \
        "$build/bench/kestrin_bench" --benchmark_out="$work/inprocess.json" --benchmark_out_format=json
fi

# One export of each kind first, to learn how many bytes they write.
"$cli" --output-dir "$work/out" "$work/large24.bmp" >/dev/null
text_bytes=$(($(stat -c %s "$work/out/large24.c") + $(stat -c %s "$work/out/large24.h")))
"$cli" --format bin --output-dir "$work/out" "$work/large24.bmp" >/dev/null
binary_bytes=$(stat -c %s "$work/out/large24.bin")

dd_bytes() { echo "dd if=/dev/zero of=$work/out/dd.bin bs=1M count=$1 iflag=count_bytes status=none"; }

# Every file the timed commands write, removed before each run.
outputs=(large24.c large24.h large24.bin large8.c large8.h dd.bin large24.raw large8.raw large24png.raw)
remove_outputs="rm -f${outputs[*]/#/ $work/out/}"

# The same commands on all processors and on two; hyperfine starts each
# without a shell, so that only the program is timed.
for cpus in all 2; do
    prefix=""
    [[ $cpus == 2 ]] && prefix="taskset -c 0,1 "
    commands=(
        -n cli-c-24 "$prefix$cli --output-dir $work/out $work/large24.bmp"
        -n cli-c-8 "$prefix$cli --output-dir $work/out $work/large8.bmp"
        -n cli-bin-24 "$prefix$cli --format bin --output-dir $work/out $work/large24.bmp"
        -n dd-text-bytes "$prefix$(dd_bytes "$text_bytes")"
        -n dd-binary-bytes "$prefix$(dd_bytes "$binary_bytes")"
        -n cat-24 "${prefix}cat $work/large24.bmp"
    )
    for commit in "${!revision_cli[@]}"; do
        commands+=(-n "revision-$commit-c-24"
            "$prefix${revision_cli[$commit]} --output-dir $work/out $work/large24.bmp"
            -n "revision-$commit-bin-24"
            "$prefix${revision_cli[$commit]} --format bin --output-dir $work/out $work/large24.bmp")
    done
    if [[ $cpus == all ]] && ! $exports_only; then
        commands+=(
            -n convert-24 "/usr/bin/convert $work/large24.bmp rgb:$work/out/large24.raw"
            -n convert-8 "/usr/bin/convert $work/large8.bmp rgb:$work/out/large8.raw"
            -n convert-png-24 "/usr/bin/convert $work/large24.png rgb:$work/out/large24png.raw"
        )
    fi
    echo "== whole processes, $cpus processors (hyperfine)"
    hyperfine -N --style basic --warmup 2 --runs 15 --prepare "$remove_outputs" \
        --export-json "$work/whole-$cpus.json" "${commands[@]}"
done

# Threads that wait should sleep in the kernel, not spin through sched_yield.
waits() {
    rm -f "${outputs[@]/#/$work/out/}"
    strace -f -c -o "$work/strace.txt" "$@" >/dev/null
    awk '$NF == "sched_yield" || $NF == "futex" { calls[$NF] = $4 }
         END { printf "sched_yield %d, futex %d", calls["sched_yield"], calls["futex"] }' \
        "$work/strace.txt"
}
echo
echo "== waiting (strace -c -f; goal: no sched_yield)"
echo "text export 24-bit: $(waits "$cli" --output-dir "$work/out" "$work/large24.bmp")"
echo "binary export 24-bit: $(waits "$cli" --format bin --output-dir "$work/out" "$work/large24.bmp")"

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
peak_c24=$(peak_kib "$cli" --output-dir "$work/out" "$work/large24.bmp")
peak_c8=$(peak_kib "$cli" --output-dir "$work/out" "$work/large8.bmp")

python3 - "$work" "$text_bytes" "$binary_bytes" "$peak_c24" "$peak_c8" "$exports_only" <<'PY'
import json, sys

work = sys.argv[1]
text_bytes, binary_bytes, peak24, peak8 = map(int, sys.argv[2:6])
exports_only = sys.argv[6] == "true"
inprocess = ({} if exports_only else
             {b["name"]: b for b in json.load(open(f"{work}/inprocess.json"))["benchmarks"]})
# Medians: other work on the machine lengthens single runs, not the middle one.
whole = {cpus: {r["command"]: r["median"]
                for r in json.load(open(f"{work}/whole-{cpus}.json"))["results"]}
         for cpus in ("all", "2")}

def seconds(name):
    b = inprocess[name]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale

def ms(value):
    return f"{value * 1e3:.0f} ms"

side = 4096
print("\n== ratios (goal in brackets)")
for bpp in () if exports_only else (8, 24):
    decode = seconds(f"DecodeLargePicture/{bpp}")
    convert = whole["all"][f"convert-{bpp}"]
    print(f"decode {bpp}-bit: {decode * 1e3:.1f} ms; convert {ms(convert)}; "
          f"convert / decode = {convert / decode:.1f}x  [>= 5x]")
if not exports_only:
    png = seconds("DecodeLargePng")
    convert = whole["all"]["convert-png-24"]
    print(f"decode PNG 24-bit: {png * 1e3:.1f} ms; convert {ms(convert)}; "
          f"convert / decode = {convert / png:.1f}x  [>= 2x]")
for cpus, times in whole.items():
    label = "all processors" if cpus == "all" else "2 processors"
    text, dd_text = times["cli-c-24"], times["dd-text-bytes"]
    print(f"{label}: text export 24-bit ({text_bytes} bytes): cli {ms(text)}; dd {ms(dd_text)}; "
          f"cli / dd = {text / dd_text:.2f}x  [<= 1.5x]")
    binary, cat, dd_binary = times["cli-bin-24"], times["cat-24"], times["dd-binary-bytes"]
    print(f"{label}: binary export 24-bit ({binary_bytes} bytes): cli {ms(binary)}; "
          f"cat {ms(cat)} + dd {ms(dd_binary)}; cli / (cat + dd) = "
          f"{binary / (cat + dd_binary):.2f}x  [<= 1.5x]")
    for command, earlier in sorted(times.items()):
        if command.startswith("revision-"):
            _, commit, kind, _ = command.split("-")
            name, now, floor = (("text", text, dd_text) if kind == "c" else
                                ("binary", binary, cat + dd_binary))
            print(f"{label}: {name} export 24-bit: this tree {ms(now)}; {commit} {ms(earlier)}; "
                  f"this tree / {commit} = {now / earlier:.2f}x; "
                  f"{commit} / its floor = {earlier / floor:.2f}x")
for bpp, peak in ((24, peak24), (8, peak8)):
    pixels = side * side * bpp // 8
    print(f"peak memory {bpp}-bit: {peak / 1024:.1f} MiB; pixel buffer {pixels / 2**20:.1f} MiB; "
          f"excess {peak / 1024 - pixels / 2**20:.1f} MiB  [a few MiB]")
PY
$exports_only && exit 0

# Compressed sizes of pictures made at run time, LZ77 of a 4096 x 2048 8-bit background's
# 8 MiB of tiles against the plain binary export of the same picture, and LZ77 of the
# inputs hardest for its match search.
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
for arg, label in ((0, "noise"), (1, "long runs"), (2, "hash collisions")):
    lz = ms(f"Lz77HardInputs/noise0_runs1_collisions2:{arg}/real_time")
    print(f"lz77 of 16 MiB - 1 bytes of {label}: {lz:.0f} ms")
PY

# Working memory and time of each codec in whole processes, against the plain
# binary export; the revisions given are measured beside this tree.
echo
scripts/bench_codecs.sh "$build" "${revisions[@]}"

# De-duplication of a 4096 x 4096 background of repeated and mirrored tiles
# against its plain export, in memory.
cmake --build "$build" --target kestrin_bench_tiles >/dev/null
echo
echo "== de-duplication (goal in brackets)"
"$build/bench/kestrin_bench_tiles"

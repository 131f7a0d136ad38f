#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with the fuzz preset and runs each for half of
# a bounded time, seeded with pictures that the real encoders write: the load
# and the export (every picture a BMP or PNG file gives goes on through the
# writers) from BMP seeds, and the PNG decoder from PNG seeds. Exits nonzero on
# any finding (sanitizer report, crash, leak, timeout, memory limit); the input
# that caused it is kept in build/fuzz/findings/. What the fuzzers learn is kept
# in build/fuzz/corpus/ (BMP) and build/fuzz/png-corpus/ (PNG), so a later run
# goes on from there.
#
#   scripts/fuzz.sh [seconds]     (default 60, shared by the two targets)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
bmp_seconds=$(((seconds + 1) / 2))
png_seconds=$((seconds - bmp_seconds))
cmake --preset fuzz
cmake --build --preset fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/png-seeds"
tests/input/make_pictures.py "$work/pictures"
cp "$work/pictures"/*.bmp "$work/seeds/"
tests/input/make_png_pictures.py "$work/png-pictures"
cp "$work/png-pictures"/*.png "$work/png-seeds/"
echo "fuzz: $(ls "$work/seeds" | wc -l) BMP seeds for ${bmp_seconds} s," \
    "$(ls "$work/png-seeds" | wc -l) PNG seeds for ${png_seconds} s"

findings=build/fuzz/findings
mkdir -p build/fuzz/corpus build/fuzz/png-corpus "$findings"
# The decoders allocate at most 512 MiB at once; the malloc limit above that
# turns any larger request into a finding. A few bytes can ask for the largest
# picture, so one input may take a while under the sanitizers.
run_fuzzer() {
    local target="$1" run_seconds="$2" dict="$3" corpus="$4" seeds="$5"
    "build/fuzz/fuzz/$target" \
        -max_total_time="$run_seconds" \
        -rss_limit_mb=2560 \
        -malloc_limit_mb=1024 \
        -timeout=30 \
        -dict="$dict" \
        -artifact_prefix="$findings/" \
        -print_final_stats=1 \
        "$corpus" "$seeds"
}
run_fuzzer load_export_fuzzer "$bmp_seconds" fuzz/bmp.dict build/fuzz/corpus "$work/seeds"
run_fuzzer png_decoder_fuzzer "$png_seconds" fuzz/png.dict build/fuzz/png-corpus "$work/png-seeds"

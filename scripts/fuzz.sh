#!/usr/bin/env bash
# Builds the libFuzzer target of the load and the export (every picture the
# decoder gives goes on through the writers) with the fuzz preset and runs it
# for a bounded time, seeded with pictures that the real encoders write. Exits
# nonzero on any finding (sanitizer report, crash, leak, timeout, memory limit);
# the input that caused it is kept in build/fuzz/findings/. What the fuzzer
# learns is kept in build/fuzz/corpus/, so a later run goes on from there.
#
#   scripts/fuzz.sh [seconds]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
cmake --preset fuzz
cmake --build --preset fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds"
tests/input/make_pictures.py "$work/pictures"
cp "$work/pictures"/*.bmp "$work/seeds/"
echo "fuzz: $(ls "$work/seeds" | wc -l) seed pictures, ${seconds} s"

corpus=build/fuzz/corpus
findings=build/fuzz/findings
mkdir -p "$corpus" "$findings"
# The decoder allocates at most 512 MiB at once; the malloc limit above that
# turns any larger request into a finding. RLE can ask for the largest picture
# in a few bytes, so one input may take a while under the sanitizers.
build/fuzz/fuzz/load_export_fuzzer \
    -max_total_time="$seconds" \
    -rss_limit_mb=2560 \
    -malloc_limit_mb=1024 \
    -timeout=30 \
    -dict=fuzz/bmp.dict \
    -artifact_prefix="$findings/" \
    -print_final_stats=1 \
    "$corpus" "$work/seeds"

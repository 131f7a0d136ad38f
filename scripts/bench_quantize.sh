#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Quantisation quality and speed: 8 photos (scikit-image's samples) and 8
# game-art scenes (frozen-bubble, freedroid, lbreakout2, pingus data), each at
# 256x256 and 240x160, through kestrin_quantize_bench on two processors,
# beside libimagequant. Pictures whose package is absent are skipped.
# KESTRIN_BENCH_CPUS names the two processors (default 0,1), so that a
# benchmark can keep clear of other work on the machine.
#
# KESTRIN_PEERS names a folder of other tile converters built by
# scripts/build_peers.sh (outside the repository). Each one found there runs
# on the same pictures and processors, no dither, for the same job: 4-bit
# tiles over 16 sub-palettes of 15 colours and a shared index 0, and, for
# ptexconv, within 256 tiles too. Their written files are scored beside ours,
# with their time per picture, as are Kestrin's own files from kestrin-cli
# (as given, and with --backdrop auto); each peer's comparison line names
# the pictures on which Kestrin scores below it. A peer that is absent is skipped with a message.
#   scripts/bench_quantize.sh [BUILD_DIR]
set -euo pipefail

build=${1:-build/default}
bench=$build/bench/kestrin_quantize_bench
[ -x "$bench" ] || { echo "no $bench: build with libimagequant-dev installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

skimage=/usr/lib/python3/dist-packages/skimage/data
bubble=/usr/share/games/frozen-bubble/gfx
droid=/usr/share/games/freedroid/graphics
breakout=/usr/share/games/lbreakout2/gfx
pingus=/usr/share/games/pingus/data/images

# A photo: scaled to cover the size, then its middle.
photo() {
    local name=$1 file=$2
    if [ ! -f "$file" ]; then echo "skipped $name: no $file" >&2; return; fi
    for size in 256x256 240x160; do
        convert "$file" -resize "${size}^" -gravity center -extent "$size" -type TrueColor \
            "BMP3:$work/photo-$name-$size.bmp"
    done
}

# Game art keeps its own pixels: a crop at the given offset, never scaled.
art() {
    local name=$1 file=$2 offset=$3
    if [ ! -f "$file" ]; then echo "skipped $name: no $file" >&2; return; fi
    for size in 256x256 240x160; do
        convert -quiet "$file" -background black -alpha remove -crop "$size$offset" +repage \
            -type TrueColor "BMP3:$work/art-$name-$size.bmp"
    done
}

photo astronaut "$skimage/astronaut.png"
photo chelsea "$skimage/chelsea.png"
photo coffee "$skimage/coffee.png"
photo hubble "$skimage/hubble_deep_field.jpg"
photo ihc "$skimage/ihc.png"
photo motorcycle "$skimage/motorcycle_left.png"
photo retina "$skimage/retina.jpg"
photo rocket "$skimage/rocket.jpg"

art bubble-play "$bubble/back_one_player.png" +190+110
art bubble-scores "$bubble/back_hiscores.png" +40+60
art droid-blocks "$droid/classic_theme/map_blocks.png" +0+0
art droid-lanzz "$droid/lanzz_theme/map_blocks.png" +330+0
art breakout-back "$breakout/AbsoluteB/back2.png" +200+150
art breakout-menu "$breakout/menuback.png" +190+120
if [ -f "$pingus/textures/desert.jpg" ] && [ -f "$pingus/groundpieces/ground/jungle/carabatree.png" ]; then
    # A scene: a tree standing on the desert backdrop.
    convert "$pingus/textures/desert.jpg" "$pingus/groundpieces/ground/jungle/carabatree.png" \
        -gravity south -geometry +0+40 -composite "$work/pingus-scene.png"
    art pingus-desert "$work/pingus-scene.png" +0+300
    convert "$pingus/textures/easter_sky.jpg" "$pingus/textures/easter_grass.png" \
        -gravity south -composite "$work/pingus-easter.png"
    art pingus-easter "$work/pingus-easter.png" +300+340
else
    echo "skipped pingus scenes: no pingus-data" >&2
fi

shopt -s nullglob
pictures=("$work"/*.bmp)
[ ${#pictures[@]} -gt 0 ] || { echo "no pictures: run scripts/setup.sh" >&2; exit 1; }
cpus=${KESTRIN_BENCH_CPUS:-0,1}

# run_peer DIR STEM COMMAND...: runs one peer on one picture on the
# benchmark's processors, keeping its wall time in DIR/STEM.seconds, or its
# last words in DIR/STEM.refused when it fails.
run_peer() {
    local dir=$1 stem=$2 start end
    shift 2
    start=$(date +%s.%N)
    if taskset -c "$cpus" "$@" >"$dir/$stem.log" 2>&1; then
        end=$(date +%s.%N)
        awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' >"$dir/$stem.seconds"
    else
        tail -n 1 "$dir/$stem.log" >"$dir/$stem.refused"
    fi
}

# peer NAME PROGRAM: true, with a folder for NAME's results, when PROGRAM is
# built; false, with a message, when it is not.
peer_args=()
peer() {
    local name=$1 program=$2
    if [ ! -x "$program" ]; then
        echo "skipped $name: no $program (scripts/build_peers.sh)" >&2
        return 1
    fi
    mkdir -p "$work/peers/$name"
}

if [ -n "${KESTRIN_PEERS:-}" ]; then
    cli=$build/src/cli/kestrin-cli
    # run_cli NAME FLAG OPTION...: kestrin-cli's own files for the job, scored
    # as a peer's are and given to the benchmark with FLAG.
    run_cli() {
        local name=$1 flag=$2 out picture stem
        shift 2
        peer "$name" "$cli" || return 0
        out=$work/peers/$name
        for picture in "${pictures[@]}"; do
            stem=$(basename "$picture" .bmp)
            run_peer "$out" "$stem" "$cli" --quantize --tile-bits 4 --palettes 16 --color bgr555 \
                --kind background "$@" --format bin -o "$out" "$picture"
            if [ -f "$out/$stem.bin" ]; then mv "$out/$stem.bin" "$out/$stem.tiles"; fi
        done
        peer_args+=("$flag" "$name=$out")
    }
    run_cli kestrin-cli --own
    run_cli kestrin-cli-backdrop-auto --own-chosen --backdrop auto
    # ptexconv writes NAME_chr.bin, NAME_pal.bin and NAME_scr.bin in the
    # console's layout; -cn keeps every tile, -cc 256 merges down to 256.
    ptexconv=$KESTRIN_PEERS/ptexconv/ptexconv
    run_ptexconv() {
        local out=$1 picture stem part
        shift
        for picture in "${pictures[@]}"; do
            stem=$(basename "$picture" .bmp)
            run_peer "$out" "$stem" "$ptexconv" -gb -bt4 -p 16 "$@" -d 0 -s "$picture" -o "$out/$stem"
            for part in chr:tiles pal:pal scr:map; do
                if [ -f "$out/${stem}_${part%%:*}.bin" ]; then
                    mv "$out/${stem}_${part%%:*}.bin" "$out/$stem.${part#*:}"
                fi
            done
        done
    }
    if peer ptexconv "$ptexconv"; then
        run_ptexconv "$work/peers/ptexconv" -cn
        peer_args+=(--peer "ptexconv=$work/peers/ptexconv")
        mkdir "$work/peers/ptexconv-256"
        run_ptexconv "$work/peers/ptexconv-256" -cc 256
        peer_args+=(--peer-256 "ptexconv=$work/peers/ptexconv-256")
    fi
    # qualetize and tilequant write an indexed picture, index 16p + e for
    # entry e of sub-palette p, entry 0 kept for transparency.
    qualetize=$KESTRIN_PEERS/qualetize/release/qualetize
    if peer qualetize "$qualetize"; then
        out=$work/peers/qualetize
        for picture in "${pictures[@]}"; do
            stem=$(basename "$picture" .bmp)
            run_peer "$out" "$stem" "$qualetize" "$picture" "$out/$stem.indexed.bmp" \
                -npal:16 -cols:16 -rgba:5551 -col0isclear:y -dither:none
        done
        peer_args+=(--peer "qualetize=$out")
    fi
    tilequant=$KESTRIN_PEERS/tilequant/tilequant
    if peer tilequant "$tilequant"; then
        out=$work/peers/tilequant
        for picture in "${pictures[@]}"; do
            stem=$(basename "$picture" .bmp)
            run_peer "$out" "$stem" "$tilequant" "$picture" "$out/$stem.indexed.bmp" \
                -np:16 -ps:16 -bgra:5551 -dither:none
        done
        peer_args+=(--peer "tilequant=$out")
    fi
    # SuperFamiconv reads PNG only and writes the console's layout.
    superfamiconv=$KESTRIN_PEERS/SuperFamiconv/build/release/superfamiconv
    if peer SuperFamiconv "$superfamiconv"; then
        out=$work/peers/SuperFamiconv
        for picture in "${pictures[@]}"; do
            stem=$(basename "$picture" .bmp)
            convert "$picture" "PNG24:$out/$stem.png"
            run_peer "$out" "$stem" "$superfamiconv" -M gba -B 4 -i "$out/$stem.png" \
                -p "$out/$stem.pal" -t "$out/$stem.tiles" -m "$out/$stem.map"
        done
        peer_args+=(--peer "SuperFamiconv=$out")
    fi
fi

# libimagequant's OpenMP threads would otherwise spin on the two processors
# after each call and slow the next picture's run.
OMP_WAIT_POLICY=passive taskset -c "$cpus" "$bench" --threads 2 ${peer_args[@]+"${peer_args[@]}"} \
    "${pictures[@]}"

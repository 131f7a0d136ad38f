#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Quantisation quality and speed: 8 photos (scikit-image's samples) and 8
# game-art scenes (frozen-bubble, freedroid, lbreakout2, pingus data), each at
# 256x256 and 240x160, through kestrin_quantize_bench on two processors,
# beside libimagequant. Pictures whose package is absent are skipped.
# KESTRIN_BENCH_CPUS names the two processors (default 0,1), so that a
# benchmark can keep clear of other work on the machine.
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
# libimagequant's OpenMP threads would otherwise spin on the two processors
# after each call and slow the next picture's run.
OMP_WAIT_POLICY=passive taskset -c "${KESTRIN_BENCH_CPUS:-0,1}" "$bench" --threads 2 "${pictures[@]}"

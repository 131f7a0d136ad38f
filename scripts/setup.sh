#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package Kestrin needs to build, test and run, when missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev fonts-nanum
    qt6-translations-l10n
    clang libclang-rt-14-dev
    imagemagick netpbm python3 python3-pil
    libspng-dev
    xvfb xauth xdotool hyperfine time
    gcc-arm-none-eabi libnewlib-arm-none-eabi libmgba-dev
    clang-format desktop-file-utils dpkg-dev file lintian man-db
    dosfstools exfatprogs exfat-fuse
    # scripts/bench_quantize.sh: libimagequant to compare with, and its
    # pictures (scikit-image's sample photos, game data)
    libimagequant-dev python3-skimage
    # kestrin-cli --manifest
    libtomlplusplus-dev
    frozen-bubble-data freedroid-data lbreakout2-data pingus-data
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

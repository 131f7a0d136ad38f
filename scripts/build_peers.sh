#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the other tile converters that scripts/bench_quantize.sh measures
# beside Kestrin when KESTRIN_PEERS names DIR. Each lives in DIR/NAME, a
# scratch folder outside the repository: their code never enters ours. The
# trees are not fetched here; get each at the commit that was measured, e.g.
#   git clone https://github.com/Garhoogin/ptexconv DIR/ptexconv
#   git -C DIR/ptexconv checkout 51ed604c0cacac5fbd9443cbe7ca2c52f16d22f8
# A tree that is absent is skipped with those commands. They need only gcc,
# make and CMake, which scripts/setup.sh installs.
#   scripts/build_peers.sh DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: scripts/build_peers.sh DIR" >&2; exit 2; }
dir=$1
jobs=${JOBS:-4}

# have NAME REPOSITORY COMMIT: true when DIR/NAME holds a tree; else how to get it.
have() {
    local name=$1 repository=$2 commit=$3
    if [ -d "$dir/$name" ]; then return 0; fi
    echo "skipped $name: no $dir/$name; get it with" >&2
    echo "  git clone https://github.com/$repository $dir/$name && git -C $dir/$name checkout $commit" >&2
    return 1
}

if have ptexconv Garhoogin/ptexconv 51ed604c0cacac5fbd9443cbe7ca2c52f16d22f8; then
    make -C "$dir/ptexconv" -j "$jobs"
fi
if have qualetize Aikku93/qualetize a6af88f56a0046e8d2bbd3a42400b46da986fb65; then
    # Its link line names the maths library before the objects, which a
    # linker that drops unneeded libraries then drops.
    make -C "$dir/qualetize" -j "$jobs" LIBS="-Wl,--no-as-needed -lm"
fi
if have tilequant Aikku93/tilequant c435b26efcfc40d44754e5505e60459298dc91a7; then
    make -C "$dir/tilequant" -j "$jobs" tilequant
fi
if have SuperFamiconv Optiroc/SuperFamiconv 68e3477d27b80da6e921dcceaa334cc234e591ad; then
    cmake -S "$dir/SuperFamiconv" -B "$dir/SuperFamiconv/build/release" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$dir/SuperFamiconv/build/release" -j "$jobs"
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds kestrin-cli of an earlier REVISION of this repository, once, in a
# folder of its own under BUILD_DIR, and prints the program's path.
# Usage: scripts/revision_cli.sh BUILD_DIR REVISION
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1
commit=$(git rev-parse --short "$2^{commit}")
tree="$build/revision-$commit"
if [[ ! -x "$tree/build/src/cli/kestrin-cli" ]]; then
    rm -rf "$tree"
    mkdir -p "$tree/source"
    git archive "$commit" | tar -x -C "$tree/source"
    cmake -S "$tree/source" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKESTRIN_BUILD_UI=OFF -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$tree/build" --target kestrin-cli >/dev/null
fi
realpath "$tree/build/src/cli/kestrin-cli"

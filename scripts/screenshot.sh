#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real kestrin under Xvfb, loads a generated example picture through
# its own file dialog (driven with xdotool, as a user would), and saves a PNG of
# the dialog to docs/screenshot.png (or to the path given as the argument).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
output=${1:-docs/screenshot.png}
case "$output" in /*) ;; *) output="$root/$output" ;; esac
build=${KESTRIN_BUILD_DIR:-build/default}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

[ -f "$build/CMakeCache.txt" ] || cmake --preset default
cmake --build "$build" --target kestrin
kestrin="$build/src/ui/kestrin"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 256 x 192 picture, the console's screen: colour bands over a tile grid.
python3 - "$work/example.bmp" <<'PY'
import struct, sys
width, height = 256, 192
row_bytes = (width * 3 + 3) // 4 * 4
rows = []
for y in range(height - 1, -1, -1):
    row = bytearray()
    for x in range(width):
        red, green, blue = x, y * 4 // 3, 255 - x
        if x % 32 == 0 or y % 32 == 0:
            red = green = blue = 255
        row += bytes((blue, green & 255, red))
    rows.append(bytes(row) + b"\0" * (row_bytes - len(row)))
pixels = b"".join(rows)
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(header + info + pixels)
PY

mkdir -p "$(dirname "$output")"
export KESTRIN="$kestrin" WORK="$work" OUTPUT="$output"
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    cd "$WORK"
    "$KESTRIN" &
    program=$!
    main=$(xdotool search --sync --onlyvisible --name "^BMP to EMPOS-II" | head -n 1)
    xdotool windowfocus --sync "$main"
    # The focus starts on "Bmp Load"; Enter presses it.
    xdotool key --window "$main" Return
    sleep 1
    # The file dialog starts with the focus in its file name box.
    xdotool type --delay 10 "$WORK/example.bmp"
    xdotool key Return
    sleep 1
    /usr/bin/import -window "$main" "$OUTPUT"
    kill "$program"
    wait "$program" || true
'
echo "saved $output"

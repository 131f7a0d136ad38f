#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Speed of the dialog program, as ratios against baselines measured in the
# same run (not a test: nothing here passes or fails):
#  1. start to the dialog shown and painted, against an empty Qt dialog;
#     goal: within 1.5x;
#  2. choosing a 4096 x 4096 picture to its preview painted, against reading
#     and decoding that file alone; goal: within 2x.
# Runs under Xvfb with the real X11 platform. Uses the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KESTRIN_BUILD_DIR:-build/default}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
rounds=${ROUNDS:-15}

[ -f "$build/CMakeCache.txt" ] || cmake --preset default
cmake --build "$build" --target kestrin_ui

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/bench.cpp" <<'CPP'
// Measuring harness: prints one time in microseconds per run.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/bmp_decoder.h"
#include "ui/model/control_ids.h"
#include "input/picture_loader.h"
#include "ui/kestrin_app.h"
#include "ui/kestrin_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;

long long SinceEpochMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Calls `done` once the first paint of a top-level window has been flushed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void(QWidget*)> done) : done_(std::move(done)) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!armed_ || event->type() != QEvent::Paint || widget == nullptr || !widget->isWindow())
            return false;
        armed_ = false;
        QTimer::singleShot(0, widget, [this, widget] { done_(widget); });
        return false;
    }
    void Arm() { armed_ = true; }

private:
    std::function<void(QWidget*)> done_;
    bool armed_ = true;
};

class ChosenFile : public kestrin::ui::ModalServices {
public:
    explicit ChosenFile(std::string path) : path_(std::move(path)) {}
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    std::optional<std::string> ChooseBitmapFile() override {
        chosenAt = Clock::now();
        return path_;
    }
    std::optional<QColor> ChooseColor(const QColor&) override { return std::nullopt; }
    void RunAboutBox() override {}
    Clock::time_point chosenAt;

private:
    std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const long long launchedAt = argc > 2 ? std::atoll(argv[2]) : 0;
    QApplication application(argc, argv);
    if (mode == "start-empty" || mode == "start-kestrin") {
        FirstPaint firstPaint([launchedAt](QWidget* window) {
            std::printf("%lld\n", SinceEpochMicros() - launchedAt);
            window->close();
        });
        application.installEventFilter(&firstPaint);
        if (mode == "start-empty") {
            QDialog empty;
            empty.exec();
        } else {
            kestrin::ui::CKestrinApp app;
            app.InitInstance();
        }
        return 0;
    }
    const std::string path = argv[2];
    if (mode == "decode") {
        const auto start = Clock::now();
        const kestrin::DecodeResult decoded = kestrin::DecodeBmp(kestrin::ReadFileBytes(path));
        const auto end = Clock::now();
        if (!decoded.picture) return 1;
        std::printf("%lld\n", static_cast<long long>(
                                  std::chrono::duration_cast<std::chrono::microseconds>(end - start)
                                      .count()));
        return 0;
    }
    if (mode == "load") {
        ChosenFile modals(path);
        kestrin::ui::CKestrinDlg dialog(modals, nullptr);
        FirstPaint firstPaint([&](QWidget*) {
            static bool loaded = false;
            if (!loaded) {
                loaded = true;
                firstPaint.Arm();
                dialog.SendCommand(kestrin::ids::IDC_LOAD);
                return;
            }
            const auto end = Clock::now();
            std::printf("%lld\n", static_cast<long long>(
                                      std::chrono::duration_cast<std::chrono::microseconds>(
                                          end - modals.chosenAt)
                                          .count()));
            dialog.EndDialog(2);
        });
        dialog.installEventFilter(&firstPaint);
        dialog.DoModal();
        return 0;
    }
    return 2;
}
CPP

# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC -I"$root/src" $(pkg-config --cflags Qt6Widgets) "$work/bench.cpp" \
    "$build/src/ui/libkestrin_ui.a" "$build/src/ui/model/libkestrin_ui_model.a" \
    "$build/src/input/libkestrin_input.a" \
    "$build/src/core/libkestrin_core.a" $(pkg-config --libs Qt6Widgets) -o "$work/bench"

python3 - "$work/big24.bmp" <<'PY'
import struct, sys
width = height = 4096
row_bytes = width * 3
pattern = bytes(i * 7 & 255 for i in range(row_bytes + height))
pixels = b"".join(pattern[y:y + row_bytes] for y in range(height))
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(header + info + pixels)
PY

export BENCH="$work/bench" PICTURE="$work/big24.bmp" ROUNDS="$rounds" WORK="$work"
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    cd "$WORK"
    median() { sort -n | awk "{v[NR]=\$1} END {print v[int((NR+1)/2)]}"; }
    : > empty.txt; : > kestrin.txt; : > decode.txt; : > load.txt
    for _ in $(seq "$ROUNDS"); do
        "$BENCH" start-empty "$(date +%s%6N)" 2>/dev/null >> empty.txt
        "$BENCH" start-kestrin "$(date +%s%6N)" 2>/dev/null >> kestrin.txt
        "$BENCH" decode "$PICTURE" 2>/dev/null >> decode.txt
        "$BENCH" load "$PICTURE" 2>/dev/null >> load.txt
    done
    empty=$(median < empty.txt); kestrin=$(median < kestrin.txt)
    decode=$(median < decode.txt); load=$(median < load.txt)
    echo "start to dialog painted: kestrin ${kestrin} us, empty Qt dialog ${empty} us"
    awk -v a="$kestrin" -v b="$empty" "BEGIN {printf \"  ratio %.2fx (goal 1.5x)\n\", a / b}"
    echo "4096x4096 24-bit picture: chosen to preview painted ${load} us, read and decode ${decode} us"
    awk -v a="$load" -v b="$decode" "BEGIN {printf \"  ratio %.2fx (goal 2x)\n\", a / b}"
' 

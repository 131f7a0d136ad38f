#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace kestrin::ui::test {
namespace {

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> Headers(int width, int height, int bitsPerPixel, int paletteEntries,
                                  std::uint32_t rowBytes) {
    const auto pixelOffset = static_cast<std::uint32_t>(54 + paletteEntries * 4);
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out{'B', 'M'};
    PutLe(out, pixelOffset + imageBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, pixelOffset, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<std::uint32_t>(width), 4);
    PutLe(out, static_cast<std::uint32_t>(height), 4);
    PutLe(out, 1, 2);
    PutLe(out, static_cast<std::uint32_t>(bitsPerPixel), 2);
    PutLe(out, 0, 4);
    PutLe(out, imageBytes, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, static_cast<std::uint32_t>(paletteEntries), 4);
    PutLe(out, 0, 4);
    return out;
}

std::uint32_t RowBytes(int width, int bitsPerPixel) {
    return (static_cast<std::uint32_t>(width * bitsPerPixel) + 31) / 32 * 4;
}

}  // namespace

std::vector<std::uint8_t> Bmp24(int width, int height,
                                const std::function<Rgb(int x, int y)>& colour) {
    const std::uint32_t rowBytes = RowBytes(width, 24);
    std::vector<std::uint8_t> out = Headers(width, height, 24, 0, rowBytes);
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = colour(x, y);
            out.insert(out.end(), {pixel.blue, pixel.green, pixel.red});
        }
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

std::vector<std::uint8_t> BmpIndexed(int width, int height, int bitsPerPixel,
                                     const std::vector<Rgb>& palette,
                                     const std::function<int(int x, int y)>& index) {
    const int entries = 1 << bitsPerPixel;
    const std::uint32_t rowBytes = RowBytes(width, bitsPerPixel);
    std::vector<std::uint8_t> out = Headers(width, height, bitsPerPixel, entries, rowBytes);
    for (int i = 0; i < entries; ++i) {
        const Rgb entry =
            i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : Rgb{};
        out.insert(out.end(), {entry.blue, entry.green, entry.red, 0});
    }
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const int bit = x * bitsPerPixel;
            const int shift = 8 - bitsPerPixel - bit % 8;
            row[static_cast<std::size_t>(bit / 8)] |=
                static_cast<std::uint8_t>((index(x, y) & (entries - 1)) << shift);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TempFolder::TempFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("kestrin-ui-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

CurrentFolder::CurrentFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    std::filesystem::current_path(previous_);
}

std::optional<std::string> ScriptedModals::ChooseBitmapFile() {
    ++fileDialogsShown;
    if (fileChoices.empty()) {
        ADD_FAILURE() << "the file dialog was shown without a scripted answer";
        return std::nullopt;
    }
    std::optional<std::string> answer = fileChoices.front();
    fileChoices.pop_front();
    return answer;
}

std::optional<QColor> ScriptedModals::ChooseColor(const QColor& initial) {
    colourDialogInitials.push_back(initial);
    if (colourChoices.empty()) {
        ADD_FAILURE() << "the colour dialog was shown without a scripted answer";
        return std::nullopt;
    }
    std::optional<QColor> answer = colourChoices.front();
    colourChoices.pop_front();
    return answer;
}

int RunDialog(CKestrinDlg& dialog, const std::function<void()>& body) {
    QTimer::singleShot(0, &dialog, [&dialog, &body] {
        // Focus and keys need the window active, as a user's window is.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        body();
        if (dialog.isVisible()) dialog.EndDialog(kIdCancel);
    });
    return dialog.DoModal();
}

void Click(const CKestrinDlg& dialog, int controlNumber) {
    auto* button = dynamic_cast<QAbstractButton*>(dialog.ControlWidget(controlNumber));
    ASSERT_NE(button, nullptr) << "control " << controlNumber << " is not a button";
    // On the indicator of a radio or check box, which is always inside its click area.
    const QPoint at =
        button->isCheckable() ? QPoint(7, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace kestrin::ui::test

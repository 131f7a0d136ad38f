// SPDX-License-Identifier: MIT
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <algorithm>

namespace kestrin::ui::test {
namespace {

// Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so {1, 2, 3} becomes 0x010203.
std::uint32_t PackedRgb(const Rgb& colour) {
    return std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
}

}  // namespace

std::vector<std::uint8_t> Bmp24(int width, int height,
                                const std::function<Rgb(int x, int y)>& colour) {
    return fixtures::BuildPictureBmp(
        {width, height, 24, {}, [&colour](int x, int y) { return PackedRgb(colour(x, y)); }});
}

std::vector<std::uint8_t> BmpIndexed(int width, int height, int bitsPerPixel,
                                     const std::vector<Rgb>& palette,
                                     const std::function<int(int x, int y)>& index) {
    // The table always has 2^bitsPerPixel entries: at 4 bits that is 16, so a palette of 3 is
    // filled up with 13 black ones and colours past the 16th are dropped.
    const int entries = 1 << bitsPerPixel;
    std::vector<std::uint8_t> table;
    for (int i = 0; i < entries; ++i) {
        const Rgb entry =
            i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : Rgb{};
        // BMP colour tables store blue first and end each entry with a reserved zero byte.
        table.insert(table.end(), {entry.blue, entry.green, entry.red, 0});
    }
    // The mask keeps an index inside the table; at 4 bits, 17 becomes 1.
    return fixtures::BuildPictureBmp(
        {width, height, bitsPerPixel, table,
         [&](int x, int y) { return static_cast<std::uint32_t>(index(x, y) & (entries - 1)); }});
}

std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    // Directory iteration order is unspecified, so sorting is what lets tests compare the list
    // directly.
    std::sort(names.begin(), names.end());
    return names;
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
    // An empty queue fails the test, whereas a queued nullopt is a scripted Cancel. The failure is
    // non-fatal, so the caller still gets an answer and carries on.
    if (fileChoices.empty()) {
        ADD_FAILURE() << "the file dialog was shown without a scripted answer";
        return std::nullopt;
    }
    std::optional<std::string> answer = fileChoices.front();
    fileChoices.pop_front();
    return answer;
}

std::optional<QColor> ScriptedModals::ChooseColor(const QColor& initial) {
    // Recorded before the queue check, so an unscripted call leaves its initial colour too.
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
    // Queued before DoModal, the callback runs once the modal loop processes events. Capturing by
    // reference relies on DoModal blocking until the dialog ends.
    QTimer::singleShot(0, &dialog, [&dialog, &body] {
        // Focus and keys need the window active, as a user's window is.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        body();
        if (dialog.isVisible()) dialog.EndDialog(kIdCancel);
    });
    return dialog.DoModal();
}

void WhenModalShown(const std::function<void(QWidget*)>& answer) {
    // The timer has no parent and outlives this call, so it deletes itself after answering and
    // holds its own copy of `answer`.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        // Stopped before answering, so that events processed inside `answer` can't trigger it a
        // second time.
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start(5);
}

void Click(const CKestrinDlg& dialog, int controlNumber) {
    auto* button = dynamic_cast<QAbstractButton*>(dialog.ControlWidget(controlNumber));
    // A missing control and one that isn't a button both give null here. The assertion leaves only
    // this function; the calling test continues.
    ASSERT_NE(button, nullptr) << "control " << controlNumber << " is not a button";
    // On the indicator of a radio or check box, which is always inside its click area.
    const QPoint at =
        button->isCheckable() ? QPoint(7, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace kestrin::ui::test

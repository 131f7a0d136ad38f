// SPDX-License-Identifier: MIT
// The program's own setup at work: an export past the file-size limit, in a
// process of its own, since without that setup the limit's signal ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "ui/kestrin_app.h"
#include "ui/model/control_ids.h"
#include "ui_test_support.h"

namespace kestrin::ui::test {
namespace {

namespace fs = std::filesystem;
namespace ids = kestrin::ids;

// Runs `answer` on the next modal window of type `Window` once it is up.
template <typename Window>
void WhenShown(const std::function<void(Window&)>& answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        answer(*window);
    });
    poll->start(5);
}

// Runs the program in a scratch folder, loads a picture whose C source is
// past the file-size limit and presses "Data Output" over an older file of
// that name; returns what went wrong, or nothing.
std::string ExportPastTheFileSizeLimit() {
    const fixtures::ScratchFolder scratch;
    const CurrentFolder here(scratch.Path());
    const fs::path folder = fs::current_path();
    fixtures::WriteBytes(folder / "big.bmp", Bmp24(512, 512, [](int x, int y) {
                             return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                        static_cast<std::uint8_t>(x ^ y)};
                         }));
    fixtures::WriteBytes(folder / "big.c", {'o', 'l', 'd'});
    // The default action, whatever the process that started this one left.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit unlimited = limit;
    limit.rlim_cur = 128 * 1024;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";

    std::string message;
    WhenShown<CKestrinDlg>([&](CKestrinDlg& dialog) {
        WhenShown<QFileDialog>([&](QFileDialog& chooser) {
            chooser.selectFile(QString::fromStdString((folder / "big.bmp").string()));
            // QFileDialog hides its accept(); the dialog's is the OK button's.
            static_cast<QDialog&>(chooser).accept();
        });
        Click(dialog, ids::IDC_LOAD);
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            message = box.text().toStdString();
            box.button(QMessageBox::Ok)->click();
        });
        Click(dialog, ids::IDC_OUTPUT);
        Click(dialog, ids::IDC_QUIT);
    });
    CKestrinApp app;
    app.InitInstance();
    ::setrlimit(RLIMIT_FSIZE, &unlimited);

    std::string problems;
    if (message.find((folder / "big.c").string()) == std::string::npos) {
        problems += "the message does not name big.c: '" + message + "'\n";
    }
    if (FileNamesIn(folder) != std::vector<std::string>{"big.bmp", "big.c"}) {
        problems += "other files than big.bmp and big.c in the folder\n";
    }
    if (fixtures::ReadWholeFile(folder / "big.c") != "old") problems += "big.c was replaced\n";
    return problems;
}

TEST(ProgramLimits, AnExportPastTheFileSizeLimitFailsWithAMessageAndKeepsTheOlderFile) {
    // A process started afresh, not a copy of this one with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problems = ExportPastTheFileSizeLimit();
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrin::ui::test

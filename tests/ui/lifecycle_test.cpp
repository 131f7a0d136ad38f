// SPDX-License-Identifier: MIT
// Start and end of the program, the system menu and the about box, and the
// real modal boxes behind the platform layer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <algorithm>

#include "ui/about_dlg.h"
#include "ui/kestrin_app.h"
#include "ui/model/control_ids.h"
#include "ui/platform_translation.h"
#include "ui/qt_modal_services.h"
#include "ui/template_widgets.h"
#include "ui_test_support.h"

namespace kestrin::ui::test {
namespace {

namespace ids = kestrin::ids;

// Drives the real dialog, about box and platform modal boxes through a live Qt event loop and
// checks how each of them opens, answers and closes. Dialog tests mostly put ScriptedModals behind
// CKestrinDlg and act inside the callback given to RunDialog, so their checks run while the dialog
// is up. Tests of real boxes use QtModalServices: they register an answer with WhenModalShown
// first, then make the blocking call, which returns once the answer has closed the box. The quit
// tests share the list of ways to leave below, and the last test starts a separate probe process.
enum class Quit { QuitButton, EnterInNameBox, Escape, CloseBox, SystemMenuClose };

const char* Describe(Quit way) {
    switch (way) {
        case Quit::QuitButton:
            return "quit button";
        case Quit::EnterInNameBox:
            return "Enter in the name box";
        case Quit::Escape:
            return "Esc";
        case Quit::CloseBox:
            return "close box";
        case Quit::SystemMenuClose:
            return "system menu close";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new way to quit is not named here.
    return "";
}

// Performs one way of leaving, through the control, key or command a user would reach. It does not
// wait for the dialog to end, so the caller has to process events before looking at the result.
void QuitThe(CKestrinDlg& dialog, Quit way) {
    switch (way) {
        case Quit::QuitButton:
            Click(dialog, ids::IDC_QUIT);
            break;
        case Quit::EnterInNameBox:
            // Focus comes first because what Enter does depends on the focused control: in the
            // name box it means OK, on a push button it presses that button.
            dialog.ControlWidget(ids::IDC_NAME)->setFocus();
            QTest::keyClick(dialog.ControlWidget(ids::IDC_NAME), Qt::Key_Return);
            break;
        case Quit::Escape:
            // Sent to whichever control has the focus, not to the dialog, so the key has to find
            // its way up from there. Some widget must have the focus, since focusWidget() returns
            // null otherwise.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case Quit::CloseBox:
            // QWidget::close() sends the same close event that the title bar's button causes.
            dialog.close();
            break;
        case Quit::SystemMenuClose:
            dialog.SendSysCommand(kScClose, 0);
            break;
    }
}

// Crosses five ways of quitting with four states of the picture, twenty runs in all, each with a
// fresh dialog. The release log is read after RunDialog has returned, when the dialog has been
// torn down but the object still exists.
TEST(Quitting, EveryWayEndsTheRunAndReleasesTheBuffersOnce) {
    fixtures::ScratchFolder folder;
    const std::filesystem::path indexed = folder.Path() / "indexed.bmp";
    fixtures::WriteBytes(indexed, BmpIndexed(16, 8, 4, {{1, 2, 3}}, [](int x, int) { return x; }));
    const std::filesystem::path direct = folder.Path() / "direct.bmp";
    fixtures::WriteBytes(direct, Bmp24(3, 2, [](int, int) { return Rgb{4, 5, 6}; }));
    // One state of the dialog before quitting: the file choices that lead to it, with nullopt for
    // a cancelled file dialog, and the buffers that must be released at the end.
    struct Held {
        const char* reason;
        std::vector<std::optional<std::string>> loads;
        int palettes;
        int pixelBuffers;
    };
    // An indexed picture holds a palette and pixels, a direct-colour one pixels alone. In the last
    // row the cancelled third load has already left the picture without either buffer, so nothing
    // remains to be released on quitting.
    const std::vector<Held> pictures{
        {"no picture", {}, 0, 0},
        {"indexed picture", {indexed.string()}, 1, 1},
        {"direct-colour picture", {direct.string()}, 0, 1},
        {"two loads, then a cancel: incomplete",
         {indexed.string(), direct.string(), std::nullopt},
         0,
         0},
    };
    for (const Quit way : {Quit::QuitButton, Quit::EnterInNameBox, Quit::Escape, Quit::CloseBox,
                           Quit::SystemMenuClose}) {
        for (const Held& held : pictures) {
            SCOPED_TRACE(testing::Message() << Describe(way) << ", " << held.reason);
            ScriptedModals modals;
            CKestrinDlg dialog(modals, nullptr);
            bool endedByItself = false;
            const int result = RunDialog(dialog, [&] {
                for (const auto& load : held.loads) {
                    // The choice must be queued before the click, because the press asks for its
                    // file while the click is being handled.
                    modals.fileChoices.push_back(load);
                    Click(dialog, ids::IDC_LOAD);
                }
                // Typed after the loads, so that a load cannot replace the text before OK copies
                // it into the image's name.
                dialog.SetText(ids::IDC_NAME, "typed");
                QuitThe(dialog, way);
                // The quit request arrives through the event queue.
                QCoreApplication::processEvents();
                // Read inside the callback, so nothing RunDialog does after the callback can make
                // this check pass.
                endedByItself = !dialog.isVisible();
            });
            EXPECT_TRUE(endedByItself);
            // Exactly one: a second teardown would show as 2, a skipped one as 0.
            EXPECT_EQ(dialog.ReleaseLog().destroyCount, 1);
            EXPECT_EQ(dialog.ReleaseLog().palettesReleased, held.palettes);
            EXPECT_EQ(dialog.ReleaseLog().pixelBuffersReleased, held.pixelBuffers);
            // The counts alone could be right with a buffer still attached, so the image itself
            // must be empty as well.
            EXPECT_FALSE(dialog.Image().pixels);
            EXPECT_FALSE(dialog.Image().palette);
            EXPECT_TRUE(modals.messages.empty());
            // The checks differ by way: the quit button is judged by its quit code, Enter by the
            // dialog result and the copied name.
            switch (way) {
                case Quit::QuitButton:
                    EXPECT_EQ(dialog.QuitRequestCode(), 0);
                    break;
                case Quit::EnterInNameBox:
                    // OK runs the exchange from the controls to the members.
                    EXPECT_EQ(result, 1);
                    EXPECT_EQ(dialog.Image().name, "typed");
                    break;
                // Esc, the close box and the system menu's close end the dialog with the cancel
                // result and record no quit code.
                default:
                    EXPECT_EQ(result, kIdCancel);
                    EXPECT_FALSE(dialog.QuitRequestCode());
                    break;
            }
        }
    }
}

// Counterpart to Enter in the name box: with the output button focused, the same key must not run
// OK. No picture is loaded, so the press answers with the message that asks for one; that message
// proves the press, and the still visible dialog proves that OK did not run.
TEST(Quitting, EnterOnAFocusedPushButtonPressesItInstead) {
    ScriptedModals modals;
    CKestrinDlg dialog(modals, nullptr);
    RunDialog(dialog, [&] {
        QWidget* output = dialog.ControlWidget(ids::IDC_OUTPUT);
        output->setFocus();
        QTest::keyClick(output, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(modals.messages, std::vector<std::string>{"그림부터 불러오시오!"});
    });
}

TEST(DefaultLook, OnlyTheButtonThatEnterPressesLooksLikeTheDefault) {
    ScriptedModals modals;
    CKestrinDlg dialog(modals, nullptr);
    // Collects the control numbers of the push buttons that currently have Qt's default look, in
    // the order of the list below. An empty result means that no button has it.
    const auto lookingDefault = [&dialog] {
        std::vector<int> shown;
        for (const int number :
             {ids::IDC_LOAD, ids::IDC_OUTPUT, ids::IDC_QUIT, ids::IDC_TRANSPARENT}) {
            // A control that is not a QPushButton gives null here and is passed over.
            const auto* button = dynamic_cast<const QPushButton*>(dialog.ControlWidget(number));
            if (button != nullptr && button->isDefault()) shown.push_back(number);
        }
        return shown;
    };
    RunDialog(dialog, [&] {
        // Through the tab stops as the Tab key goes; Enter in the name box and
        // on the check box is OK, which no button stands for.
        const std::vector<std::pair<int, std::vector<int>>> stops{
            {ids::IDC_LOAD, {ids::IDC_LOAD}},
            {ids::IDC_NAME, {}},
            {ids::IDC_OUTPUT, {ids::IDC_OUTPUT}},
            {ids::IDC_QUIT, {ids::IDC_QUIT}},
            {ids::IDC_TRANSPARENT, {ids::IDC_TRANSPARENT}},
            {ids::IDC_TRUECOLOR, {}},
            {ids::IDC_LOAD, {ids::IDC_LOAD}},
        };
        // The first row expects the focus on the load button as the dialog opens, before any Tab.
        // Each later row relies on the Tab sent at the end of the row before it, so the order of
        // the rows is the tab order, and the final row shows that it wraps round.
        for (const auto& [focus, expected] : stops) {
            SCOPED_TRACE(focus);
            EXPECT_EQ(QApplication::focusWidget(), dialog.ControlWidget(focus));
            EXPECT_EQ(lookingDefault(), expected);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The mouse moves the focus too: from a button into the name box.
        Click(dialog, ids::IDC_OUTPUT);
        // An assertion, since the look checked next means nothing if the click did not move the
        // focus.
        ASSERT_EQ(QApplication::focusWidget(), dialog.ControlWidget(ids::IDC_OUTPUT));
        EXPECT_EQ(lookingDefault(), std::vector<int>{ids::IDC_OUTPUT});
        QTest::mouseClick(dialog.ControlWidget(ids::IDC_NAME), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), dialog.ControlWidget(ids::IDC_NAME));
        EXPECT_EQ(lookingDefault(), std::vector<int>{});
    });
}

TEST(Quitting, TheApplicationEndsWithExitStatusZeroAfterTheQuitButton) {
    CKestrinApp app;
    // Registered before InitInstance, which runs the dialog modally and does not return until the
    // dialog has ended.
    WhenModalShown([](QWidget* modal) {
        auto* dialog = dynamic_cast<CKestrinDlg*>(modal);
        // ASSERT inside a lambda leaves the lambda alone; the test body goes on.
        ASSERT_NE(dialog, nullptr);
        Click(*dialog, ids::IDC_QUIT);
    });
    // False is the normal answer here: by the time InitInstance returns, the dialog is over and
    // there is nothing left to run.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitStatus(), 0);
}

// The low four bits of a command do not count: 0x0010 to 0x001F all match 0x0010 once those bits
// are masked off, which makes sixteen about boxes.
TEST(SystemMenu, EveryCommandWithTheAboutBitsOpensTheAboutBox) {
    ScriptedModals modals;
    CKestrinDlg dialog(modals, nullptr);
    RunDialog(dialog, [&] {
        for (unsigned command = 0x0010; command <= 0x001F; ++command) {
            // Comparing with the count before each command ties a failure to the command that
            // caused it.
            const int before = modals.aboutBoxesShown;
            dialog.SendSysCommand(command, 0);
            EXPECT_EQ(modals.aboutBoxesShown, before + 1) << std::hex << command;
        }
        // The neighbours 0x0000 and 0x0020 differ in the bits that count. 0x0110 and 0xF010 have
        // the low byte 0x10, so a test of the low byte alone would wrongly open the box.
        for (const unsigned other : {0x0000u, 0x0020u, 0x0110u, 0xF010u, 0xF120u}) {
            dialog.SendSysCommand(other, 0);
            // Still the 16 from the loop above, so none of these commands opened another.
            EXPECT_EQ(modals.aboutBoxesShown, 16) << std::hex << other;
        }
        EXPECT_TRUE(dialog.isVisible());
    });
}

TEST(SystemMenu, TheBackgroundMenuOffersTheAboutItemBelowASeparator) {
    for (const auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        SCOPED_TRACE(reason);
        ScriptedModals modals;
        CKestrinDlg dialog(modals, nullptr);
        RunDialog(dialog, [&] {
            std::vector<std::string> items;
            // Queued before the event is sent, because handling the event opens the menu and does
            // not return until it is closed. The timer fires inside the menu's own event loop,
            // reads the items and picks one.
            QTimer::singleShot(0, [&items] {
                auto* menu = dynamic_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                for (QAction* action : menu->actions()) {
                    items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
                }
                // The about item is the last action; making it active lets Return trigger it and
                // close the menu.
                menu->setActiveAction(menu->actions().back());
                QTest::keyClick(menu, Qt::Key_Return);
            });
            const QPoint where(100, 100);
            // Carries the position twice, in the dialog's coordinates and in screen coordinates,
            // as a real request does.
            QContextMenuEvent event(reason, where, dialog.mapToGlobal(where));
            QApplication::sendEvent(&dialog, &event);
            // Close, a separator, then the about item. Separators are written as "-" by the loop
            // above, so their place is checked too.
            EXPECT_EQ(items, (std::vector<std::string>{"닫기(&C)", "-",
                                                       "Bmp를 NDS에서 쓰는 파일로.. 정보(&A)..."}));
            EXPECT_EQ(modals.aboutBoxesShown, 1);
        });
    }
}

TEST(AboutBox, ShowsItsTextsAndClosesWithItsButtonEscOrCloseBox) {
    // 0 clicks the OK button, 1 presses Esc, 2 closes the window. Each needs its own box, since
    // the first one used ends it.
    for (const int way : {0, 1, 2}) {
        QtModalServices modals;
        // Set once all assertions in the callback have been passed. Without it, a callback that
        // never ran or stopped early could go unnoticed.
        bool checked = false;
        WhenModalShown([&](QWidget* modal) {
            auto* about = dynamic_cast<CAboutDlg*>(modal);
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->windowTitle().toStdString(), "About");
            // The positions in ControlWidgets() matter here: 0 is the icon, 1 the title, 2 the
            // credit line.
            const auto* title = dynamic_cast<StaticText*>(about->ControlWidgets()[1]);
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text().toStdString(), "BMP를 NDS에 맞게 변환하자 ver 3.0");
            const auto* credit = dynamic_cast<StaticText*>(about->ControlWidgets()[2]);
            ASSERT_NE(credit, nullptr);
            EXPECT_FALSE(credit->text().isEmpty());
            const auto* icon = dynamic_cast<QLabel*>(about->ControlWidgets()[0]);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
            auto* ok = dynamic_cast<QPushButton*>(about->ControlWidget(ids::IDOK));
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->text().toStdString(), "확인");
            EXPECT_TRUE(ok->isDefault());
            checked = true;
            if (way == 0) QTest::mouseClick(ok, Qt::LeftButton);
            if (way == 1) QTest::keyClick(ok, Qt::Key_Escape);
            if (way == 2) about->close();
        });
        // Blocks until the box is closed, so its return is itself the proof that the chosen way
        // works.
        modals.RunAboutBox();
        EXPECT_TRUE(checked);
    }
}

TEST(RealModalBoxes, MessageBoxHasOkOnlyTheWarningIconAndTheProgramsName) {
    QtModalServices modals;
    bool checked = false;
    WhenModalShown([&](QWidget* modal) {
        auto* box = dynamic_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle().toStdString(), "Kestrin");
        EXPECT_EQ(box->text().toStdString(), "hero.bin\nhero.pal\n변환이 완료 되었습니다");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->button(QMessageBox::Ok)->text().toStdString(), "확인");
        checked = true;
        // Ends the box; ShowMessage below cannot return before this.
        box->button(QMessageBox::Ok)->click();
    });
    modals.ShowMessage("hero.bin\nhero.pal\n변환이 완료 되었습니다");
    EXPECT_TRUE(checked);
}

TEST(RealModalBoxes, FileDialogOffersBmpFilesAndAcceptsATypedName) {
    fixtures::ScratchFolder folder;
    // The file is never created: the dialog must hand back a typed name whether or not the file
    // exists.
    const QString typed = QString::fromStdString((folder.Path() / "not-there.bmp").string());
    for (const bool accept : {true, false}) {
        QtModalServices modals;
        WhenModalShown([&](QWidget* modal) {
            auto* dialog = dynamic_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->nameFilters(), QStringList{"Image(*.bmp)"});
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            // AnyFile is what lets a missing file through; in ExistingFile mode Qt would refuse it
            // on accept.
            EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->selectFile(typed);
            // QFileDialog hides its accept(); the dialog's is the OK button's.
            static_cast<QDialog*>(dialog)->accept();
        });
        // Gives the path on accept and an empty optional on reject, which the load button treats
        // as a cancel.
        const std::optional<std::string> chosen = modals.ChooseBitmapFile();
        if (accept) {
            EXPECT_EQ(chosen, typed.toStdString());
        } else {
            EXPECT_FALSE(chosen);
        }
    }
}

TEST(RealModalBoxes, ColourDialogStartsAtPureGreenAndReportsCancel) {
    for (const bool accept : {true, false}) {
        QtModalServices modals;
        WhenModalShown([&](QWidget* modal) {
            auto* dialog = dynamic_cast<QColorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // This is the colour passed to ChooseColor below, so the dialog has to open on the
            // colour it is given.
            EXPECT_EQ(dialog->currentColor(), QColor(0, 255, 0));
            // Qt's own dialog, which shows its custom colours.
            EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
            if (!accept) {
                dialog->reject();
                return;
            }
            // Three different channel values, all unlike the start colour, so a swapped channel or
            // an unchanged answer would show.
            dialog->setCurrentColor(QColor(12, 34, 56));
            dialog->accept();
        });
        const std::optional<QColor> chosen = modals.ChooseColor(QColor(0, 255, 0));
        if (accept) {
            EXPECT_EQ(chosen, QColor(12, 34, 56));
        } else {
            EXPECT_FALSE(chosen);
        }
    }
}

// The captions of the buttons in `box`'s button row, mnemonics left out.
std::vector<std::string> ButtonCaptions(const QWidget* box) {
    std::vector<std::string> captions;
    // Searches the whole widget tree below the box, so the row is found however deeply the dialog
    // nests it.
    for (const auto* row : box->findChildren<QDialogButtonBox*>()) {
        for (const QAbstractButton* button : row->buttons()) {
            // Strips this one mnemonic, turning "열기(&O)" into "열기"; a caption with any other
            // mnemonic stays as it is.
            captions.push_back(button->text().remove(QStringLiteral("(&O)")).toStdString());
        }
    }
    // The order of a button row follows the platform's layout. Sorted by UTF-8 bytes it is fixed:
    // "열기" before "취소", and "취소" before "확인".
    std::sort(captions.begin(), captions.end());
    return captions;
}

// Relies on main having installed the Korean catalogue before the tests run. The captions are
// copied out while the box is open, then the box is rejected, and the comparison follows after the
// call has returned.
TEST(RealModalBoxes, FileAndColourDialogsReadKorean) {
    QtModalServices modals;
    std::vector<std::string> fileButtons;
    WhenModalShown([&](QWidget* modal) {
        fileButtons = ButtonCaptions(modal);
        static_cast<QDialog*>(modal)->reject();
    });
    modals.ChooseBitmapFile();
    EXPECT_EQ(fileButtons, (std::vector<std::string>{"열기", "취소"}));

    std::vector<std::string> colourButtons;
    std::string colourTitle;
    WhenModalShown([&](QWidget* modal) {
        colourButtons = ButtonCaptions(modal);
        colourTitle = modal->windowTitle().toStdString();
        static_cast<QDialog*>(modal)->reject();
    });
    modals.ChooseColor(QColor(0, 255, 0));
    EXPECT_EQ(colourButtons, (std::vector<std::string>{"취소", "확인"}));
    EXPECT_EQ(colourTitle, "색 선택");
}

TEST(PlatformTranslation, IsQtsOwnKoreanCatalogueOrATellingFailure) {
    {
        QTranslator translator;
        EXPECT_EQ(InstallPlatformTranslation(translator, QtTranslationsFolder()), std::nullopt);
        // Asks this translator directly, not the application, so the catalogue that main installed
        // cannot supply the answer.
        EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel").toStdString(), "취소");
        EXPECT_EQ(translator.language().toStdString(), "ko");
    }
    fixtures::ScratchFolder empty;
    const QString folder = QString::fromStdString(empty.Path().string());
    QTranslator translator;
    // The folder is empty, so the call has to return a problem text where success returns nullopt.
    const std::optional<std::string> problem = InstallPlatformTranslation(translator, folder);
    ASSERT_TRUE(problem);
    // The text must name the full path of the file it looked for, which is what tells a user where
    // the catalogue belongs.
    EXPECT_NE(problem->find((empty.Path() / "qtbase_ko.qm").string()), std::string::npos)
        << *problem;
    EXPECT_TRUE(translator.isEmpty());
}

// The probe opens Qt's file and colour dialogs, defines a custom colour and
// quits; Qt stores such state at exit unless told otherwise.
std::vector<std::string> FilesLeftByProbe(const QStringList& arguments) {
    // Serves as the probe's home, so whatever is found in it afterwards was put there by the
    // probe.
    fixtures::ScratchFolder home;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString homePath = QString::fromStdString(home.Path().string());
    // Changes the child's environment alone; the test process keeps its own home.
    environment.insert("HOME", homePath);
    environment.insert("XDG_CONFIG_HOME", homePath + "/config");
    environment.insert("XDG_DATA_HOME", homePath + "/data");
    // The cache is pointed outside the scratch home, so cache files do not count as settings left
    // behind.
    environment.insert("XDG_CACHE_HOME",
                       QString::fromStdString((std::filesystem::temp_directory_path()).string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(SETTINGS_PROBE_PATH), arguments);
    // Up to a minute, in milliseconds; a probe that has not finished by then fails the test.
    EXPECT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path())) {
        if (entry.is_regular_file()) {
            // Relative paths keep the scratch folder's changing name out of the result. Directory
            // order is unspecified, so a comparison with more than one file would need sorting
            // first.
            files.push_back(std::filesystem::relative(entry.path(), home.Path()).string());
        }
    }
    return files;
}

TEST(NoSettings, QtsDialogsLeaveNoSettingsFileBehind) {
    EXPECT_EQ(FilesLeftByProbe({}), std::vector<std::string>{});
    // Without the guard the same probe does leave one: the check can fail.
    EXPECT_EQ(FilesLeftByProbe({"--without-guard"}),
              std::vector<std::string>{"config/QtProject.conf"});
}

}  // namespace
}  // namespace kestrin::ui::test

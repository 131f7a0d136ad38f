// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QTranslator>
#include <cstdio>

#include "ui/platform_translation.h"
#include "ui/settings_guard.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // As the program does: the real file dialog tested here must not leave a
    // settings file behind in the user's home.
    kestrin::ui::KeepNoSettings();
    // The real boxes tested here speak Korean, as in the program.
    kestrin::ui::UseProgramLocale();
    QTranslator platformTexts;
    if (const auto problem = kestrin::ui::InstallPlatformTranslation(
            platformTexts, kestrin::ui::QtTranslationsFolder())) {
        std::fprintf(stderr, "%s\n", problem->c_str());
    }
    return RUN_ALL_TESTS();
}

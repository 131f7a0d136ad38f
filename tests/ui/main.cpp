#include <gtest/gtest.h>

#include <QApplication>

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
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: MIT
#include <QApplication>

#include "ui/kestrin_app.h"

namespace {

// The one application object, there from the program's start.
kestrin::ui::CKestrinApp theApp;

}  // namespace

int main(int argc, char** argv) {
    QApplication platform(argc, argv);
    theApp.InitInstance();
    return theApp.ExitStatus();
}

// SPDX-License-Identifier: MIT
#include "ui/app_icon.h"

#include <QString>

// The resources live in a static library, so they are registered by hand.
static void RegisterResources() {
    Q_INIT_RESOURCE(kestrin);
}

namespace kestrin::ui {

QIcon ApplicationIcon() {
    static const bool registered = (RegisterResources(), true);
    (void)registered;
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/kestrin/icons/kestrin-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace kestrin::ui

// SPDX-License-Identifier: MIT
#include "ui/settings_guard.h"

#include <QSettings>
#include <QString>

namespace kestrin::ui {

void KeepNoSettings() {
    // A folder below a device file cannot be created.
    const QString nowhere = QStringLiteral("/dev/null/kestrin-keeps-no-settings");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
    }
}

}  // namespace kestrin::ui

#include "ui/settings_guard.h"

#include <QSettings>
#include <QString>

namespace kestrin::ui {

void KeepNoSettings() {
#ifdef _WIN32
    // '|' is not allowed in a Windows file name, so the folder never exists.
    const QString nowhere = QStringLiteral("C:/|kestrin keeps no settings|");
#else
    // A folder below a device file cannot be created.
    const QString nowhere = QStringLiteral("/dev/null/kestrin-keeps-no-settings");
#endif
    // The registry is the native format on Windows; ini files go where we say.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
    }
}

}  // namespace kestrin::ui

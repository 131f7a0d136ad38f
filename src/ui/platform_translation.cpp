// SPDX-License-Identifier: MIT
#include "ui/platform_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace kestrin::ui {

// Finds and installs Qt's Korean texts and sets the default locale. Failures come back as text
// instead of exceptions, so the caller can carry on in English.
QString QtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

std::optional<std::string> InstallPlatformTranslation(QTranslator& translator,
                                                      const QString& folder) {
    const QString file = QDir(folder).filePath(QStringLiteral("qtbase_ko.qm"));
    if (!translator.load(file)) {
        return "cannot read Qt's Korean translation " + file.toStdString() +
               "; the file, colour and message boxes stay in English";
    }
    // Loading has to come first, because Qt refuses to install an empty translator. Qt does not
    // take ownership of it.
    if (!QCoreApplication::installTranslator(&translator)) {
        return "cannot install Qt's Korean translation " + file.toStdString() +
               "; the file, colour and message boxes stay in English";
    }
    return std::nullopt;
}

QLocale ProgramLocale() {
    return QLocale(QLocale::Korean, QLocale::SouthKorea);
}

// Affects only locales default-constructed afterwards, so call it before creating widgets.
void UseProgramLocale() {
    QLocale::setDefault(ProgramLocale());
}

}  // namespace kestrin::ui

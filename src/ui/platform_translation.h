// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>
#include <optional>
#include <string>

namespace kestrin::ui {

// Where Qt's own translations are installed.
QString QtTranslationsFolder();

// Loads Qt's own Korean texts, qtbase_ko.qm from `folder`, into `translator`
// and installs it in the running application, so that the platform's file,
// colour and message boxes read Korean like the rest of the program. The
// translator must outlive those boxes. Returns what went wrong, if anything.
std::optional<std::string> InstallPlatformTranslation(QTranslator& translator,
                                                      const QString& folder);

// The locale of the program's texts: Korean, as written in South Korea.
QLocale ProgramLocale();

// Makes it the locale of every widget, so that Qt's own boxes write numbers,
// sizes, dates and file types as the program's texts would.
void UseProgramLocale();

}  // namespace kestrin::ui

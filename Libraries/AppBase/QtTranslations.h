// The texts of Qt's own dialogs (file, print, colour, font and standard buttons) in a program's
// language: Qt's translation catalogue "qtbase" of the language from Qt's translations folder
// (Debian's qt6-translations-l10n), installed on the application object. One per process.
#pragma once

#include <QLocale>

// Installs Qt's catalogue of the locale's language in place of the one installed before; English
// (Qt's own language) and a language without catalogue leave Qt's English texts. False when no
// catalogue was installed. Does nothing without an application object.
bool InstallQtTranslations(const QLocale& locale);

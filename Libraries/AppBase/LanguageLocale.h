// Numbers, dates and texts in a language other than the module's current one, for output that has
// a language of its own (a printed protocol), without switching the module's language.
//
// CWinAppEx::GetStringForLanguage serves such a language from its language resource library, loaded
// beside the current one (version-checked like SetLanguage, kept until the application object goes);
// a library that is missing or of another version gives the module's own texts. It is safe to call
// from any thread while the module's language is not being switched.
#pragma once

#include <QLocale>
#include <QString>

// The locale of a language code or English language name, as CWinAppEx::SetLanguage would choose it
// (English for an unknown one).
QLocale GetLanguageLocale(const QString& language);

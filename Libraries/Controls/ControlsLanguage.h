// The language the framework's dialogs speak: the module's application object's language; without
// one, the user's language ("de" for German, else "en"). Tests may set it.
#pragma once

#include <QLocale>
#include <QString>

namespace Controls
{
// Two-letter language code of the module ("de", "en", ...).
QString GetLanguage();
// Sets the code over the application's; an empty code returns to the application's language.
void SetLanguage(const QString& code);
// The locale of numbers shown to the operator: the application object's, else the default locale.
QLocale GetLocale();
// True when the module speaks German.
inline bool IsGerman() { return GetLanguage() == QLatin1String("de"); }
} // namespace Controls

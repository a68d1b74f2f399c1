// The language the framework's dialogs speak. The application base sets it from the program's
// language code; until it does, the user's language decides ("de" for German, else "en").
#pragma once

#include <QString>

namespace Controls
{
// Two-letter language code of the module ("de", "en", ...).
QString GetLanguage();
// Sets the code; an empty code returns to the user's language.
void SetLanguage(const QString& code);
// True when the module speaks German.
inline bool IsGerman() { return GetLanguage() == QLatin1String("de"); }
} // namespace Controls

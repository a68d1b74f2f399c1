// The command of the catalogue text translation: the description of a catalogue record in one
// language, from the record's table, its language table and "Mas_Language".
#pragma once

#include <QString>

class CTranslationAccessor
{
public:
    // Width of the bound "Description" column: at most this many characters are returned.
    static constexpr int DescriptionLength = 50;

    // The command template with the markers [Table], [LangTable], [ID] and [Language].
    static const wchar_t* GetDefaultCommand();
    // The template as text.
    static QString GetCommandText();
};

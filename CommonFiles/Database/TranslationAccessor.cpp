/*
 * Supplies one constant SQL template, as a wide literal or copied into a QString; its bracketed
 * markers are returned unreplaced, for the caller to fill.
 */
#include "TranslationAccessor.h"

const wchar_t* CTranslationAccessor::GetDefaultCommand()
{
    return L" \tSELECT DISTINCTROW \t\t[LangTable].Description \t\tFROM [Table], [LangTable], Mas_Language "
           L"\t\tWHERE [Table].TQS_ID=[ID] AND \t\t[LangTable].Id=[Table].FK_Description AND "
           L"\t\t[Table].FK_Language=Mas_Language.Id AND \t\tMas_Language.Description=[Language]";
}

QString CTranslationAccessor::GetCommandText() { return QString::fromWCharArray(GetDefaultCommand()); }

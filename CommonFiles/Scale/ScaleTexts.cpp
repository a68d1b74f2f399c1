#include "ScaleTexts.h"

#include "ProgramEnvironment.h"

namespace
{
QString GermanText(int id)
{
    switch (id)
    {
    case kTextAlignBottom:
        return QStringLiteral("unten");
    case kTextAlignCenter:
        return QStringLiteral("zentriert");
    case kTextAlignLeft:
        return QStringLiteral("linksbündig");
    case kTextAlignRight:
        return QStringLiteral("rechtsbündig");
    case kTextAlignTop:
        return QStringLiteral("oben");
    case kTextProgramName:
        return QStringLiteral("Mirentol");
    case kTextError:
        return QStringLiteral("Fehler");
    case kTextFlowValue:
        return QStringLiteral("%d. Durchflusswert");
    case kTextRestPoint:
        return QStringLiteral("Ruhepunkt");
    case kTextSkt:
        return QStringLiteral("SKT");
    case kTextWarning:
        return QStringLiteral("Warnung");
    case kTextFlowNotRising:
        return QStringLiteral("Die Durchflusswerte und die entsprechenden SKT-Werte müssen stetig steigen.\n"
                              "Da dies nicht der Fall ist, kann die Skale nicht berechnet werden.");
    case kTextPenColumn:
        return QStringLiteral("Stift");
    case kTextColorColumn:
        return QStringLiteral("Farbe");
    case kTextOriginalColumn:
        return QStringLiteral("org. Zeichen");
    case kTextSubstitutionColumn:
        return QStringLiteral("ersetz. Zeichen");
    case kTextLayerIdTwice:
        return QStringLiteral("Die Skalendefinition ist fehlerhaft.\nDie Skalenebene 'LAYER_NAME' hat keine "
                              "eindeutige ID (LAYER_ID).\n\nBitte korrigieren Sie die Skalendefinition.");
    default:
        return QStringLiteral("?");
    }
}
} // namespace

QString ScaleString(int id)
{
    const QString text = ProgramText(id);
    return text.isEmpty() || text == QLatin1String("?") ? GermanText(id) : text;
}

QString ScaleCaption(int kindId)
{
    return ScaleString(kTextProgramName) + QStringLiteral(": ") + ScaleString(kindId);
}

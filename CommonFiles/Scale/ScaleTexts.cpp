/*
 * Supplies the wording for labels and messages, asking the program's own texts first and falling
 * back to German ones built in here. ScaleString works by id and ScaleMessage by the German
 * wording itself; ScaleCaption joins two results of ScaleString. Placeholders in the texts are
 * handed out unfilled, so replacing them is left to the code that shows the message.
 */
#include "ScaleTexts.h"

#include "ProgramEnvironment.h"
#include "WinAppEx.h"

namespace
{
// Each id of ScaleTextId has its case here; a new id without one would show as "?" whenever the
// program's table lacks it.
QString GermanText(int id)
{
    switch (id)
    {
    case kTextAlignBottom:
        return QStringLiteral("unten");
    case kTextAlignCenter:
        return QStringLiteral("zentriert");
    case kTextAlignLeft:
        // QStringLiteral builds the UTF-16 text at compile time, so the compiler must read this
        // file in its actual encoding for the umlauts to come out right.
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
        // The %d stands for the value's number; the dot after it is the German ordinal mark and
        // belongs to the text.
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
        // LAYER_NAME is a placeholder, whereas LAYER_ID in brackets names the attribute at fault
        // and is meant to be read as it stands.
        return QStringLiteral("Die Skalendefinition ist fehlerhaft.\nDie Skalenebene 'LAYER_NAME' hat keine "
                              "eindeutige ID (LAYER_ID).\n\nBitte korrigieren Sie die Skalendefinition.");
    case kTextFobaNotReady:
        return QStringLiteral("Die Foba-Schnittstelle konnte nicht initialisiert werden.\n"
                              "Ausgabe über Foba ist nicht möglich!");
    case kTextMarkUsFailed:
        return QStringLiteral("Die Ausgabe über die Foba-MarkUs-Schnittstelle ist fehlgeschlagen!\n\nGrund:\nERROR");
    case kTextMarkUsTemplate:
        return QStringLiteral("Die MarkUs-Vorlage 'TEMPLATE' konnte nicht gelesen werden.");
    case kTextMarkUsNotOpen:
        return QStringLiteral("Das MarkUs-System ist nicht initialisiert.");
    case kTextMarkUsNoSavePath:
        return QStringLiteral("Es ist kein Speicherpfad für MarkUs angegeben.");
    case kTextMarkUsFileNotWritten:
        return QStringLiteral("Die MarkUs-Datei 'FILE' konnte nicht geschrieben werden.");
    case kTextMarkUsNoSocket:
        return QStringLiteral("Die MarkUs TCP/IP Kommunikation konnte nicht initialisiert werden.");
    case kTextMarkUsNoConnection:
        return QStringLiteral("Die Verbindung zum MarkUs-Laser an 'ADDRESS:PORT' konnte nicht hergestellt werden.");
    case kTextMarkUsBadReply:
        return QStringLiteral("Es wurde eine ungültige Antwort 'RESPONSE' der Länge LENGTH empfangen.");
    case kTextMarkUsNoDelimiter:
        return QStringLiteral("In der Antwort 'RESPONSE' fehlt das Befehlstrennzeichen 'DELIMITER'.");
    case kTextMarkUsOtherCommand:
        // Both placeholders contain the word COMMAND, so a plain replacement of COMMAND, as the
        // next texts need it, would damage them.
        return QStringLiteral("Die empfangene Antwort 'RESPONSE' ist für den Befehl 'RECEIVED_COMMAND'. Es wurde "
                              "aber eine Antwort für den Befehl 'EXPECTED_COMMAND' erwartet.");
    case kTextMarkUsTooManyParts:
        return QStringLiteral("Die Antwort 'RESPONSE' für Befehl 'COMMAND' enthält zu viele Parameter.");
    case kTextMarkUsCommandFailed:
        return QStringLiteral("Der Befehl 'COMMAND' hat folgenden Fehler verursacht:\nERROR");
    case kTextMarkUsUnknownStatus:
        return QStringLiteral("Der Befehl 'COMMAND' hat einen unbekannten Fehler mit Status 'STATUS' verursacht");
    default:
        return QStringLiteral("?");
    }
}
} // namespace

QString ScaleString(int id)
{
    // An empty text and "?" both count as not found, so the result is never empty.
    const QString text = ProgramText(id);
    return text.isEmpty() || text == QLatin1String("?") ? GermanText(id) : text;
}

QString ScaleMessage(const QString& german)
{
    // The German wording is the key of the lookup, so rewording a message at its caller also
    // changes what is looked up.
    const QString translated = TranslateAppText(german);
    return translated.isEmpty() ? german : translated;
}

QString ScaleCaption(int kindId)
{
    // With the German texts, kTextError gives the program's name followed by ": Fehler".
    return ScaleString(kTextProgramName) + QStringLiteral(": ") + ScaleString(kindId);
}

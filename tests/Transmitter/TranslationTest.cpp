// Every text a transmitter plug-in shows through its translator exists in German and in English:
// a text missing in one language would appear in the other one (the translator falls back to the
// default language), so an English page would show German captions and the reverse.
#include "XmlText.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <tinyxml.h>

#include <gtest/gtest.h>

namespace
{
const char* const kLanguages[] = {"de", "en"};

// The texts of one caption, control or string by language; empty texts count as none.
QHash<QString, QString> Texts(const TiXmlElement* element)
{
    QHash<QString, QString> texts;
    for (const TiXmlElement* language = element->FirstChildElement(); language;
         language = language->NextSiblingElement())
        if (const TiXmlNode* text = language->FirstChild(); text && text->ToText() && *text->Value())
            texts.insert(QString::fromUtf8(language->Value()), QString::fromUtf8(text->Value()));
    return texts;
}

// "<where>: no <language> text" for an entry that has a text in one language but not in another.
void CheckBoth(const TiXmlElement* element, const QString& where, QStringList& missing)
{
    const QHash<QString, QString> texts = Texts(element);
    if (texts.isEmpty())
        return; // no text at all: the dialog has no caption
    for (const char* language : kLanguages)
        if (!texts.contains(QLatin1String(language)))
            missing << QStringLiteral("%1: no %2 text").arg(where, QLatin1String(language));
}

bool ReadDocument(const QString& path, TiXmlDocument& document)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && Platform::ParseXmlText(document, file.readAll());
}

QStringList MissingTexts(const QString& path)
{
    TiXmlDocument document;
    if (!ReadDocument(path, document))
        return {QStringLiteral("not read")};
    const TiXmlElement* root = document.FirstChildElement("translator");
    if (!root)
        return {QStringLiteral("no translator")};
    QStringList missing;
    for (const TiXmlElement* dialog = root->FirstChildElement("dialog"); dialog;
         dialog = dialog->NextSiblingElement("dialog"))
    {
        const QString id = QString::fromUtf8(dialog->Attribute("id"));
        if (const TiXmlElement* caption = dialog->FirstChildElement("caption"))
            CheckBoth(caption, QStringLiteral("dialog %1 caption").arg(id), missing);
        for (const TiXmlElement* control = dialog->FirstChildElement("control"); control;
             control = control->NextSiblingElement("control"))
            CheckBoth(control, QStringLiteral("dialog %1 control %2").arg(id, QString::fromUtf8(control->Attribute("id"))),
                      missing);
    }
    if (const TiXmlElement* table = root->FirstChildElement("stringtable"))
        for (const TiXmlElement* string = table->FirstChildElement("string"); string;
             string = string->NextSiblingElement("string"))
            CheckBoth(string, QStringLiteral("string %1").arg(QString::fromUtf8(string->Attribute("id"))), missing);
    return missing;
}
// The German and English text of a control of a dialog in a plug-in's translations ("de", "en");
// empty when the plug-in has none.
QHash<QString, QString> ControlTexts(const QString& plugin, const QString& dialogId, const QString& controlId)
{
    const QDir resources(QStringLiteral(MIRENTOL_SOURCE_DIR "/Transmitter/") + plugin + QStringLiteral("/resources"));
    for (const QString& name : resources.entryList({QStringLiteral("Translation*.xml")}, QDir::Files))
    {
        TiXmlDocument document;
        if (!ReadDocument(resources.filePath(name), document))
            continue;
        const TiXmlElement* root = document.FirstChildElement("translator");
        for (const TiXmlElement* dialog = root ? root->FirstChildElement("dialog") : nullptr; dialog;
             dialog = dialog->NextSiblingElement("dialog"))
        {
            if (QString::fromUtf8(dialog->Attribute("id")) != dialogId)
                continue;
            for (const TiXmlElement* control = dialog->FirstChildElement("control"); control;
                 control = control->NextSiblingElement("control"))
                if (QString::fromUtf8(control->Attribute("id")) == controlId)
                    return Texts(control);
        }
    }
    return {};
}
} // namespace

TEST(PluginTranslations, EveryDialogTextAndStringHasAGermanAndAnEnglishText)
{
    const QDir plugins(QStringLiteral(MIRENTOL_SOURCE_DIR "/Transmitter"));
    int files = 0;
    for (const QString& plugin : {QStringLiteral("TavorDX"), QStringLiteral("TavorD"), QStringLiteral("TavorBX"),
                                  QStringLiteral("TavorB"), QStringLiteral("Lumo")})
    {
        const QDir resources(plugins.filePath(plugin + QStringLiteral("/resources")));
        for (const QString& name : resources.entryList({QStringLiteral("Translation*.xml")}, QDir::Files))
        {
            ++files;
            const QStringList missing = MissingTexts(resources.filePath(name));
            EXPECT_TRUE(missing.isEmpty()) << plugin.toStdString() << "/" << name.toStdString() << ":\n"
                                           << missing.join(QLatin1Char('\n')).toStdString();
        }
    }
    EXPECT_EQ(files, 5);
}

// Captions whose words the operators and the service know from the transmitters' documentation:
// the pages show those words, not paraphrases of them. An empty English text: the documentation
// has none, any English will do.
TEST(PluginTranslations, CaptionsUseTheDocumentedWords)
{
    const struct
    {
        const char *plugin, *dialog, *control, *de, *en;
    } cases[] = {
        // Process conditions
        {"TavorD", "2006", "1203", "Identifikation Betriebsmittel", "Identification TAG"},
        {"TavorD", "2006", "1204", "Prozess Parameter", "Process parameter"},
        {"TavorD", "2006", "1189", "Durchflussart", "Flow reference"},
        {"TavorD", "2006", "1526", "Volumen Durchfluss Einheit", "Volume flow unit"},
        {"TavorD", "2006", "1527", "Masse Durchfluss Einheit", "Mass flow unit"},
        {"TavorDX", "2006", "1526", "Volumen Durchfluss Einheit", "Volume flow unit"},
        {"TavorB", "3005", "1203", "Identifikation Betriebsmittel", "Identification TAG"},
        {"TavorB", "3005", "1204", "Prozess Parameter", "Process parameter"},
        {"TavorB", "3005", "1189", "Durchflussart", "Flow reference"},
        // Linearisation
        {"Lumo", "2002", "1189", "Durchflussart", "Flow reference"},
        // Output limits
        {"TavorD", "2004", "1470", "", "Limit value B1"},
        {"TavorD", "2004", "1471", "", "Limit value B2"},
        // Factory
        {"TavorDX", "2001", "1609", "SIL Mode", "SIL Mode"},
        {"TavorD", "2001", "1609", "SIL Mode", "SIL Mode"},
        {"TavorBX", "2001", "1609", "Magnetfeld", "Magnetic field"},
        {"Lumo", "2001", "1609", "Magnetfeld", "Magnetic field"},
    };
    // The factory page's group titles and labels, alike in the four plug-ins that show them.
    const struct
    {
        const char *control, *de, *en;
    } factory[] = {
        {"1203", "Eindeutige Hersteller Identifikation (Geräteadresse)", "Unique manufacturer ID (deviceaddress)"},
        {"1206", "HART® Statistik", "HART® statistic"},
        {"1606", "Bezugstemperatur", "Reference temperature"},
        {"1607", "TK-Offset Sensor A", "TK-offset sensor A"},
        {"1608", "TK-Offset Sensor B", "TK-offset sensor B"},
        {"1611", "empfangene Frames", "Received frames"},
        {"1612", "Frames anderer Geräte", "Foreign frames"},
        {"1613", "Framing Error", "Framing error"},
        {"1614", "Overrun Error", "Overrun error"},
        {"1615", "Parity Error", ""},
        {"1616", "Checksum Error", ""},
        {"1617", "ungültige Frames", "Faulty frames"},
        {"1618", "Laufzeit seit Restart (min)", "Time since restart (min)"},
        {"1621", "Gesamtlaufzeit (min)", ""},
        {"1622", "Warmstarts", ""},
        {"1623", "Kaltstarts", ""},
        {"1624", "User Restarts", ""},
        {"1625", "Einsatz Temp. (min)", ""},
        {"1626", "Einsatz Temp. (max)", ""},
        {"1627", "Einsatz Temp. (mittel)", ""},
        {"1628", "akt. Temp", ""},
    };
    auto check = [](const char* plugin, const char* dialog, const char* control, const char* de, const char* en) {
        SCOPED_TRACE(QStringLiteral("%1 dialog %2 control %3").arg(QLatin1String(plugin), QLatin1String(dialog),
                                                                   QLatin1String(control))
                         .toStdString());
        const QHash<QString, QString> texts =
            ControlTexts(QLatin1String(plugin), QLatin1String(dialog), QLatin1String(control));
        if (*de)
        {
            EXPECT_EQ(texts.value(QStringLiteral("de")).toStdString(), de);
        }
        if (*en)
        {
            EXPECT_EQ(texts.value(QStringLiteral("en")).toStdString(), en);
        }
    };
    for (const auto& c : cases)
        check(c.plugin, c.dialog, c.control, c.de, c.en);
    for (const char* plugin : {"TavorDX", "TavorD", "TavorBX", "Lumo"})
        for (const auto& c : factory)
            check(plugin, "2001", c.control, c.de, c.en);
}

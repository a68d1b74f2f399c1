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

QStringList MissingTexts(const QString& path)
{
    QFile file(path);
    TiXmlDocument document;
    if (!file.open(QIODevice::ReadOnly) || !Platform::ParseXmlText(document, file.readAll()))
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

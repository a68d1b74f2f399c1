// The calibration program's string tables keep their texts exactly as written: blanks inside a
// text, at its start and at its end belong to it (texts are joined with others or filled in).
#include "ModuleResources.h"
#include "ShellFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(StringTable, TextsKeepTheirBlanks)
{
    Platform::CModuleResources german(QStringLiteral("Mirentol"));
    Platform::CModuleResources english(QStringLiteral("Mirentol"));
    ASSERT_TRUE(english.LoadLanguageLibrary(ShellTest::BinFolder() + QStringLiteral("Mirentol_en.rcc")));
    const struct
    {
        int id;
        const char* german;
        const char* english;
    } table[] = {
        {127, "Der Druck ist ausserhalb des gültigen Bereiches.\nMin. %0.02f bar abs. bis Max. %0.02f bar abs.  (akt. %0.02f bar abs.)",
         "The pressure is outside the valid range.\nMin. %0.02f bar abs. to max. %0.02f bar abs.  (current %0.02f bar abs.)"},
        {140, "Wert=%s  Strom=%s mA", "Value=%s  Current=%s mA"},
        {161, "Falscher HART®-Treiber ", "Wrong HART® driver "},
        {237, "Bitte geben Sie einen Wert in folgendem Feld ein: ", "Please enter a value in the following field: "},
        {365, "Messbereiche für ", "Flow ranges for "},
    };
    for (const auto& row : table)
    {
        QString text;
        ASSERT_TRUE(german.LoadString(row.id, text)) << row.id;
        EXPECT_EQ(text, QString::fromUtf8(row.german)) << row.id;
        ASSERT_TRUE(english.LoadString(row.id, text)) << row.id;
        EXPECT_EQ(text, QString::fromUtf8(row.english)) << row.id;
    }
}

// ---- Every text the code asks for --------------------------------------------------------------------

namespace
{
// A string table as its XML file holds it: the ids of one language.
QSet<int> TableIds(const QString& path, const QString& language = QString())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QSet<int> ids;
    if (language.isEmpty())
    {
        static const QRegularExpression entry(QStringLiteral("<string id=\"(\\d+)\""));
        for (const QRegularExpressionMatch& m : entry.globalMatch(text))
            ids.insert(m.captured(1).toInt());
        return ids;
    }
    // A translation's string table: an entry counts for the language it carries.
    static const QRegularExpression entry(QStringLiteral("<string id=\"(\\d+)\"[^>]*>(.*?)</string>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QString marker = QLatin1Char('<') + language + QLatin1Char('>');
    for (const QRegularExpressionMatch& m : entry.globalMatch(text.mid(text.indexOf(QLatin1String("<stringtable")))))
        if (m.captured(2).contains(marker))
            ids.insert(m.captured(1).toInt());
    return ids;
}

QStringList SourceFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(QStringLiteral(MIRENTOL_SOURCE_DIR "/") + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString ReadSource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One id the code asks for: where, under which name, which number.
struct UsedId
{
    QString where;
    QString name;
    int id;
};

// The string ids a source names: its IDS_ constants (a range's _BASE is no text of its own), the
// members of an enumeration of text ids, and numbers handed to the program's text lookup.
QList<UsedId> NamedIds(const QString& path)
{
    const QString text = ReadSource(path);
    const QString where = QFileInfo(path).fileName();
    QList<UsedId> used;
    static const QRegularExpression constant(QStringLiteral("\\b(IDS_\\w+)\\s*=\\s*(\\d+)\\b"));
    for (const QRegularExpressionMatch& m : constant.globalMatch(text))
        if (!m.captured(1).endsWith(QLatin1String("_BASE")))
            used.append({where, m.captured(1), m.captured(2).toInt()});
    static const QRegularExpression textEnum(QStringLiteral("enum\\s+\\w*TextId\\b[^{]*\\{([^}]*)\\}"));
    static const QRegularExpression member(QStringLiteral("\\b(\\w+)\\s*=\\s*(\\d+)"));
    for (const QRegularExpressionMatch& block : textEnum.globalMatch(text))
        for (const QRegularExpressionMatch& m : member.globalMatch(block.captured(1)))
            used.append({where, m.captured(1), m.captured(2).toInt()});
    static const QRegularExpression lookup(QStringLiteral("\\b(ProgramText|ScaleString|ScaleCaption)\\((\\d+)\\)"));
    for (const QRegularExpressionMatch& m : lookup.globalMatch(text))
        used.append({where, m.captured(1), m.captured(2).toInt()});
    return used;
}

// The ids a plug-in asks for: the framework's text ids (defaults of its id tables that the
// framework's code or the plug-in's own code uses, as the plug-in sets them; 0 is none) and the
// text constants and page titles of the plug-in's own sources.
QList<UsedId> PluginIds(const QString& plugin)
{
    const QString framework = QStringLiteral("CommonFiles/Extension/Framework");
    QString frameworkCode;
    for (const QString& file : SourceFiles(framework))
        if (file.endsWith(QLatin1String(".cpp")))
            frameworkCode += ReadSource(file);
    QString pluginCode;
    for (const QString& file : SourceFiles(QStringLiteral("Transmitter/") + plugin))
        pluginCode += ReadSource(file);

    // Field name to ids, from the id tables' defaults, then the plug-in's settings.
    QMap<QString, QList<int>> fields;
    static const QRegularExpression field(QStringLiteral("\\bint (\\w+)(?:\\[\\d+\\])? = \\{?([\\d, ]+)\\}?;"));
    for (const char* table : {"HartTextIds.h", "PageLinearization.h"})
    {
        const QString header = ReadSource(QStringLiteral(MIRENTOL_SOURCE_DIR "/") + framework + QLatin1Char('/') +
                                          QLatin1String(table));
        static const QRegularExpression body(QStringLiteral("struct \\w*TextIds\\s*\\{(.*?)\\};"),
                                             QRegularExpression::DotMatchesEverythingOption);
        for (const QRegularExpressionMatch& b : body.globalMatch(header))
            for (const QRegularExpressionMatch& m : field.globalMatch(b.captured(1)))
            {
                QList<int> ids;
                for (const QString& n : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    ids << n.trimmed().toInt();
                fields[m.captured(1)] = ids;
            }
    }
    static const QRegularExpression setting(QStringLiteral("\\b(?:ids|texts)\\.(\\w+)\\s*=\\s*(\\d+)"));
    for (const QRegularExpressionMatch& m : setting.globalMatch(pluginCode))
        fields[m.captured(1)] = {m.captured(2).toInt()};

    QList<UsedId> used;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
    {
        const QRegularExpression use(QStringLiteral("\\.%1\\b").arg(it.key()));
        if (!use.match(frameworkCode).hasMatch() && !use.match(pluginCode).hasMatch())
            continue;
        for (int id : it.value())
            if (id > 0)
                used.append({plugin, it.key(), id});
    }
    static const QRegularExpression own(QStringLiteral("\\b(IDS_\\w+|\\w*Text\\w*|titleId)\\s*=\\s*(\\d+)\\b"));
    for (const QRegularExpressionMatch& m : own.globalMatch(pluginCode))
        used.append({plugin, m.captured(1), m.captured(2).toInt()});
    return used;
}

QStringList Missing(const QList<UsedId>& used, const QSet<int>& german, const QSet<int>& english)
{
    QStringList missing;
    for (const UsedId& u : used)
        if (!german.contains(u.id) || !english.contains(u.id))
            missing << QStringLiteral("%1: %2 = %3 (%4)")
                           .arg(u.where, u.name)
                           .arg(u.id)
                           .arg(!german.contains(u.id) && !english.contains(u.id) ? QStringLiteral("neither table")
                                : german.contains(u.id)                          ? QStringLiteral("no English")
                                                                                 : QStringLiteral("no German"));
    missing.removeDuplicates();
    return missing;
}
} // namespace

// Every string id that the code of a program or a plug-in looks up stands in both tables of the
// module that looks it up, so that no question comes up as a bare "?".
TEST(StringTable, EveryIdTheCodeAsksForIsInBothLanguages)
{
    const QString root = QStringLiteral(MIRENTOL_SOURCE_DIR "/");
    const struct
    {
        const char* module;
        QStringList folders;
        const char* german;
        const char* english;
    } programs[] = {
        {"Mirentol",
         {QStringLiteral("Mirentol32"), QStringLiteral("CommonFiles"), QStringLiteral("Libraries")},
         "Mirentol32/App/resources/strings.xml",
         "Mirentol32/App/resources/strings_en.xml"},
        {"Dastrope", {QStringLiteral("Dastrope")}, "Dastrope/App/resources/strings.xml",
         "Dastrope/App/resources/strings_en.xml"},
    };
    for (const auto& program : programs)
    {
        const QSet<int> german = TableIds(root + QLatin1String(program.german));
        const QSet<int> english = TableIds(root + QLatin1String(program.english));
        ASSERT_FALSE(german.isEmpty() || english.isEmpty()) << program.module;
        QList<UsedId> used;
        for (const QString& folder : program.folders)
            for (const QString& file : SourceFiles(folder))
                if (!file.contains(QLatin1String("/Extension/Framework/")))
                    used += NamedIds(file);
        EXPECT_GT(used.size(), 50) << program.module;
        const QStringList missing = Missing(used, german, english);
        EXPECT_TRUE(missing.isEmpty()) << program.module << ":\n" << missing.join(QLatin1Char('\n')).toStdString();
    }
    for (const char* plugin : {"TavorDX", "TavorD", "TavorBX", "TavorB", "Lumo"})
    {
        const QString resources = root + QStringLiteral("Transmitter/%1/resources/").arg(QLatin1String(plugin));
        const QStringList translations = QDir(resources).entryList({QStringLiteral("Translation*.xml")});
        ASSERT_EQ(translations.size(), 1) << plugin;
        const QSet<int> german = TableIds(resources + QStringLiteral("strings.xml"));
        const QSet<int> english = TableIds(resources + translations.first(), QStringLiteral("en"));
        const QList<UsedId> used = PluginIds(QLatin1String(plugin));
        EXPECT_GT(used.size(), 20) << plugin;
        const QStringList missing = Missing(used, german, english);
        EXPECT_TRUE(missing.isEmpty()) << plugin << ":\n" << missing.join(QLatin1Char('\n')).toStdString();
    }
}

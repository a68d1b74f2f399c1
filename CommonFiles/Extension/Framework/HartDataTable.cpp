/*
 * Fills a list of code, text and extra data from XML or SQL and answers lookups on it. The
 * resource and file loaders fetch bytes for LoadFromText, which parses them and leaves the entries
 * to ParseEntries; the two database loaders build a statement and share RunQuery. Without append
 * the table is emptied before anything can fail, so a failed load leaves it empty. Entries keep
 * their load order, which matters because lookups by code or extra data stop at the first match.
 */
#include "HartDataTable.h"

#include "CodePage.h"
#include "DynamicRecordSetOleDb.h"
#include "FormatText.h"
#include "HartComboBox.h"
#include "ModuleResources.h"
#include "RegularFile.h"
#include "SubstanceDb.h"
#include "TraceLog.h"
#include "XmlText.h"

#include <QFile>
#include <QRegularExpression>

#include <tinyxml.h>

namespace
{
CTraceLogger HartDataTableLogger() { return CTraceLog::GetInstance()->GetLogger("CHartDataTable", LOG_PARENT); }

// Names the code puts into brackets: letters, digits, blanks and underscores only.
bool IsPlainTableName(const QString& name)
{
    // The + refuses an empty name as well; a closing bracket, which would end the quoting in the
    // statement, is not in the set.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_ ]+$"));
    return pattern.match(name).hasMatch();
}

// Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535, so a database row cannot yield the
// -1 that stands for "none" elsewhere.
int HartTableIndex16(int value) { return value & 0xFFFF; }
} // namespace

CHartDataTable::CHartDataTable() = default;

CHartDataTable::~CHartDataTable() = default;

void CHartDataTable::Clear() { m_entries.clear(); }

BOOL CHartDataTable::LoadFromResource(const Platform::CModuleResources& module, int resourceId,
                                      const QString& language, BOOL append)
{
    if (!append)
        Clear();
    if (!module.HasData(resourceId))
    {
        HartDataTableLogger().Error("no harttable resource #%d in module %s", resourceId,
                                    qPrintable(module.ModuleName()));
        return FALSE;
    }
    return LoadFromText(module.LoadData(resourceId), language, append);
}

BOOL CHartDataTable::LoadFromFile(const QString& path, const QString& language, BOOL append)
{
    if (!append)
        Clear();
    QByteArray text;
    QString why;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, text, &why))
    {
        HartDataTableLogger().Error("harttable '%s' %s: not read", qUtf8Printable(path), qUtf8Printable(why));
        return FALSE;
    }
    return LoadFromText(text, language, append);
}

BOOL CHartDataTable::LoadFromText(const QByteArray& xml, const QString& language, BOOL append)
{
    if (!append)
        Clear();
    // Tables written by hand may come in the Western code page without an encoding declaration.
    TiXmlDocument document("InternalResource.xml");
    QString why;
    // Nothing is added to the table until the whole document has parsed, which is why a parse
    // error with append leaves the earlier entries alone.
    if (!Platform::ParseXmlText(document, Platform::LegacyTextToUtf8(xml), &why))
    {
        HartDataTableLogger().Error("harttable does not parse: %s", qUtf8Printable(why));
        return FALSE;
    }
    return ParseEntries(document.FirstChildElement("harttable"), language, append);
}

BOOL CHartDataTable::ParseEntries(const TiXmlElement* root, const QString& language, BOOL append)
{
    if (!append)
        Clear();
    if (!root)
        return FALSE;
    // XML attribute names are case-sensitive, so " DE " has to become "de" to find the text. An
    // empty language looks up no attribute and leaves the texts empty.
    const QByteArray attribute = language.trimmed().toLower().toUtf8();
    for (const TiXmlElement* e = root->FirstChildElement("entry"); e; e = e->NextSiblingElement("entry"))
    {
        HartDataEntry entry;
        const char* idx = e->Attribute("idx");
        entry.idx = idx ? TextToInt(Platform::DecodeUtf8(idx)) : 0;
        if (const char* text = attribute.isEmpty() ? nullptr : e->Attribute(attribute.constData()))
            entry.text = Platform::DecodeUtf8(text);
        if (const char* extra = e->Attribute("extradata"))
            entry.extradata = Platform::DecodeUtf8(extra);
        // An entry without a text in this language is still added, with an empty text, so its code
        // and extra data can be found.
        m_entries.push_back(entry);
    }
    return TRUE;
}

// The column order depends on codeFirst: code and text, or catalogue id, code and text. With
// unitTexts the caller must pass a substanceDb, as it is used without a check.
BOOL CHartDataTable::RunQuery(CSession* session, const QString& sql, const QVariantList& params,
                              CSubstanceDb* substanceDb, bool unitTexts, bool codeFirst, BOOL append)
{
    CDynamicRecordSetOleDb rows;
    if (!rows.Open(*session, sql, params))
        return FALSE;
    std::vector<HartDataEntry> loaded;
    while (rows.MoveNext())
    {
        HartDataEntry entry;
        if (codeFirst)
        {
            entry.idx = HartTableIndex16(rows.GetLong(1));
            entry.text = rows.GetString(2);
            // One number serves as both code and catalogue id: the row (3, "Water") gives idx 3
            // and "TQSID=3".
            entry.extradata = QStringLiteral("TQSID=%1").arg(entry.idx);
        }
        else
        {
            // Here the two differ: the row (12, 5, "kg/h") gives idx 5 and "TQSID=12".
            entry.extradata = QStringLiteral("TQSID=%1").arg(HartTableIndex16(rows.GetLong(1)));
            entry.idx = HartTableIndex16(rows.GetLong(2));
            entry.text = rows.GetString(3);
            if (unitTexts)
                entry.text = substanceDb->FormatUnitText(entry.text);
        }
        loaded.push_back(entry);
    }
    rows.Close();
    if (!append)
        m_entries.clear();
    m_entries.insert(m_entries.end(), loaded.begin(), loaded.end());
    return TRUE;
}

BOOL CHartDataTable::LoadFromDatabase(CSession* session, CSubstanceDb* substanceDb, const QString& table,
                                      const QString& idColumn, const QString& idxColumn, const QString& textColumn,
                                      const QString& condition, BOOL append)
{
    if (!append)
        Clear();
    if (!session || !session->IsOpen())
        return FALSE;
    // Identifiers cannot be bound as parameters and go into the statement as text, so all four are
    // checked first.
    for (const QString& name : {table, idColumn, idxColumn, textColumn})
        if (!IsPlainTableName(name))
        {
            HartDataTableLogger().Error("refused table or column name '%s'", qPrintable(name));
            return FALSE;
        }
    QString sql = QStringLiteral("SELECT [$TABLE].[$TQSID_FIELD], [$TABLE].[$IDX_FIELD], [$TABLE].[$TXT_FIELD] "
                                 "FROM [$TABLE]");
    // Joined before the placeholders are replaced, so "$TABLE" and the column placeholders work
    // inside the condition too.
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    sql.replace(QLatin1String("$TABLE"), table)
        .replace(QLatin1String("$TQSID_FIELD"), idColumn)
        .replace(QLatin1String("$IDX_FIELD"), idxColumn)
        .replace(QLatin1String("$TXT_FIELD"), textColumn);
    const bool unitTexts = substanceDb && textColumn.compare(QLatin1String("dimension"), Qt::CaseInsensitive) == 0;
    return RunQuery(session, sql, {}, substanceDb, unitTexts, false, append);
}

BOOL CHartDataTable::Load(CSession* session, const QString& queryTemplate, const QString& deviceType,
                          const QString& language, BOOL append)
{
    if (!append)
        Clear();
    if (!session || !session->IsOpen())
        return FALSE;
    // Checked only when the template uses the placeholder; other templates may come with an empty
    // device type.
    if (queryTemplate.contains(QLatin1String("$DEVICE_TYPE")) && !IsPlainTableName(deviceType))
    {
        HartDataTableLogger().Error("refused device type column '%s'", qPrintable(deviceType));
        return FALSE;
    }
    QString sql = queryTemplate;
    sql.replace(QLatin1String("$DEVICE_TYPE"), deviceType);
    // The language is a value: every "$LANGUAGE", quoted or not, becomes a bound parameter.
    static const QRegularExpression languagePattern(QStringLiteral("\"\\$LANGUAGE\"|'\\$LANGUAGE'|\\$LANGUAGE"));
    QVariantList params;
    const QString code = language.trimmed().toUpper();
    // One parameter per occurrence, counted before the replacement removes them: "A = '$LANGUAGE'
    // OR B = $LANGUAGE" becomes "A = ? OR B = ?" with the code bound twice. The pattern takes the
    // quotes along, since a quoted "?" would be a literal.
    for (auto it = languagePattern.globalMatch(sql); it.hasNext(); it.next())
        params << code;
    sql.replace(languagePattern, QStringLiteral("?"));
    return RunQuery(session, sql, params, nullptr, false, true, append);
}

void CHartDataTable::FillComboBox(CHartComboBox* comboBox) const
{
    if (!comboBox)
        return;
    // Must be read before ResetContent drops the items. -1 stands for no selection, so a selected
    // item whose code is -1 is not selected again.
    const int selected = comboBox->currentIndex() >= 0 ? comboBox->itemData(comboBox->currentIndex()).toInt() : -1;
    comboBox->ResetContent();
    // Duplicate codes become duplicate items; the item map keeps the last catalogue id of a code.
    for (const HartDataEntry& entry : m_entries)
    {
        comboBox->AppendItem(entry.text, entry.idx);
        // The item just appended is the last one. If several entries have the selected code, the
        // last of them ends up selected; if none has it, nothing is selected here.
        if (selected != -1 && selected == entry.idx)
            comboBox->SetCurSel(comboBox->count() - 1);
        comboBox->SetItemTqsId(entry.idx, TextToInt(GetExtraData(entry.idx, QStringLiteral("TQSID"))));
    }
}

void CHartDataTable::RemoveDuplicates()
{
    if (m_entries.size() < 2)
        return;
    for (size_t i = 0; i + 1 < m_entries.size(); ++i)
    {
        // The reference stays valid through the erase, because only elements behind position i are
        // moved or removed. Extra data is not compared: of (1, "a", "TQSID=5") and (1, "a",
        // "TQSID=6") the first stays.
        const HartDataEntry& first = m_entries[i];
        auto end = std::remove_if(m_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, m_entries.end(),
                                  [&first](const HartDataEntry& e) { return e.idx == first.idx && e.text == first.text; });
        m_entries.erase(end, m_entries.end());
    }
}

QString CHartDataTable::GetExtraData(int code, const QString& key) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [code](const HartDataEntry& e) { return e.idx == code; });
    // Only the first entry with the code is searched; a later one with the same code is not tried
    // when the key is absent.
    if (it == m_entries.end())
        return QString();
    if (key.isEmpty())
        return it->extradata;
    // A plain substring search, as the tables have always been read: "TQSID" also finds "XTQSID=".
    const int at = static_cast<int>(it->extradata.indexOf(key));
    if (at < 0)
        return QString();
    // The + 1 skips the "=". In "TQSID=7|UNIT=3" the key "UNIT" stands at 8, so the value starts
    // at 13 and is "3"; for "TQSID" the rest "7|UNIT=3" is cut at the bar to "7".
    QString rest = it->extradata.mid(at + key.size() + 1);
    const int bar = static_cast<int>(rest.indexOf(QLatin1Char('|')));
    if (bar > 0)
        rest.truncate(bar);
    return rest;
}

int CHartDataTable::FindIdxByExtraData(const QString& key, const QString& value) const
{
    // Extra data of a single pair must equal this text in full, so "TQSID=1" does not find
    // "TQSID=12".
    const QString pair = key + QLatin1Char('=') + value;
    for (const HartDataEntry& e : m_entries)
        if (e.extradata == pair || e.extradata.contains(pair + QLatin1Char('|')) ||
            e.extradata.contains(QLatin1Char('|') + pair))
            return e.idx;
    return -1;
}

int CHartDataTable::FindIdxByExtraData(const QString& key, int value) const
{
    // The number is searched in plain decimal form: 7 finds "TQSID=7" but not "TQSID=07".
    return FindIdxByExtraData(key, QString::number(value));
}

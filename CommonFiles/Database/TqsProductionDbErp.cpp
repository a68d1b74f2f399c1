// Lookups in the factory order system's tables and the navigation between order revisions.
#include "DoubleFormat.h"
#include "TqsProductionDb.h"

#include <QLocale>

#include <cstdlib>

namespace
{
// Two language versions of an order-system text are separated by three blanks.
const QString LanguageSeparator = QStringLiteral("   ");

// Condition of the order-position tables: by BARC, or by KOMN and POSI when BARC is empty.
SqlPiece ErpCondition(const TqsOrderKey& key, const QString& table)
{
    // The values in the list must stand in the order of the question marks, KOMN before POSI. The
    // outer brackets let a caller append further AND conditions without changing the meaning.
    if (key.BARC.isEmpty())
        return {QStringLiteral("(%1.KOMN=? AND %1.POSI=?)").arg(table), {CTqsProductionDb::BindText(key.KOMN), static_cast<int>(key.POSI)}};
    return {QStringLiteral("(%1.BARC=?)").arg(table), {CTqsProductionDb::BindText(key.BARC)}};
}

// Only the condition's text goes into the statement. Its question marks stay open, so the caller
// has to pass condition.params along when it runs the query.
QString TableQuery(const QString& table, const SqlPiece& condition)
{
    return QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, condition.sql);
}
} // namespace

// Returns the first column of the first row. A failed read and a missing row both give a null
// string; only the failed read is noted in m_Failure.
QString CTqsProductionDb::ReadErpText(const QString& sql, const QVariantList& params)
{
    // Cleared first, so that a failure left by an earlier read is not taken for one of this read.
    m_Failure.Clear();
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_Session, sql, params))
    {
        // No text either way; why stays for a caller that tells a lost server from a missing table.
        NoteFailure(rs);
        return QString();
    }
    if (!rs.MoveNext())
        return QString();
    return rs.GetString(1);
}

// Returns 1 only when both the customer row and the general order row were read. On a 0 from the
// later query, info already holds the device count and the tags, so callers must go by the return
// value.
int CTqsProductionDb::ReadErpOrder(const TqsOrderKey& key, ErpOrderInfo* info)
{
    if (!info)
        return 0;
    info->Clear();
    CDynamicRecordSetOleDb rs;
    const QString customers = QStringLiteral("Kunden_daten");
    const SqlPiece customerCondition = ErpCondition(key, customers);
    const QString customerSql = TableQuery(customers, customerCondition);
    if (!QueryRow(__LINE__, rs, customerSql, customerCondition.params))
        return 0;
    info->DeviceCount = rs.GetLongByName(QStringLiteral("STCK"));
    rs.Close();
    if (info->DeviceCount < 1)
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Error("No Devices \n%s", qUtf8Printable(customerSql));
        return 0;
    }

    const QString tags = QStringLiteral("TagNummern");
    const SqlPiece tagCondition = ErpCondition(key, tags);
    // The device number is appended last, so its value must also come last in the parameter list.
    const QString tagSql = TableQuery(tags, tagCondition) + QStringLiteral(" AND (TagNummern.NUMM=?)");
    // NUMM counts from 1 while the list counts from 0: the tag of NUMM 3 ends up at TagNumbers
    // index 2.
    for (int i = 1; i <= info->DeviceCount; ++i)
    {
        QString tag;
        // The parameters are copied for each device, so the number added here does not pile up in
        // tagCondition.params. A failed read or a missing row leaves the tag empty.
        if (rs.Open(m_Session, tagSql, QVariantList(tagCondition.params) << i) && rs.MoveNext())
            tag = rs.GetStringByName(QStringLiteral("TAGN")).trimmed();
        rs.Close();
        // Appended even when empty, which keeps the list at DeviceCount entries and each tag at
        // its device's index.
        info->TagNumbers.append(tag);
    }

    const QString general = QStringLiteral("allgemeineauftragsdaten");
    const SqlPiece generalCondition = ErpCondition(key, general);
    if (!QueryRow(__LINE__, rs, TableQuery(general, generalCondition), generalCondition.params))
        return 0;
    // Both helpers read from the current row of rs, so they are usable only while the record set
    // stays open on that row.
    const auto text = [&](const char* column) { return rs.GetStringByName(QLatin1String(column)).trimmed(); };
    const auto number = [&](const char* column) { return rs.GetDoubleByName(QLatin1String(column)); };
    info->Medium = text("MEDI");
    info->Temperature = number("TEMP");
    info->TemperatureUnit = text("EHTE");
    info->Pressure = number("DRUC");
    info->PressureUnit = text("EHDR");
    info->Density = number("DICH");
    info->DensityUnit = text("EHBD");
    info->Viscosity = number("VISK");
    info->ViscosityUnit = text("EHBV");
    info->MaxFlow = number("MMAX");
    info->MaxFlowUnit = text("EHMB");
    return 1;
}

// Keeps the tags of a single device; each call replaces the set before. The three tag getters
// answer from it when key and index both match, without a query.
void CTqsProductionDb::KeepDeviceTags(const TqsOrderKey& key, int deviceIndex, const QString& tagNumber,
                                      const QString& pdTag, const QString& longTag)
{
    m_KeptTags = KeptDeviceTags{key, deviceIndex, tagNumber, pdTag, longTag};
}

QString CTqsProductionDb::GetTagNumber(const TqsOrderKey& key, int deviceIndex)
{
    // A kept tag is returned even if it is empty, and m_Failure is left as it was on this path.
    if (m_KeptTags && m_KeptTags->key == key && m_KeptTags->deviceIndex == deviceIndex)
        return m_KeptTags->tagNumber;
    if (key.BARC.isEmpty())
        return ReadErpText(QStringLiteral("SELECT TAGN FROM TagNummern WHERE (KOMN=? AND POSI=? AND NUMM=?)"),
                           {BindText(key.KOMN), static_cast<int>(key.POSI), deviceIndex + 1});
    return ReadErpText(QStringLiteral("SELECT TAGN FROM TagNummern WHERE (BARC=? AND NUMM=?)"), {BindText(key.BARC), deviceIndex + 1});
}

QString CTqsProductionDb::GetPdTag(const TqsOrderKey& key, int deviceIndex)
{
    if (m_KeptTags && m_KeptTags->key == key && m_KeptTags->deviceIndex == deviceIndex)
        return m_KeptTags->pdTag;
    const SqlPiece where = BuildKeyWhere(key, 0);
    // deviceIndex counts from 0 and NUMM from 1, so index 0 asks for NUMM 1. The key's values come
    // first, as its condition stands first in the statement.
    return ReadErpText(QStringLiteral("SELECT PDTG FROM pdtag WHERE %1 AND NUMM=?").arg(where.sql), QVariantList(where.params) << deviceIndex + 1);
}

QString CTqsProductionDb::GetLongTag(const TqsOrderKey& key, int deviceIndex)
{
    if (m_KeptTags && m_KeptTags->key == key && m_KeptTags->deviceIndex == deviceIndex)
        return m_KeptTags->longTag;
    const SqlPiece where = BuildKeyWhere(key, 0);
    return ReadErpText(QStringLiteral("SELECT LONGTAG FROM longtag WHERE %1 AND NUMM=?").arg(where.sql),
                       QVariantList(where.params) << deviceIndex + 1);
}

int CTqsProductionDb::GetErpOrderData(const TqsOrderKey& key, int kind, const QString& language, int part, QString& text)
{
    // Indexed by kind. Kinds 1 to 4 read a value and its unit, kinds 0 and 5 a single text column,
    // which is why the two groups are handled separately below.
    static const char* const Columns[] = {"MEDI", "TEMP, EHTE", "DRUC, EHDR", "DICH, EHBD", "VISK, EHBV", "EHMB"};
    m_Failure.Clear();
    // The range check has to come before kind is used as an index into Columns.
    if (kind < 0 || kind > 5 || !HasErpOrderData())
        return 0;
    const SqlPiece where = BuildKeyWhere(key, 0);
    CDynamicRecordSetOleDb rs;
    // A refused read is told apart from an order without a row: it leaves the failure noted.
    if (!Query(__LINE__, rs, QStringLiteral("SELECT %1 FROM allgemeineauftragsdaten WHERE %2").arg(QLatin1String(Columns[kind]), where.sql),
               where.params) ||
        !rs.MoveNext())
        return 0;
    const bool second = part == 2;
    if (kind == 0 || kind == 5)
    {
        const QString s = rs.GetString(1);
        // With "Wasser   Water" p is 6: the left part gives "Wasser", the rest from 6 on is
        // trimmed to "Water". Without a separator the whole text counts as the first language and
        // the second is empty.
        const int p = s.indexOf(LanguageSeparator);
        if (p < 0)
            text = second ? QString() : s;
        else
            text = second ? s.mid(p).trimmed() : s.left(p).trimmed();
        return 1;
    }
    const double value = rs.GetDouble(1);
    QString unit = rs.GetString(2);
    const int p = unit.indexOf(LanguageSeparator);
    if (second)
    {
        // For the second language only the unit is returned, without the value.
        text = p < 0 ? QString() : unit.mid(p).trimmed();
        return 1;
    }
    if (p >= 0)
        unit = unit.left(p).trimmed();
    // The value in the number form of the asked language; the module's own language stays as it was.
    const QLocale locale(language);
    // Formatted with a point first, which the next line swaps for the locale's sign: 12.5 becomes
    // 12,5 in German.
    text = FormatSignificantPoint(value, -1, false);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    text += QLatin1Char(' ') + unit;
    return 1;
}

// Moves key by step places in the order KOMN, POSI, Revision: forward if positive, backward if
// negative. BARC plays no part in the search, so KOMN, POSI and Revision must be filled in. If no
// such row exists, 0 is returned and key stays unchanged.
int CTqsProductionDb::FindAdjacentOrder(TqsOrderKey& key, int step)
{
    if (step == 0)
        return 0;
    const QString direction = step > 0 ? QStringLiteral("ASC") : QStringLiteral("DESC");
    const QString comparison = step > 0 ? QStringLiteral(">") : QStringLiteral("<");
    // The three alternatives together mean "after this key" in sorted order: same position with a
    // later revision, same KOMN with a later position, or a later KOMN. Going backward, comparison
    // and sort direction must both turn round, so that the nearest neighbour comes first.
    QString sql = QStringLiteral("SELECT * FROM tqs_orders WHERE "
                                 "(KOMN=? AND POSI=? AND Revision[COMPARISON]?) OR "
                                 "(KOMN=? AND POSI[COMPARISON]?) OR "
                                 "(KOMN[COMPARISON]?) "
                                 "ORDER BY KOMN [SORT_DIRECTION], POSI [SORT_DIRECTION], Revision [SORT_DIRECTION] LIMIT 1 OFFSET [LIMIT]");
    sql.replace(QStringLiteral("[COMPARISON]"), comparison);
    sql.replace(QStringLiteral("[SORT_DIRECTION]"), direction);
    // A step of 1 or -1 skips no rows, a step of 3 skips two. The widening comes before abs
    // because the smallest int has no positive counterpart in int.
    sql.replace(QStringLiteral("[LIMIT]"), QString::number(std::abs(static_cast<long long>(step)) - 1));
    const QVariant komn = BindText(key.KOMN);
    const int posi = key.POSI;
    CDynamicRecordSetOleDb rs;
    // The six values follow the question marks: three for the first alternative, two for the
    // second, one for the last.
    if (!QueryRow(__LINE__, rs, sql, {komn, posi, key.Revision, komn, posi, komn}))
        return 0;
    key.BARC = rs.GetStringByName(QStringLiteral("BARC"));
    key.KOMN = rs.GetStringByName(QStringLiteral("KOMN"));
    key.POSI = static_cast<uint16_t>(rs.GetLongByName(QStringLiteral("POSI")));
    key.Revision = rs.GetLongByName(QStringLiteral("Revision"));
    return 1;
}

/*
 * Opens the program's database through OLE DB and reads device families, their texts per language
 * and messages from it. Open has to succeed first; on a closed database the readers give an empty
 * or false result. Row values travel as query parameters, while a column name, which cannot be a
 * parameter, must pass a pattern check before it goes into the SQL text. Record sets live only for
 * one call and share a single session, which is closed before the data source it runs on.
 */
#include "DpxDb.h"

#include "DynamicRecordSetOleDb.h"
#include "Registry.h"
#include "TraceLog.h"
#include "WinAppEx.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

CDpxDb* g_dpxDb = nullptr;

const char* const CDpxDb::RegistryKey = "SOFTWARE\\Tervan\\Dastrope";
const char* const CDpxDb::RegistryPasswordValue = "DatabasePassword";
const char* const CDpxDb::DatabaseFileName = "Dastrope.mdb";

namespace
{
const char* const kDpxDefaultPassword = "tern4#garden";
// DpxFamilyFromRow reads these columns by position, so a change of order here needs the same
// change there. Callers append their own WHERE or ORDER BY.
const char* const kDpxFamilySelect = "SELECT [Id], [VNumberMask], [TypeId], [Picture], [EL_output] FROM [DeviceFamilies]";

// A value of an init string in double quotes.
QString DpxInitValue(const QString& value)
{
    // Quoting keeps a semicolon inside the value from ending it, and an inner quote is doubled:
    // a"b becomes "a""b".
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

DeviceFamilyRecord DpxFamilyFromRow(const CDynamicRecordSetOleDb& rs)
{
    DeviceFamilyRecord record;
    // Column numbers start at 1, so 4 is [Picture] in the select above.
    record.Id = rs.GetLong(1);
    record.VNumberMask = rs.GetString(2);
    record.TypeId = rs.GetString(3);
    rs.GetBinary(4, record.Picture);
    record.ElectricOutput = rs.GetBool(5) != 0;
    return record;
}
} // namespace

bool IsPlainColumnName(const QString& name)
{
    // The name ends up between square brackets in the SQL text: "de_name" passes, while "a]b" and
    // "2nd" fail.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

bool IsLanguageColumnCode(const QString& language)
{
    // "de" passes; "DE" and "deu" fail, and the callers then turn to English.
    static const QRegularExpression code(QStringLiteral("^[a-z]{2}$"));
    return code.match(language).hasMatch();
}

CDpxDb::CDpxDb() = default;

CDpxDb::~CDpxDb() { Close(); }

QString CDpxDb::ProgramFolder() const
{
    if (!m_programFolder.isEmpty())
        return m_programFolder.endsWith(QLatin1Char('/')) ? m_programFolder : m_programFolder + QLatin1Char('/');
    const QString folder = GetAppFolder();
    if (!folder.isEmpty())
        return folder;
    QDir dir(QCoreApplication::applicationDirPath());
    // A build folder is left for its parent, so "/work/Release" gives "/work/". It is enough that
    // the name contains the word, as in "x64-Release".
    const QString last = dir.dirName().toLower();
    if (last.contains(QLatin1String("debug")) || last.contains(QLatin1String("release")))
        dir.cdUp();
    return dir.absolutePath() + QLatin1Char('/');
}

QString CDpxDb::GetDatabasePassword()
{
    QString password = QString::fromLatin1(kDpxDefaultPassword);
    Platform::CRegistry::ReadString(Platform::RegHive::LocalMachine, RegistryKey, RegistryPasswordValue, password);
    return password;
}

HRESULT CDpxDb::OpenDirect(const QString& mode)
{
    // One arg call fills all markers in a single pass; with chained calls a "%2" inside the path
    // would be replaced too.
    const QString init = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Mode=%2;Persist Security Info=False;"
                                        "Jet OLEDB:Database Password=%3")
                             .arg(DpxInitValue(ProgramFolder() + QLatin1String(DatabaseFileName)), mode,
                                  DpxInitValue(GetDatabasePassword()));
    const HRESULT hr = m_dataSource.OpenFromInitializationString(init);
    if (FAILED(hr))
        m_error = m_dataSource.GetErrorText();
    return hr;
}

HRESULT CDpxDb::Open(const QString& dataLinkPath)
{
    // An earlier connection is dropped first, so a failed Open does not leave the object on the
    // previous database.
    Close();
    m_error.clear();
    // An empty path counts as a failure, which leads straight to the direct connection; a data
    // link that does not open ends up there as well.
    HRESULT hr = dataLinkPath.isEmpty() ? E_FAIL : m_dataSource.OpenFromFileName(dataLinkPath);
    if (FAILED(hr))
    {
        hr = OpenDirect(QStringLiteral("Read"));
        if (FAILED(hr))
        {
            // The second try denies others reading and writing, after clearing what the first left
            // in the data source.
            m_dataSource.Close();
            hr = OpenDirect(QStringLiteral("Read|Share Deny Read|Share Deny Write"));
            if (FAILED(hr))
                return hr;
        }
    }
    hr = m_session.Open(m_dataSource);
    if (FAILED(hr))
    {
        // The text is built before Close, while the data source's properties are still at hand.
        m_error = QStringLiteral("Cannot open a session on %1").arg(m_dataSource.GetProperties().Describe());
        m_dataSource.Close();
        return hr;
    }
    // The family table must be there: the device page lives on it.
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, QLatin1String(kDpxFamilySelect) + QLatin1String(" ORDER BY [Id]")))
    {
        // The result code is saved and the record set closed before Close ends the session beneath
        // it.
        hr = rs.m_hr;
        m_error = QStringLiteral("The table DeviceFamilies cannot be read from %1").arg(m_dataSource.GetProperties().Describe());
        rs.Close();
        Close();
        return hr;
    }
    return rs.m_hr;
}

void CDpxDb::Close()
{
    m_session.Close();
    m_dataSource.Close();
}

QString CDpxDb::GetDeviceFamilyField(const QString& column, int familyId)
{
    if (!IsOpen() || !IsPlainColumnName(column))
        return QString();
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, QStringLiteral("SELECT [%1] FROM [DeviceFamilies] WHERE [Id]=?").arg(column), {familyId}))
    {
        // The logger is optional; without one a failure shows only as the empty text.
        if (m_logger)
            m_logger->Log(rs.FailureLevel(), "%s[%d] g_dpxDb OpenSql=%s result=0x%08X", TRACE_FILE, __LINE__,
                          qUtf8Printable(rs.m_strSQL), static_cast<unsigned>(rs.m_hr));
        return QString();
    }
    // No row for the id also gives an empty text, but without a log entry.
    return rs.MoveNext() ? rs.GetString(1) : QString();
}

QString CDpxDb::LanguageField(int familyId, const QString& language, const char* suffix)
{
    QString text;
    // For "fr" and "_name" this reads fr_name, then en_name if that is blank. A language without
    // its own column takes the same way, since the failed query yields an empty text.
    if (IsLanguageColumnCode(language))
        text = GetDeviceFamilyField(language + QLatin1String(suffix), familyId);
    if (text.trimmed().isEmpty())
        text = GetDeviceFamilyField(QLatin1String("en") + QLatin1String(suffix), familyId);
    return text;
}

QString CDpxDb::GetFamilyName(int familyId, const QString& language) { return LanguageField(familyId, language, "_name"); }

QString CDpxDb::GetFamilyDescription(int familyId, const QString& language)
{
    return LanguageField(familyId, language, "_desc");
}

QString CDpxDb::GetFamilyTip(int familyId, const QString& language) { return LanguageField(familyId, language, "_tip"); }

QString CDpxDb::GetFamilyResultTip(int familyId, const QString& language)
{
    // English replaces only an unusable code here. Unlike in LanguageField, a blank fr_result_tip
    // stays empty.
    const QString code = IsLanguageColumnCode(language) ? language : QStringLiteral("en");
    return GetDeviceFamilyField(code + QLatin1String("_result_tip"), familyId).trimmed();
}

std::vector<DeviceFamilyRecord> CDpxDb::ReadFamilies()
{
    std::vector<DeviceFamilyRecord> families;
    CDynamicRecordSetOleDb rs;
    // An empty list can thus mean a closed database, a failed query or an empty table.
    if (!IsOpen() || !rs.Open(m_session, QLatin1String(kDpxFamilySelect) + QLatin1String(" ORDER BY [Id]")))
        return families;
    while (rs.MoveNext())
        families.push_back(DpxFamilyFromRow(rs));
    return families;
}

bool CDpxDb::ReadFamily(int familyId, DeviceFamilyRecord* record)
{
    CDynamicRecordSetOleDb rs;
    if (!IsOpen() || !rs.Open(m_session, QLatin1String(kDpxFamilySelect) + QLatin1String(" WHERE [Id]=?"), {familyId}))
        return false;
    if (!rs.MoveNext())
        return false;
    // A caller may pass null to learn only whether the family exists.
    if (record)
        *record = DpxFamilyFromRow(rs);
    return true;
}

// False has two meanings: with failed set the query could not run, with it clear there is no such
// message. The text is written only on success, so a caller's preset survives otherwise. The
// language is matched as given, with no turn to English, and neither pointer may be null.
bool CDpxDb::ReadMessage(const QString& key, const QString& language, QString* text, bool* failed)
{
    *failed = false;
    CDynamicRecordSetOleDb rs;
    if (!IsOpen() ||
        !rs.Open(m_session,
                 QStringLiteral("SELECT [Messages].[Message] FROM [Messages] WHERE (([Messages].[Key]=?) AND "
                                "([Messages].[Language]=?))"),
                 {key, language}))
    {
        *failed = true;
        if (m_logger)
            m_logger->Log(rs.FailureLevel(), "%s[%d] g_dpxDb OpenSql=%s result=0x%08X", TRACE_FILE, __LINE__,
                          qUtf8Printable(rs.m_strSQL), static_cast<unsigned>(rs.m_hr));
        return false;
    }
    if (!rs.MoveNext())
    {
        if (m_logger)
            m_logger->Error("%s[%d] g_dpxDb query is empty %s", TRACE_FILE, __LINE__, qUtf8Printable(rs.m_strSQL));
        return false;
    }
    *text = rs.GetString(1);
    return true;
}

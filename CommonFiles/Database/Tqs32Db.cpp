/*
 * Finds, opens and checks the program's catalogue database and answers a few lookups on it. Open
 * tries the data link first, then the database file beside the program, and starts the session
 * only on a data source that passed CheckFile, so the lookups need an Open that succeeded. Reasons
 * for failure gather in m_error across the attempts, while m_warning records that the fall-back
 * serves. The lookups run bound SQL on the shared session and report trouble through their return
 * value and the attached logger, not through m_error.
 */
#include "Tqs32Db.h"

#include "DynamicRecordSetOleDb.h"
#include "ProgramInfo.h"
#include "Registry.h"
#include "SqlDialect.h"
#include "TranslationAccessor.h"

#include <QSqlDatabase>

#include <cstdarg>

using Platform::CRegistry;
using Platform::RegHive;

const char* const Tqs32Db::RegistryKey = "SOFTWARE\\Tervan\\TQS32-Core";
const char* const Tqs32Db::RegistryPathValue = "Path";
const char* const Tqs32Db::RegistryPasswordValue = "DatabasePassword";

namespace
{
// Open looks for the data link in the registry's folder or the module folder, but OpenDirect takes
// the database file from the module folder alone.
const char* const kDataLinkFile = "TQS32DB.udl";
const char* const kDatabaseFile = "TQS32DB.mdb";
// The password the database file was always shipped with; the setting overrides it.
const char* const kDefaultDatabasePassword = "plum71#harbour";

// The unit table of each quantity group 1 to 6.
const char* const kUnitTables[] = {
    "TQS_ElectricOutputSignal_FlowUnits",        "TQS_ElectricOutputSignal_FlowUnits",
    "TQS_ElectricOutputSignal_TemperatureUnits", "TQS_ElectricOutputSignal_PressureUnits",
    "TQS_ElectricOutputSignal_DensityUnits",     "TQS_ElectricOutputSignal_ViscosityUnits",
};

// A value of an init string in double quotes.
QString Quoted(const QString& value)
{
    // Inner quotes are doubled, so a"b becomes "a""b". The enclosing quotes keep a semicolon in a
    // path or password from ending the value early.
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}
} // namespace

Tqs32Db::Tqs32Db() = default;

Tqs32Db::~Tqs32Db() { Close(); }

QString Tqs32Db::GetModuleFolder()
{
    const QString path = Platform::ExecutablePath().left(2048);
    const QString lower = path.toLower();
    const int fileSlash = lower.lastIndexOf(QLatin1Char('/'));
    // Without a folder part (no slash, or only a leading one) the path comes back whole, with no
    // separator added.
    if (fileSlash <= 0)
        return path;
    int length = fileSlash;
    const int folderSlash = lower.lastIndexOf(QLatin1Char('/'), length - 1);
    if (folderSlash > 0)
    {
        const QString folder = lower.mid(folderSlash + 1, length - folderSlash - 1);
        // For "/opt/tqs/Release/app" fileSlash is 16 and folderSlash 8; the folder "release" moves
        // length to 8, and left(9) gives "/opt/tqs/". A build folder directly under the root
        // stays, because folderSlash is then 0.
        if (folder.contains(QLatin1String("debug")) || folder.contains(QLatin1String("release")))
            length = folderSlash;
    }
    // Keep the separator after the folder, so the result ends with "/" and keeps the path's case.
    return path.left(length + 1);
}

QString Tqs32Db::GetDatabasePassword()
{
    // The default goes in first because the result of ReadString is not looked at: the variable
    // must already hold what applies without a setting.
    QString password = QString::fromLatin1(kDefaultDatabasePassword);
    CRegistry::ReadString(RegHive::LocalMachine, RegistryKey, RegistryPasswordValue, password);
    return password;
}

HRESULT Tqs32Db::Open(int readOnly)
{
    Close();
    m_error.clear();
    m_warning.clear();
    QString folder;
    CRegistry::ReadString(RegHive::LocalMachine, RegistryKey, RegistryPathValue, folder);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing separators go, since exactly one is added below: "D:\data\" becomes "D:/data" and
    // then "D:/data/TQS32DB.udl".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString link = folder.isEmpty() ? GetModuleFolder() + kDataLinkFile : folder + QLatin1Char('/') + kDataLinkFile;
    HRESULT hr = m_dataSource.OpenFromFileName(link);
    if (FAILED(hr))
        AddError(m_dataSource.GetErrorText());
    else
        hr = CheckFile();
    // hr stands for both steps here: a link that did not open and a file that CheckFile refused
    // lead to the same fall-back.
    if (FAILED(hr))
    {
        // Kept before OpenDirect adds its own reasons to m_error, so that the warning names only
        // what was wrong with the link.
        const QString linkError = m_error;
        // Directly the database file beside the program, as asked, then read-only.
        hr = OpenDirect(readOnly ? QStringLiteral("Read") : QStringLiteral("ReadWrite"));
        if (FAILED(hr))
        {
            // The same file is tried once more without write access. When this fails too, m_error
            // holds the differing reasons of all the attempts, joined by "; ".
            m_dataSource.Close();
            hr = OpenDirect(QStringLiteral("Read|Share Deny Read|Share Deny Write"));
            if (FAILED(hr))
                return hr;
        }
        // The fall-back serves, but a broken installation must not go unnoticed.
        m_warning = QStringLiteral("The program database's data link %1 cannot be used (%2): the database file %3 is used instead")
                        .arg(link, linkError, GetModuleFolder() + kDatabaseFile);
        LogWarning(__LINE__, m_warning);
    }
    hr = m_session.Open(m_dataSource);
    if (FAILED(hr))
    {
        m_error = QStringLiteral("Cannot open a session on %1").arg(m_dataSource.GetProperties().Describe());
        m_dataSource.Close();
        return hr;
    }
    // After a fall-back that worked, m_error still carries the reasons of the failed attempts; a
    // success must leave it empty.
    m_error.clear();
    return hr;
}

// Opens the database file of the module folder in the given mode. A file that opens but fails
// CheckFile counts as a failure as well, and the data source is closed by then.
HRESULT Tqs32Db::OpenDirect(const QString& mode)
{
    const QString init = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Mode=%2;Persist Security Info=False;"
                                        "Jet OLEDB:Database Password=%3")
                             .arg(Quoted(GetModuleFolder() + kDatabaseFile), mode, Quoted(GetDatabasePassword()));
    const HRESULT hr = m_dataSource.OpenFromInitializationString(init);
    if (FAILED(hr))
    {
        AddError(m_dataSource.GetErrorText());
        return hr;
    }
    return CheckFile();
}

HRESULT Tqs32Db::CheckFile()
{
    QString damage;
    const QSqlDatabase& db = m_dataSource.GetDatabase();
    if (Platform::CDataLink::QuickCheck(db, damage))
    {
        // An empty file (0 bytes, or a database without tables) is no catalogue: it would answer
        // every question with nothing, as the core server refuses it.
        if (!db.tables(QSql::Tables).isEmpty())
            return S_OK;
        damage = QStringLiteral("The database %1 holds no tables").arg(db.databaseName());
    }
    // The damage text is complete before this Close, because db refers to the data source's own
    // connection. Closing leaves the next attempt a closed source to start from.
    m_dataSource.Close();
    AddError(damage);
    return E_FAIL;
}

void Tqs32Db::AddError(const QString& text)
{
    // Several attempts often fail for the same reason, which is then listed once. An empty text is
    // contained in any string and adds nothing.
    if (m_error.contains(text))
        return;
    if (!m_error.isEmpty())
        m_error += QStringLiteral("; ");
    m_error += text;
}

void Tqs32Db::Close()
{
    // The session works on the data source's connection, so it ends first.
    m_session.Close();
    m_dataSource.Close();
}

void Tqs32Db::LogOpenFailure(int line, const CDynamicRecordSetOleDb& rs)
{
    if (m_logger)
        m_logger->SetLocation(line, TRACE_FILE)
            .Log(rs.FailureLevel(), "OpenSql=%s result=0x%08X", qUtf8Printable(rs.m_strSQL), static_cast<unsigned>(rs.m_hr));
}

void Tqs32Db::LogError(int line, const char* format, ...)
{
    if (!m_logger || !m_logger->IsEnabled(LOG_ERROR))
        return;
    // Longer messages are cut at 4095 characters. The finished text is then passed through "%s",
    // so a percent sign in it is not read as a format.
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_logger->SetLocation(line, TRACE_FILE).Error("%s", text);
}

void Tqs32Db::LogWarning(int line, const QString& text)
{
    // The owner's logger, else one of the class's own: a warning is written in any case.
    CTraceLogger own;
    // own is declared outside the block below because logger may point to it until LogAt has run.
    CTraceLogger* logger = m_logger;
    if (!logger)
    {
        CTraceLog* root = CTraceLog::GetInstance();
        if (!root)
            return;
        own = root->GetLogger("Tqs32Db", LOG_PARENT);
        logger = &own;
    }
    logger->LogAt(LOG_WARN, line, TRACE_FILE, "%s", qUtf8Printable(text));
}

// Returns 0 in every case, so a lookup can show the message and give its answer in one return
// statement.
int Tqs32Db::UnitError(int showMessage)
{
    if (showMessage && m_showMessage)
        m_showMessage(IDS_UNIT_NOT_FOUND, IDS_ERROR_CAPTION);
    return 0;
}

int Tqs32Db::GetOutputSignalUnits(int outputSignal, int unitType, int unitId, int showMessage)
{
    // Guards the index into kUnitTables: unitType 1 reads entry 0, unitType 6 entry 5.
    if (unitType < 1 || unitType > 6)
    {
        LogError(__LINE__, "wrong unitType=%d", unitType);
        return UnitError(showMessage);
    }
    const QString unitTable = QString::fromLatin1(kUnitTables[unitType - 1]);
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session,
                 QStringLiteral("SELECT TQS_ElectricOutputSignal_Extra_Data.TQS_EOS_TYPE FROM TQS_ElectricOutputSignal_Extra_Data "
                                "WHERE TQS_ElectricOutputSignal_Extra_Data.TQS_ID=?"),
                 {outputSignal}))
    {
        LogOpenFailure(__LINE__, rs);
        return UnitError(showMessage);
    }
    // Columns count from 1. A signal without a record gets -1 and is treated as an error, whereas
    // type 0 is a valid answer that accepts every unit.
    const int eosType = rs.MoveNext() ? rs.GetLong(1) : -1;
    rs.Close();
    if (eosType < 0)
    {
        LogError(__LINE__, "wrong eosType=%d", eosType);
        return UnitError(showMessage);
    }
    if (eosType == 0)
        return 1;
    // A table name cannot be bound as a parameter. It comes from kUnitTables only, never from the
    // caller.
    if (!rs.Open(m_session, QStringLiteral("SELECT * FROM [%1] WHERE [TQS_EOS_TYPE]=? AND [UnitId]=?").arg(unitTable), {eosType, unitId}))
    {
        LogOpenFailure(__LINE__, rs);
        return UnitError(showMessage);
    }
    // A unit that is simply not listed gives 0 without a message; UnitError serves only questions
    // that could not be answered.
    return rs.MoveNext() ? 1 : 0;
}

QString Tqs32Db::GetTranslation(const QString& table, const QString& langTable, int id, const QString& language)
{
    QString result = QStringLiteral("?");
    const QString code = language.toUpper();
    // Table names are the code's own catalogue names; anything else never reaches the SQL text.
    if (!CSqlDialect::IsPlainIdentifier(table) || !CSqlDialect::IsPlainIdentifier(langTable))
    {
        LogError(__LINE__, "GetTranslation(table=%s, langTable=%s, id=%d, language=%s)=0x%08X", qUtf8Printable(table),
                 qUtf8Printable(langTable), id, qUtf8Printable(code), static_cast<unsigned>(E_INVALIDARG));
        return result;
    }
    QString sql = CTranslationAccessor::GetCommandText();
    sql.replace(QLatin1String("[Table]"), table);
    sql.replace(QLatin1String("[LangTable]"), langTable);
    // Both marks become positional parameters, bound below as id, then code. The command text must
    // therefore hold [ID] once and ahead of [Language], once as well.
    sql.replace(QLatin1String("[Language]"), QLatin1String("?"));
    sql.replace(QLatin1String("[ID]"), QLatin1String("?"));
    sql.remove(QLatin1Char('\t'));
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, sql, {id, code}))
    {
        LogError(__LINE__, "GetTranslation(table=%s, langTable=%s, id=%d, language=%s)=0x%08X", qUtf8Printable(table),
                 qUtf8Printable(langTable), id, qUtf8Printable(code), static_cast<unsigned>(rs.m_hr));
        return result;
    }
    const bool row = rs.MoveNext();
    // MoveNext is false both for no row and for a failed read. m_hr tells them apart: no row gives
    // an empty text, a failure leaves "?".
    if (SUCCEEDED(rs.m_hr))
        result = row ? rs.GetString(1).left(CTranslationAccessor::DescriptionLength) : QString();
    return result;
}

short Tqs32Db::GetDeviceFamily(const QString& vNumber)
{
    const QString select = QStringLiteral("SELECT [TQS_DEVICE_FAMILIES].[DeviceFamily] FROM [TQS_DEVICE_FAMILIES] "
                                          "WHERE [TQS_DEVICE_FAMILIES].[VNumberMask]");
    // The V-number as it stands, then as a pattern with "*" as "%".
    QString pattern = vNumber;
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    // "VX70*" is first compared as it stands and then as LIKE 'VX70%'. The exact comparison comes
    // first so that a family with that very mask wins over others that the pattern also finds.
    const std::pair<QString, QString> tries[] = {{QStringLiteral("=?"), vNumber}, {QStringLiteral(" LIKE ?"), pattern}};
    CDynamicRecordSetOleDb rs;
    for (const auto& [comparison, value] : tries)
    {
        if (!rs.Open(m_session, select + comparison, {value}))
        {
            // A failing query ends the search at once; the second comparison is only for a first
            // one that ran and found nothing.
            LogOpenFailure(__LINE__, rs);
            return 0;
        }
        if (rs.MoveNext())
            return static_cast<short>(rs.GetLong(1));
        rs.Close();
    }
    LogError(__LINE__, "%s[%d] is empty", TRACE_FILE, __LINE__);
    return 0;
}

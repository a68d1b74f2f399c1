// The program database on both engines: opening through the registry folder's data link and the
// direct fall-back, and its three questions on a small catalogue.
#include "DbTestFixture.h"

#include "ProgramInfo.h"
#include "Registry.h"
#include "Tqs32Db.h"
#include "TraceLog.h"
#include "TranslationAccessor.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <iterator>

#include <gtest/gtest.h>

using Platform::CRegistry;
using Platform::RegHive;

namespace
{
// Makes the process look as if it ran from path for the test's lifetime.
struct ExecutableAt
{
    explicit ExecutableAt(const QString& path) { Platform::OverrideExecutablePath(path); }
    ~ExecutableAt() { Platform::OverrideExecutablePath(QString()); }
};

// A small catalogue: output signals with their unit tables, device families, one translated
// catalogue table.
const char* const kCatalogue[] = {
    "CREATE TABLE [TQS_ElectricOutputSignal_Extra_Data] ([TQS_ID] INTEGER, [TQS_EOS_TYPE] INTEGER)",
    "INSERT INTO [TQS_ElectricOutputSignal_Extra_Data] VALUES (1, 0), (2, 5), (3, 7)",
    "CREATE TABLE [TQS_ElectricOutputSignal_FlowUnits] ([ID] INTEGER, [TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "INSERT INTO [TQS_ElectricOutputSignal_FlowUnits] VALUES (1, 5, 10), (2, 5, 11), (3, 7, 12)",
    "CREATE TABLE [TQS_ElectricOutputSignal_TemperatureUnits] ([TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "INSERT INTO [TQS_ElectricOutputSignal_TemperatureUnits] VALUES (5, 20)",
    "CREATE TABLE [TQS_ElectricOutputSignal_PressureUnits] ([TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "CREATE TABLE [TQS_ElectricOutputSignal_DensityUnits] ([TQS_EOS_TYPE] INTEGER, [UnitId] INTEGER)",
    "CREATE TABLE [TQS_DEVICE_FAMILIES] ([DeviceFamily] SMALLINT, [VNumberMask] VARCHAR(50))",
    "INSERT INTO [TQS_DEVICE_FAMILIES] VALUES (3, 'V12*'), (4, 'V1234'), (5, 'V12AB')",
    "CREATE TABLE [Mas_Language] ([Id] INTEGER, [Description] VARCHAR(10))",
    "INSERT INTO [Mas_Language] VALUES (1, 'DE'), (2, 'EN')",
    "CREATE TABLE [TQS_Type] ([TQS_ID] INTEGER, [FK_Description] INTEGER, [FK_Language] INTEGER)",
    "INSERT INTO [TQS_Type] VALUES (7, 100, 1), (7, 101, 2), (8, 102, 1)",
    "CREATE TABLE [Mas_Type] ([Id] INTEGER, [Description] VARCHAR(80))",
    ("INSERT INTO [Mas_Type] VALUES (100, 'Schwebekörper-Durchflussmesser'), (101, 'Variable-area flow meter'), "
     "(102, 'Ein Gerätetyp mit einer sehr langen Beschreibung, die abgeschnitten wird')"),
};

class ProgramDatabase : public DbTest::DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* sql : kCatalogue)
            ASSERT_TRUE(Exec(sql));
        // The database folder of the installation, with its data link; the key spelt in another case.
        QDir().mkpath(Folder() + "/Datenbank");
        Database().WriteDataLink(Folder() + "/Datenbank/TQS32DB.udl");
        ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, "SOFTWARE\\TERVAN\\TQS32-Core", "Path",
                                           QDir::toNativeSeparators(Folder() + "/Datenbank/").replace('/', '\\')));
        ASSERT_EQ(m_db.Open(0), S_OK) << m_db.GetErrorText().toStdString();
        m_db.SetMessageHandler([this](int text, int caption) { m_messages << QString("%1/%2").arg(text).arg(caption); });
    }
    void TearDown() override
    {
        m_db.Close();
        CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
        DbTestFixture::TearDown();
    }

    Tqs32Db m_db;
    QStringList m_messages;
};

TEST_P(ProgramDatabase, LendsItsSessionAndReopens)
{
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(*m_db.GetSession(), "SELECT COUNT(*) FROM [TQS_DEVICE_FAMILIES]"));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 3);
    rs.Close();
    m_db.Close();
    m_db.Close(); // closing twice is harmless
    EXPECT_FALSE(m_db.GetSession()->IsOpen());
    ASSERT_EQ(m_db.Open(1), S_OK) << m_db.GetErrorText().toStdString();
    EXPECT_EQ(m_db.GetDeviceFamily("V1234"), 4);
}

TEST_P(ProgramDatabase, OutputSignalUnits)
{
    const struct
    {
        int signal, group, unit, flag, allowed;
        bool message;
    } cases[] = {
        {1, 4, 999, 1, 1, false}, // type 0 allows every unit
        {2, 1, 10, 1, 1, false},  {2, 2, 11, 1, 1, false}, {2, 3, 20, 1, 1, false},
        {2, 1, 12, 1, 0, false},  // listed for another type only: not allowed, no message
        {3, 1, 12, 0, 1, false},
        {9, 1, 10, 1, 0, true},   // no extra-data row
        {9, 1, 10, 0, 0, false},
        {2, 0, 10, 1, 0, true},   {2, 7, 10, 1, 0, true}, {2, 7, 10, 0, 0, false},
        {2, 6, 10, 1, 0, true},   // the viscosity unit table is missing
    };
    for (const auto& c : cases)
    {
        m_messages.clear();
        EXPECT_EQ(m_db.GetOutputSignalUnits(c.signal, c.group, c.unit, c.flag), c.allowed)
            << c.signal << " " << c.group << " " << c.unit;
        EXPECT_EQ(m_messages, c.message ? QStringList{"271/92"} : QStringList()) << c.signal << " " << c.group << " " << c.unit;
    }
}

TEST_P(ProgramDatabase, Translations)
{
    EXPECT_EQ(m_db.GetTranslation("TQS_Type", "Mas_Type", 7, "de"), "Schwebekörper-Durchflussmesser");
    EXPECT_EQ(m_db.GetTranslation("TQS_Type", "Mas_Type", 7, "En"), "Variable-area flow meter");
    EXPECT_EQ(m_db.GetTranslation("TQS_Type", "Mas_Type", 8, "de"), "Ein Gerätetyp mit einer sehr langen Beschreibung, ");
    EXPECT_EQ(m_db.GetTranslation("TQS_Type", "Mas_Type", 8, "en"), "");   // no translation in that language
    EXPECT_EQ(m_db.GetTranslation("TQS_Type", "Mas_Type", 99, "de"), "");  // no record
    EXPECT_EQ(m_db.GetTranslation("TQS_Cone", "Mas_Cone", 7, "de"), "?");  // the query cannot run
    // Outside values are bound; names must be plain table names.
    EXPECT_EQ(m_db.GetTranslation("TQS_Type", "Mas_Type", 7, "de' OR '1'='1"), "");
    EXPECT_EQ(m_db.GetTranslation("TQS_Type; DELETE FROM Mas_Type", "Mas_Type", 7, "de"), "?");
    EXPECT_EQ(m_db.GetTranslation("TQS_Type", "Mas_Type", 7, "de"), "Schwebekörper-Durchflussmesser");
}

TEST_P(ProgramDatabase, DeviceFamilies)
{
    EXPECT_EQ(m_db.GetDeviceFamily("V1234"), 4);   // an exact mask first
    EXPECT_EQ(m_db.GetDeviceFamily("V12AB"), 5);
    EXPECT_EQ(m_db.GetDeviceFamily("V12*"), 3);    // equal to a stored mask
    EXPECT_EQ(m_db.GetDeviceFamily("V1*"), 3);     // then as a pattern: the first family whose mask starts with V1
    EXPECT_EQ(m_db.GetDeviceFamily("V99"), 0);
    EXPECT_EQ(m_db.GetDeviceFamily("\" OR 1=1 OR \""), 0);
    EXPECT_EQ(m_db.GetDeviceFamily("' OR '1'='1"), 0);
}

MIRENTOL_DB_ENGINES(ProgramDatabase);
} // namespace

TEST(ProgramDatabaseOpen, ModuleFolderLeavesOutBuildFolders)
{
    const struct
    {
        const char* exe;
        const char* folder;
    } cases[] = {
        {"/opt/TQS/Mirentol", "/opt/TQS/"},
        {"/opt/TQS/Debug/Mirentol", "/opt/TQS/"},
        {"/opt/TQS/x64-RELEASE-build/Mirentol", "/opt/TQS/"},
        {"/opt/TQS/Debugger/Mirentol", "/opt/TQS/"},
        {"/opt/Bin/Mirentol", "/opt/Bin/"},
        {"/Mirentol", "/Mirentol"},
    };
    for (const auto& c : cases)
    {
        ExecutableAt at(c.exe);
        EXPECT_EQ(Tqs32Db::GetModuleFolder().toStdString(), c.folder) << c.exe;
    }
}

TEST(ProgramDatabaseOpen, FallsBackToTheDatabaseBesideTheProgram)
{
    TestSupport::TempDir dir;
    ExecutableAt at(dir.File("Release/Mirentol"));
    CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
    {
        // Nothing there: the error names both the data link and the database file.
        Tqs32Db db;
        EXPECT_TRUE(FAILED(db.Open(0)));
        EXPECT_TRUE(db.GetErrorText().contains(dir.File("TQS32DB.udl"))) << db.GetErrorText().toStdString();
        EXPECT_TRUE(db.GetErrorText().contains(dir.File("TQS32DB.mdb"))) << db.GetErrorText().toStdString();
        EXPECT_FALSE(db.GetErrorText().contains(Tqs32Db::GetDatabasePassword()));
        EXPECT_FALSE(db.GetSession()->IsOpen());
    }
    {
        // A database of one table (an empty one is no catalogue).
        QFile(dir.File("TQS32DB.mdb")).open(QIODevice::WriteOnly);
        CDataSource source;
        ASSERT_EQ(source.OpenFromInitializationString("Provider=SQLite;Data Source=" + dir.File("TQS32DB.mdb")), S_OK);
        CSession session;
        ASSERT_EQ(session.Open(source), S_OK);
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(session, "CREATE TABLE [c] ([a] INTEGER)"));
    }
    for (int readOnly : {0, 1})
    {
        Tqs32Db db;
        ASSERT_EQ(db.Open(readOnly), S_OK) << db.GetErrorText().toStdString();
        CDynamicRecordSetOleDb rs;
        EXPECT_EQ(rs.Open(*db.GetSession(), QString("CREATE TABLE [t%1] ([a] INTEGER)").arg(readOnly)), !readOnly) << readOnly;
    }
    // A real Jet file under that name is refused with a message that says so.
    QFile jet(dir.File("TQS32DB.mdb"));
    ASSERT_TRUE(jet.open(QIODevice::WriteOnly | QIODevice::Truncate));
    jet.write(QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(200, '\0'));
    jet.close();
    Tqs32Db db;
    EXPECT_TRUE(FAILED(db.Open(1)));
    EXPECT_TRUE(db.GetErrorText().contains("Microsoft Jet")) << db.GetErrorText().toStdString();
}

namespace
{
// A small catalogue as an SQLite file.
void WriteCatalogue(const QString& path)
{
    QFile(path).open(QIODevice::WriteOnly);
    CDataSource source;
    ASSERT_EQ(source.OpenFromInitializationString("Provider=SQLite;Data Source=" + path), S_OK) << qPrintable(source.GetErrorText());
    CSession session;
    ASSERT_EQ(session.Open(source), S_OK);
    for (const char* sql : kCatalogue)
    {
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(session, sql)) << sql;
    }
}

// Overwrites every page of an SQLite file but the first (its header and table list) with noise, as
// a disk or a copy that failed half-way leaves it.
void DamagePages(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    ASSERT_GT(file.size(), 2 * pageSize) << "the catalogue spans several pages";
    file.seek(pageSize);
    file.write(QByteArray(file.size() - pageSize, '\xA5'));
}

QByteArray Utf16Link(const QString& init) { return DbTest::Utf16LeWithBom("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + init + "\r\n"); }
} // namespace

TEST(ProgramDatabaseOpen, ABrokenDataLinkIsToldAndTheFileBesideTheProgramServes)
{
    // The installation: the program's folder with the database file, the registry naming a
    // database folder whose data link is broken in one of the ways found on benches.
    TestSupport::TempDir dir;
    ExecutableAt at(dir.File("Mirentol"));
    WriteCatalogue(dir.File("TQS32DB.mdb"));
    QDir().mkpath(dir.File("Datenbank"));
    ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPathValue, dir.File("Datenbank")));
    const QString link = dir.File("Datenbank/TQS32DB.udl");
    WriteCatalogue(dir.File("Datenbank/damaged.mdb"));
    DamagePages(dir.File("Datenbank/damaged.mdb"));
    const QString log = dir.File("trace.log");
    CTraceLog* root = CTraceLog::GetInstance();
    ASSERT_EQ(root->OpenLogFile(log.toUtf8().constData(), 0, 0, 1, nullptr, 0, LOG_WARN), 1);

    const struct
    {
        const char* what;
        std::function<void()> make;
        const char* why; // part of the warning that says why the link failed
    } cases[] = {
        {"missing", [] {}, "not found"},
        {"header only", [&] { dir.Write("Datenbank/TQS32DB.udl", Utf16Link("").left(20)); }, "holds no connection string"},
        {"half written", [&] { dir.Write("Datenbank/TQS32DB.udl", Utf16Link("Provider=SQLite;Data Sou")); }, "names no database file"},
        {"a folder", [&] { QDir().mkpath(link); }, "is not a regular file"},
        {"naming a Jet file",
         [&] {
             dir.Write("Datenbank/jet.mdb", QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(200, '\0'));
             dir.Write("Datenbank/TQS32DB.udl", Utf16Link("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=jet.mdb"));
         },
         "Microsoft Jet"},
        {"naming a damaged file", [&] { dir.Write("Datenbank/TQS32DB.udl", Utf16Link("Provider=SQLite;Data Source=damaged.mdb")); },
         "is damaged"},
        {"naming an empty file",
         [&] {
             dir.Write("Datenbank/empty.mdb", "");
             dir.Write("Datenbank/TQS32DB.udl", Utf16Link("Provider=SQLite;Data Source=empty.mdb"));
         },
         "holds no tables"},
    };
    for (const auto& c : cases)
    {
        QDir(link).removeRecursively();
        QFile::remove(link);
        c.make();
        Tqs32Db db;
        ASSERT_EQ(db.Open(1), S_OK) << c.what << ": " << db.GetErrorText().toStdString();
        const QString warning = db.GetWarningText();
        EXPECT_TRUE(warning.contains(link) && warning.contains(c.why) && warning.contains(dir.File("TQS32DB.mdb")))
            << c.what << ": " << warning.toStdString();
        EXPECT_EQ(db.GetDeviceFamily("V1234"), 4) << c.what;
    }
    root->CloseLogFile();
    const QStringList warnings = QString::fromUtf8(TestSupport::ReadFile(log)).split('\n').filter("[warn]");
    EXPECT_EQ(warnings.size(), static_cast<qsizetype>(std::size(cases))) << warnings.join('\n').toStdString();

    // A link that works is used without a word; a damaged file beside the program cannot serve.
    dir.Write("Datenbank/TQS32DB.udl", Utf16Link("Provider=SQLite;Data Source=../TQS32DB.mdb"));
    {
        Tqs32Db db;
        ASSERT_EQ(db.Open(1), S_OK);
        EXPECT_TRUE(db.GetWarningText().isEmpty()) << db.GetWarningText().toStdString();
    }
    DamagePages(dir.File("TQS32DB.mdb"));
    Tqs32Db db;
    EXPECT_TRUE(FAILED(db.Open(1)));
    EXPECT_TRUE(db.GetErrorText().contains("is damaged")) << db.GetErrorText().toStdString();
    EXPECT_TRUE(db.GetWarningText().isEmpty());
    // Nor can an empty one, for reading or for writing.
    CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
    dir.Write("TQS32DB.mdb", "");
    for (int readOnly : {1, 0})
    {
        Tqs32Db empty;
        EXPECT_TRUE(FAILED(empty.Open(readOnly))) << readOnly;
        EXPECT_TRUE(empty.GetErrorText().contains("holds no tables")) << empty.GetErrorText().toStdString();
    }
}

TEST(ProgramDatabaseOpen, PasswordIsASettingWithTheShippedDefault)
{
    CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
    EXPECT_EQ(Tqs32Db::GetDatabasePassword(), "plum71#harbour");
    ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPasswordValue, "anderes"));
    EXPECT_EQ(Tqs32Db::GetDatabasePassword(), "anderes");
    CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
}

TEST(ProgramDatabaseOpen, TranslationCommandKeepsItsBlanks)
{
    QString sql = CTranslationAccessor::GetCommandText();
    sql.remove('\t');
    EXPECT_TRUE(sql.startsWith(" SELECT DISTINCTROW [LangTable].Description FROM")) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith("AND Mas_Language.Description=[Language]")) << sql.toStdString();
}

#ifdef MIRENTOL_DEFAULT_DATABASES
TEST(ProgramDatabaseOpen, AnswersOnTheDefaultCatalogue)
{
    // The installation's folder: the built database and its data link, named by the registry.
    TestSupport::TempDir dir;
    for (const char* name : {"TQS32DB.mdb", "TQS32DB.udl"})
        ASSERT_TRUE(QFile::copy(QString(MIRENTOL_DEFAULT_DATABASES) + "/" + name, dir.File(name))) << name;
    ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPathValue, dir.Path()));
    Tqs32Db db;
    ASSERT_EQ(db.Open(1), S_OK) << db.GetErrorText().toStdString();
    EXPECT_EQ(db.GetDeviceFamily("VX70*"), 1);
    EXPECT_EQ(db.GetDeviceFamily("VX7*"), 1);
    EXPECT_EQ(db.GetDeviceFamily("ZZ99"), 0);
    EXPECT_EQ(db.GetTranslation("TQS_Type", "Mas_Type", 1, "de"), "Brisa20");
    EXPECT_EQ(db.GetOutputSignalUnits(1, 1, 12345, 0), 1); // type 0: every unit
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(*db.GetSession(), "SELECT [TQS_ID], [TQS_EOS_TYPE] FROM [TQS_ElectricOutputSignal_Extra_Data] WHERE [TQS_EOS_TYPE]>0"));
    ASSERT_TRUE(rs.MoveNext());
    const int signal = rs.GetLong(1);
    const int type = rs.GetLong(2);
    ASSERT_TRUE(rs.Open(*db.GetSession(), "SELECT [UnitId] FROM [TQS_ElectricOutputSignal_FlowUnits] WHERE [TQS_EOS_TYPE]=?", {type}));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(db.GetOutputSignalUnits(signal, 1, rs.GetLong(1), 0), 1);
    EXPECT_EQ(db.GetOutputSignalUnits(signal, 1, -5, 0), 0);
    rs.Close();
    db.Close();
    CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Tervan");
}
#endif

// The substance database object: where it opens (registry folder's data link, the file beside the
// program, build folders), the read-only fall-back, the password setting, the revision, the unit
// records and their texts, on SQLite and MariaDB.
#include "SubstanceFixture.h"

#include "ProgramInfo.h"
#include "ProgramSettings.h"
#include "Registry.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsRecords.h"
#include "TraceLogCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using Platform::CRegistry;
using Platform::RegHive;
using SubstanceFixture::CDatabaseFolderSetting;

namespace
{
// Makes the process look as if it ran from path for the test's lifetime.
struct ExecutableAt
{
    explicit ExecutableAt(const QString& path) { Platform::OverrideExecutablePath(path); }
    ~ExecutableAt() { Platform::OverrideExecutablePath(QString()); }
};

// An SQLite file holding the catalogue (or, with substance false, one table of another database).
void MakeDatabase(const QString& path, bool substance)
{
    QFile::remove(path);
    QFile(path).open(QIODevice::WriteOnly); // an empty SQLite database
    CDataSource source;
    ASSERT_EQ(source.OpenFromInitializationString(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path)), S_OK);
    CSession session;
    ASSERT_EQ(session.Open(source), S_OK);
    if (substance)
        ASSERT_TRUE(SubstanceFixture::CreateCatalogue(session));
    else
    {
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(session, QStringLiteral("CREATE TABLE [TQS_Type] ([TQS_ID] INTEGER)")));
    }
}

void WriteLink(const QString& path, const QString& database)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\nProvider=SQLite;Data Source=" +
               QFile::encodeName(database) + "\r\n");
}

// Which database an open object reads: the fixture catalogue has "°F" as unit 3.
bool ReadsCatalogue(CSubstanceDb& db)
{
    PhysicalValue v;
    return db.ReadTemperatureUnit(3, &v) && v.UnitName == QString::fromUtf8("°F");
}

// The direct open refuses writing, as a database file on a read-only share does.
class CWriteRefusingDb : public CSubstanceDb
{
public:
    QStringList tried;

protected:
    HRESULT OpenDataSource(const QString& initString) override
    {
        tried << initString;
        if (initString.contains(QLatin1String("Mode=ReadWrite")))
            return E_FAIL;
        return CSubstanceDb::OpenDataSource(initString);
    }
};
} // namespace

TEST(SubstanceDbOpen, FindsTheDatabaseWhereTheInstallationKeepsIt)
{
    TestSupport::TempDir dir;
    const QString program = dir.Path() + QStringLiteral("/Programm");
    const QString shared = dir.Path() + QStringLiteral("/Datenbank");
    QDir().mkpath(program + QStringLiteral("/ReleaseNoAdmin"));
    QDir().mkpath(program + QStringLiteral("/Debug"));
    QDir().mkpath(shared);
    MakeDatabase(shared + QStringLiteral("/Alles.mdb"), true);
    MakeDatabase(shared + QStringLiteral("/Programm.mdb"), false);
    MakeDatabase(program + QStringLiteral("/Messstoffdatenbank.mdb"), true);
    WriteLink(shared + QStringLiteral("/TQS32DB.udl"), shared + QStringLiteral("/Alles.mdb"));

    const struct
    {
        const char* exe;
        const char* registryPath; // null: no value
        const char* programLink;  // database the data link beside the program names; null: none
        const char* expected;     // file the object reads
    } cases[] = {
        // The registry folder's data link names a database with the substance tables.
        {"Mirentol", "Datenbank", nullptr, "Datenbank/Alles.mdb"},
        {"Debug/Mirentol", "Datenbank\\", nullptr, "Datenbank/Alles.mdb"},
        // No registry value: the data link beside the program; a program database without the
        // substance tables leaves the substance database file to serve.
        {"Mirentol", nullptr, "Datenbank/Alles.mdb", "Datenbank/Alles.mdb"},
        {"Mirentol", "", "Datenbank/Programm.mdb", "Programm/Messstoffdatenbank.mdb"},
        {"ReleaseNoAdmin/Mirentol", nullptr, nullptr, "Programm/Messstoffdatenbank.mdb"},
        {"Debug/Mirentol", nullptr, nullptr, "Programm/Messstoffdatenbank.mdb"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.exe) + " " + (c.registryPath ? c.registryPath : "-") + " " +
                     (c.programLink ? c.programLink : "-"));
        ExecutableAt at(program + QLatin1Char('/') + QLatin1String(c.exe));
        EXPECT_EQ(GetModuleFolder(), program + QLatin1Char('/'));
        CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\Tervan"));
        if (c.registryPath)
            CRegistry::WriteString(RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPathValue,
                                   c.registryPath[0] ? dir.Path() + QLatin1Char('/') + QLatin1String(c.registryPath) : QString());
        QFile::remove(program + QStringLiteral("/TQS32DB.udl"));
        if (c.programLink)
            WriteLink(program + QStringLiteral("/TQS32DB.udl"), dir.Path() + QLatin1Char('/') + QLatin1String(c.programLink));
        // The database that must not be read is moved aside for the case.
        const QString expected = dir.Path() + QLatin1Char('/') + QLatin1String(c.expected);
        const QString other = expected.endsWith(QLatin1String("Alles.mdb")) ? program + QStringLiteral("/Messstoffdatenbank.mdb")
                                                                             : shared + QStringLiteral("/Alles.mdb");
        ASSERT_TRUE(QFile::rename(other, other + QStringLiteral(".weg")));
        CSubstanceDb db;
        EXPECT_EQ(db.Open(1), S_OK) << db.GetErrorText().toStdString();
        EXPECT_TRUE(ReadsCatalogue(db));
        // Read-only as asked for the file; a data link decides for itself.
        EXPECT_EQ(db.IsReadOnly(), expected.endsWith(QLatin1String("Messstoffdatenbank.mdb")));
        db.Close();
        ASSERT_TRUE(QFile::rename(other + QStringLiteral(".weg"), other));
    }
    CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\Tervan"));
}

TEST(SubstanceDbOpen, FailsCleanlyAndNeverShowsThePassword)
{
    TestSupport::TempDir dir;
    ExecutableAt at(dir.File("Mirentol"));
    CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\Tervan"));
    CTraceLogCapture log;
    CSubstanceDb db;
    EXPECT_TRUE(FAILED(db.Open(0)));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(db.GetErrorText().contains(dir.File("TQS32DB.udl"))) << db.GetErrorText().toStdString();
    EXPECT_TRUE(db.GetErrorText().contains(dir.File("Messstoffdatenbank.mdb"))) << db.GetErrorText().toStdString();
    EXPECT_FALSE(db.GetErrorText().contains(CSubstanceDb::GetDatabasePassword()));
    EXPECT_EQ(db.GetRevision(), "?");
    PhysicalValue v;
    EXPECT_EQ(db.ReadTemperatureUnit(1, &v), 0);
    EXPECT_EQ(v.UnitIndex, 1);
    for (const QString& line : log.Lines())
        EXPECT_FALSE(line.contains(CSubstanceDb::GetDatabasePassword())) << line.toStdString();
}

TEST(SubstanceDbOpen, WritingRefusedOpensReadOnlyAndSharedWithAWarning)
{
    TestSupport::TempDir dir;
    ExecutableAt at(dir.File("Mirentol"));
    CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\Tervan"));
    MakeDatabase(dir.File("Messstoffdatenbank.mdb"), true);
    CTraceLogCapture log(LOG_WARN);
    {
        // Writing allowed: the file opens for writing.
        CSubstanceDb db;
        ASSERT_EQ(db.Open(0), S_OK) << db.GetErrorText().toStdString();
        EXPECT_FALSE(db.IsReadOnly());
        CDynamicRecordSetOleDb rs;
        EXPECT_TRUE(rs.Open(*db.GetSession(), QStringLiteral("CREATE TABLE [Schreibprobe] ([a] INTEGER)")));
    }
    const qsizetype mark = log.Mark();
    CWriteRefusingDb db;
    ASSERT_EQ(db.Open(0), S_OK) << db.GetErrorText().toStdString();
    EXPECT_TRUE(db.IsReadOnly());
    EXPECT_TRUE(ReadsCatalogue(db));
    CDynamicRecordSetOleDb rs;
    EXPECT_FALSE(rs.Open(*db.GetSession(), QStringLiteral("CREATE TABLE [Schreibprobe2] ([a] INTEGER)")));
    ASSERT_EQ(db.tried.size(), 2);
    EXPECT_TRUE(db.tried[0].contains(QLatin1String("Mode=ReadWrite;")));
    EXPECT_TRUE(db.tried[1].contains(QLatin1String("Mode=Read;")));
    for (const QString& init : db.tried)
        EXPECT_FALSE(init.contains(QLatin1String("Share Deny"))) << init.toStdString();
    EXPECT_FALSE(log.Find(mark, "warn", QStringLiteral("read-only")).isEmpty());
    for (const QString& line : log.Lines(mark))
        EXPECT_FALSE(line.contains(CSubstanceDb::GetDatabasePassword())) << line.toStdString();
}

TEST(SubstanceDbOpen, PasswordIsASettingWithTheShippedDefault)
{
    CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\Tervan"));
    EXPECT_EQ(CSubstanceDb::GetDatabasePassword(), "dunmore!lattice");
    ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, Tqs32Db::RegistryKey, CSubstanceDb::RegistryPasswordValue,
                                       QStringLiteral("anderes")));
    EXPECT_EQ(CSubstanceDb::GetDatabasePassword(), "anderes");
    // The program database keeps its own.
    EXPECT_EQ(Tqs32Db::GetDatabasePassword(), "plum71#harbour");
    CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\Tervan"));
}

TEST(SubstanceDbTexts, SuperscriptsAsTheSettingsWantThem)
{
    CProgramSettings plain;
    plain.m_general.ConvertUnitLabels = true;
    CProgramSettings superscripts;
    const struct
    {
        QByteArray text;
        const CProgramSettings* settings;
        const char* expected;
    } cases[] = {
        {QByteArray("m\xC2\xB3/h"), &plain, "m3/h"},
        {QByteArray("m\xC2\xB3/h"), &superscripts, "m³/h"},
        {QByteArray("m\xC2\xB3/h"), nullptr, "m³/h"},
        // A text of an older file in Windows-1252.
        {QByteArray("kg/m\xB3"), &plain, "kg/m3"},
        {QByteArray("kg/m\xB3"), nullptr, "kg/m³"},
        {QByteArray("cm\xB2/s"), &plain, "cm2/s"},
        {QByteArray("mPa.s"), &plain, "mPa.s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatUnitTextFor(c.text, c.settings), QString::fromUtf8(c.expected)) << c.text.toStdString();
    CSubstanceDb db;
    EXPECT_EQ(db.FormatUnitText(QString::fromUtf8("m³/h")), QString::fromUtf8("m³/h"));
    db.SetReplaceSuperscripts(true);
    EXPECT_EQ(db.FormatUnitText(QString::fromUtf8("m³/h")), "m3/h");
}

TEST_P(SubstanceCatalogue, UnitRecords)
{
    PhysicalValue v;
    // °F: an offset that is no whole number.
    ASSERT_EQ(m_db.ReadTemperatureUnit(3, &v), 1);
    EXPECT_DOUBLE_EQ(v.ConversionOffset, 273.0 - 160.0 / 9.0);
    EXPECT_DOUBLE_EQ(v.ConversionFactor, 5.0 / 9.0);
    // A unit not offered to the program: false, only the id taken.
    v.ConversionFactor = 7.0;
    EXPECT_EQ(m_db.ReadTemperatureUnit(4, &v), 0);
    EXPECT_EQ(v.UnitIndex, 4);
    EXPECT_EQ(v.ConversionFactor, 7.0);
    EXPECT_EQ(m_db.ReadDensityUnit(41, &v), 0);
    EXPECT_EQ(v.UnitIndex, 41);
    // Flow units: the program-units filter only on request.
    EXPECT_EQ(m_db.ReadFlowRateUnit(90, &v, true), 0);
    ASSERT_EQ(m_db.ReadFlowRateUnit(90, &v, false), 1);
    EXPECT_DOUBLE_EQ(v.ConversionFactor, 1.0 / 24.0);
    // Viscosity scales: one flag each, Engler before Redwood.
    const struct
    {
        int id;
        int flags;
    } viscosities[] = {{1, 0}, {5, CONVERSION_MULTI_DENSITY}, {6, CONVERSION_ENGLER}, {8, CONVERSION_REDWOOD},
                       {9, CONVERSION_MULTI_DENSITY | CONVERSION_ENGLER}};
    for (const auto& c : viscosities)
    {
        ASSERT_EQ(m_db.ReadViscosityUnit(c.id, &v), 1) << c.id;
        EXPECT_EQ(v.ConversionFlags, c.flags) << c.id;
    }
    // Reference conditions of a standard-volume unit.
    EXPECT_TRUE(m_db.IsStandardVolumeReference(33));
    EXPECT_EQ(m_db.GetFlowRateReference(33), QString::fromUtf8("20 °C, 1013 mbar (m³)"));
    m_db.SetReplaceSuperscripts(true);
    EXPECT_EQ(m_db.GetFlowRateReference(33), QString::fromUtf8("20 °C, 1013 mbar (m3)"));
    EXPECT_EQ(m_db.GetFlowRateReference(7), QString());
    EXPECT_EQ(m_db.GetFlowRateReference(4711), QString());
}

TEST_P(SubstanceCatalogue, UnitListsFollowTheirCommands)
{
    const struct
    {
        CSubstanceDb::UnitTable table;
        QList<int> ids;
    } cases[] = {
        // In order, without the hidden unit, up to the row with id 0.
        {CSubstanceDb::UNIT_TEMPERATURE, {1, 2, 3}},
        {CSubstanceDb::UNIT_PRESSURE, {2, 1, 6}},
        {CSubstanceDb::UNIT_DENSITY, {27, 29, 40}},
        {CSubstanceDb::UNIT_VISCOSITY, {1, 5, 6, 8, 9}},
        {CSubstanceDb::UNIT_FLOW_RATE, {2, 7, 33, 74}},
    };
    for (const auto& c : cases)
    {
        QList<SubstanceUnit> units;
        ASSERT_TRUE(m_db.ReadUnitList(c.table, units)) << c.table;
        QList<int> ids;
        for (const SubstanceUnit& unit : units)
            ids << unit.id;
        EXPECT_EQ(ids, c.ids) << c.table;
    }
    QList<SubstanceUnit> flows;
    ASSERT_TRUE(m_db.ReadUnitList(CSubstanceDb::UNIT_FLOW_RATE, flows));
    EXPECT_EQ(flows[2].aggregate, "G");
    EXPECT_EQ(flows[3].flowType, "M");
    QList<SubstanceUnit> viscosities;
    ASSERT_TRUE(m_db.ReadUnitList(CSubstanceDb::UNIT_VISCOSITY, viscosities));
    EXPECT_TRUE(viscosities[1].multiDensity);
}

TEST_P(SubstanceCatalogue, RevisionIsTheNewestAndReadOnce)
{
    EXPECT_EQ(m_db.GetRevision(), "1.1");
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM [MDB_REVISIONS]")));
    EXPECT_EQ(m_db.GetRevision(), "1.1"); // kept for the process, also over Close
    m_db.Close();
    EXPECT_EQ(m_db.GetRevision(), "1.1");

    // A database without revisions answers "?" on every call; a long revision is cut to 15.
    CSubstanceDb other;
    ASSERT_EQ(other.Open(1), S_OK);
    EXPECT_EQ(other.GetRevision(), "?");
    EXPECT_EQ(other.GetRevision(), "?");
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO [MDB_REVISIONS] VALUES (?, ?)"),
                     {QStringLiteral("2.4.1-Werk-Nord-Bench"), QStringLiteral("2022-01-01 00:00:00")}));
    EXPECT_EQ(other.GetRevision(), "2.4.1-Werk-Nord");
}


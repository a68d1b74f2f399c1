// The set-up of a new bench that the run command makes before the program's first start: settings,
// data link and an empty production database in the user's data folder, whose user table lets the
// user who set it up save and load records at once.
#include "ShellFixture.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"

#include "ProgramSettings.h"
#include "TestSupport.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include "ProgramInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace
{
const QString kScript = QStringLiteral(MIRENTOL_SOURCE_DIR "/scripts/first-run-setup");
const QString kEmptyDatabase = QStringLiteral(MIRENTOL_BINARY_DIR "/data/Produktion.mdb");

int RunSetup(const QString& programFolder, const QString& dataHome)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(env);
    process.start(kScript, {programFolder, kEmptyDatabase});
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitCode();
}

QString DbConnection(const QString& programFolder)
{
    CProgramSettings settings;
    return settings.Load(programFolder + QStringLiteral("/Mirentol32.cfg")) ? settings.m_general.DbConnection : QString();
}

// The rows of the user table as "name|level|read|write"; empty when there is no such table.
QStringList UserRows(const QString& dataLink)
{
    CTqsProductionDb db;
    if (FAILED(db.Open(dataLink)))
        return {QStringLiteral("not opened")};
    CDynamicRecordSetOleDb rs;
    QStringList rows;
    if (!rs.Open(db.GetSession(), QStringLiteral("SELECT user_name, user_level, can_read_data, can_write_data FROM tqs_user")))
        return rows;
    while (rs.MoveNext())
        rows << QStringLiteral("%1|%2|%3|%4").arg(rs.GetString(1), rs.GetString(2)).arg(rs.GetBool(3)).arg(rs.GetBool(4));
    return rows;
}

int OrderCount(const QString& dataLink)
{
    CTqsProductionDb db;
    if (FAILED(db.Open(dataLink)))
        return -1;
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(db.GetSession(), QStringLiteral("SELECT COUNT(*) AS n FROM tqs_orders")) || !rs.MoveFirst())
        return -1;
    return rs.GetLongByName(QStringLiteral("n"));
}
} // namespace

TEST(FirstRunSetup, NewBenchGetsSettingsAndAnEmptyProductionDatabase)
{
    ASSERT_TRUE(QFile::exists(kEmptyDatabase)) << "the build makes the empty production database";
    for (const char* dataFolderName : {"data", "data with blanks"})
    {
        SCOPED_TRACE(dataFolderName);
        TestSupport::TempDir program;
        TestSupport::TempDir home;
        const QString dataHome = home.Path() + QLatin1Char('/') + QLatin1String(dataFolderName);
        ASSERT_EQ(RunSetup(program.Path(), dataHome), 0);

        EXPECT_EQ(DbConnection(program.Path()), QStringLiteral("Produktion"));
        const QString dataLink = program.File(QStringLiteral("Produktion.udl"));
        CTqsProductionDb db;
        ASSERT_TRUE(SUCCEEDED(db.Open(dataLink))) << qPrintable(db.GetErrorText());
        EXPECT_TRUE(db.CheckTables()) << "every table of the schema";
        EXPECT_TRUE(QFile::exists(dataHome + QStringLiteral("/Mirentol/Produktion.mdb")));
        db.Close();
        EXPECT_EQ(OrderCount(dataLink), 0);
        // The user who set the bench up may read and write records, as administrator.
        EXPECT_EQ(UserRows(dataLink), QStringList{Platform::UserName() + QStringLiteral("|admin|1|1")});
        EXPECT_TRUE(QDir(dataHome + QStringLiteral("/Mirentol")).entryList({QStringLiteral("*.tmp*")}).isEmpty());
    }
}

TEST(FirstRunSetup, NothingOfABenchIsReplaced)
{
    TestSupport::TempDir program;
    TestSupport::TempDir home;
    ASSERT_EQ(RunSetup(program.Path(), home.Path()), 0);
    const QString dataLink = program.File(QStringLiteral("Produktion.udl"));
    {
        CTqsProductionDb db;
        ASSERT_TRUE(SUCCEEDED(db.Open(dataLink)));
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(db.GetSession(),
                            QStringLiteral("INSERT INTO tqs_orders (BARC, KOMN, POSI, Revision) VALUES (?, ?, ?, ?)"),
                            {QStringLiteral("471100"), QStringLiteral("081500"), 10, 0}));
    }
    ASSERT_EQ(OrderCount(dataLink), 1);

    // The operator's own settings stay, and so does the database.
    const QByteArray own = "<?xml version=\"1.0\"?>\n<mirentol32-settings><tqs language=\"en\" dbconnection=\"Werk2\"/></mirentol32-settings>\n";
    program.Write(QStringLiteral("Mirentol32.cfg"), own);
    ASSERT_EQ(RunSetup(program.Path(), home.Path()), 0);
    EXPECT_EQ(TestSupport::ReadFile(program.File(QStringLiteral("Mirentol32.cfg"))), own);

    // Settings gone, database and data link kept: only the settings are written anew.
    QFile::remove(program.File(QStringLiteral("Mirentol32.cfg")));
    const QByteArray link = TestSupport::ReadFile(dataLink);
    ASSERT_EQ(RunSetup(program.Path(), home.Path()), 0);
    EXPECT_EQ(DbConnection(program.Path()), QStringLiteral("Produktion"));
    EXPECT_EQ(TestSupport::ReadFile(dataLink), link);
    EXPECT_EQ(OrderCount(dataLink), 1) << "the records of the bench are kept";

    // A database of the bench without a user table gets none: its operators are its own business.
    TestSupport::TempDir otherProgram;
    TestSupport::TempDir otherHome;
    const QString existing = otherHome.Path() + QStringLiteral("/Mirentol/Produktion.mdb");
    ASSERT_TRUE(QDir().mkpath(otherHome.Path() + QStringLiteral("/Mirentol")));
    ASSERT_TRUE(QFile::copy(kEmptyDatabase, existing));
    const QByteArray before = TestSupport::ReadFile(existing);
    ASSERT_EQ(RunSetup(otherProgram.Path(), otherHome.Path()), 0);
    EXPECT_EQ(TestSupport::ReadFile(existing), before);
    EXPECT_TRUE(UserRows(otherProgram.File(QStringLiteral("Produktion.udl"))).isEmpty());
}

// What the run command leaves on a new machine is enough: the program logs its user in from the
// user table, saves a record into the production database and loads it back, nothing edited.
TEST(FirstRunSetup, ANewBenchSavesAndLoadsRecordsAtOnce)
{
    ShellTest::ShellFolder program;
    program.Remove(QStringLiteral("Mirentol32.cfg"));
    TestSupport::TempDir home;
    ASSERT_EQ(RunSetup(program.Path(), home.Path()), 0);

    const TqsOrderKey key{QStringLiteral("471100"), QStringLiteral("081500"), 10, 0};
    int level = -1;
    int canWrite = -1;
    int loaded = -1;
    QString remarks;
    ShellTest::RunOptions options;
    options.whileShown = [&](CMirentol32App& app) {
        level = g_data->m_AccessLevel;
        canWrite = g_bCanWriteData;
        if (!canWrite)
            return; // the "Save" entry would ask for an XML file
        CTqsProductionDb::SetOrderKey(*g_data, key);
        g_data->m_Commission.Remarks = QStringLiteral("erste Messung");
        app.m_pMainDlg->UpdatePageData(1, nullptr);
        // The tool bar's "Speichern".
        app.OnCmdMsg(32780);
        app.NewDocument(0);
        loaded = app.LoadRecord(key, 1);
        remarks = g_data->m_Commission.Remarks;
    };
    const ShellTest::ProgramRun run = ShellTest::RunProgram(program, options);
    ASSERT_TRUE(run.mainWindowShown);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(canWrite, 1);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(remarks, QStringLiteral("erste Messung"));
    EXPECT_EQ(run.asked.size(), 1) << "only the box that says the data were saved";
    EXPECT_EQ(OrderCount(program.File(QStringLiteral("Produktion.udl"))), 1);
}

// A bench folder made from a build carries the build's files and none of what the builder's own
// runs left beside them (his settings, his data link to his production database, his logs); the
// set-up of a new bench then gives it its own settings and database.
TEST(FirstRunSetup, ABenchFolderFromABuildCarriesNothingOfTheBuildersRuns)
{
    TestSupport::TempDir build;
    const QStringList built = {QStringLiteral("Mirentol"), QStringLiteral("Mirentol32_Core"), QStringLiteral("TQS32DB.udl"),
                               QStringLiteral("TQS32DB.mdb"), QStringLiteral("Mirentol_en.rcc"),
                               QStringLiteral("Extensions/TavorDX.so"), QStringLiteral("Extensions/TavorDX.Protection.xml"),
                               QStringLiteral("Scales/VX_Zeiger.skl"), QStringLiteral("Reports/MIRENTOL_Report.xml")};
    const QStringList leftByRuns = {QStringLiteral("Mirentol32.cfg"), QStringLiteral("Produktion.udl"),
                                    QStringLiteral("Werk2.udl"), QStringLiteral("Hart.cfg"), QStringLiteral("Dastrope.cfg"),
                                    QStringLiteral("AutoUpdate.xml"), QStringLiteral("UserUnits.xml"),
                                    QStringLiteral("ExternalPrograms.xml"), QStringLiteral("471100_081500_10.xml"),
                                    QStringLiteral("Mirentol.log"), QStringLiteral("Hart.log"), QStringLiteral("Mirentol.logcfg"),
                                    QStringLiteral("SharedFiles.tmp"), QStringLiteral("ERRORLOG.TXT"),
                                    QStringLiteral("Neue-Skala.skl")};
    for (const QString& name : built + leftByRuns)
        build.Write(name, name.toUtf8());
    QFile::setPermissions(build.File(QStringLiteral("Mirentol")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(build.File(QStringLiteral("Extensions/TavorDX.Protection.xml")),
                          QFile::ReadOwner | QFile::WriteOwner);

    TestSupport::TempDir parent;
    const QString bench = parent.File(QStringLiteral("bench"));
    const auto makeBench = [&](const QString& target) {
        QProcess process;
        process.start(QStringLiteral(MIRENTOL_SOURCE_DIR "/scripts/bench-folder"), {target, build.Path()});
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitCode();
    };
    ASSERT_EQ(makeBench(bench), 0);
    for (const QString& name : built)
        EXPECT_EQ(TestSupport::ReadFile(bench + QLatin1Char('/') + name), name.toUtf8()) << qPrintable(name);
    for (const QString& name : leftByRuns)
        EXPECT_FALSE(QFile::exists(bench + QLatin1Char('/') + name)) << qPrintable(name);
    EXPECT_TRUE(QFileInfo(bench + QStringLiteral("/Mirentol")).isExecutable());
    EXPECT_EQ(QFile::permissions(bench + QStringLiteral("/Extensions/TavorDX.Protection.xml")) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions()) << "the protection codes stay the user's own";
    // A folder that holds anything is never mixed with a build.
    EXPECT_NE(makeBench(bench), 0);
    EXPECT_FALSE(QFile::exists(bench + QStringLiteral("/Mirentol32.cfg")));

    // The new bench's first start gets settings and a production database of its own.
    TestSupport::TempDir home;
    ASSERT_EQ(RunSetup(bench, home.Path()), 0);
    EXPECT_EQ(DbConnection(bench), QStringLiteral("Produktion"));
    EXPECT_TRUE(TestSupport::ReadFile(bench + QStringLiteral("/Produktion.udl")).contains(home.Path().toUtf8()));
}

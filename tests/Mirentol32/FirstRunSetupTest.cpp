// The set-up of a new bench that the run command makes before the program's first start: settings,
// data link and an empty production database in the user's data folder.
#include "ProgramSettings.h"
#include "TestSupport.h"
#include "TqsProductionDb.h"

#include <QDir>
#include <QFile>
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
}

// The selection program's device page on a program database of either engine: the default
// catalogue's device tables copied into the test's database, which the program's data link names.
// On a server, the page goes on choosing devices after the server ended the program's connection.
#include "DbTestFixture.h"
#include "SelectionFixture.h"
#include "ServerGate.h"
#include "TraceLogCapture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "DpxDb.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "SubstanceControls.h"
#include "Tqs32Db.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace DastropeTest;

namespace
{
// The device tables of the default program database that the device page reads.
const char* const kDeviceTables[] = {"Mas_Language",    "Mas_FloatMaterial", "TQS_FloatMaterial",
                                     "TQS_DEVICE_DATA", "TQS_FLOAT_DATA",    "TQS_DEVICE_FAMILIES"};

// A column type of the SQLite schema as both engines take it (a picture is larger than a MariaDB
// BLOB holds).
QString ColumnType(const QString& declared, DbTest::Engine engine)
{
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("FLOA")))
        return QStringLiteral("DOUBLE");
    if (type.contains(QLatin1String("BLOB")))
        return engine == DbTest::Engine::MariaDB ? QStringLiteral("LONGBLOB") : QStringLiteral("BLOB");
    return QStringLiteral("TEXT");
}
} // namespace

class DastropeProgramDatabase : public DbTest::DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CopyDeviceTables();
        if (HasFatalFailure())
            return;
        m_folder = std::make_unique<DastropeFolder>();
        // The program's data link names the test's database.
        m_folder->Remove(QStringLiteral("TQS32DB.udl"));
        Database().WriteDataLink(m_folder->File(QStringLiteral("TQS32DB.udl")));
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
        QString failure;
        m_objects = StartProgramObjects(failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // The data link served, not the file beside the program.
        ASSERT_TRUE(g_tqsDb->GetWarningText().isEmpty()) << g_tqsDb->GetWarningText().toStdString();
    }
    void TearDown() override
    {
        SubstanceUi::SetTextSource(nullptr);
        m_objects.reset();
        m_scope.reset();
        m_folder.reset();
        DbTestFixture::TearDown();
    }

    void CopyDeviceTables() { CopyTables(QStringLiteral("TQS32DB.mdb"), kDeviceTables); }

    // Copies tables of a database the build made into the test's database.
    template <size_t N> void CopyTables(const QString& file, const char* const (&tables)[N])
    {
        const QString name = QStringLiteral("default-catalogue");
        {
            QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            source.setDatabaseName(BinFolder() + file);
            source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            ASSERT_TRUE(source.open());
            ASSERT_EQ(Session().StartTransaction(), S_OK);
            for (const char* table : tables)
            {
                QSqlQuery columns(source);
                ASSERT_TRUE(columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))));
                QStringList definitions, marks;
                while (columns.next())
                {
                    definitions << QStringLiteral("[%1] %2").arg(columns.value(1).toString(), ColumnType(columns.value(2).toString(), GetEngine()));
                    marks << QStringLiteral("?");
                }
                ASSERT_FALSE(definitions.isEmpty()) << table;
                ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE [%1] (%2)").arg(QLatin1String(table), definitions.join(", "))));
                QSqlQuery rows(source);
                ASSERT_TRUE(rows.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))));
                const QString insert = QStringLiteral("INSERT INTO [%1] VALUES (%2)").arg(QLatin1String(table), marks.join(", "));
                while (rows.next())
                {
                    QVariantList values;
                    for (int i = 0; i < marks.size(); ++i)
                        values << rows.value(i);
                    ASSERT_TRUE(Exec(insert, values));
                }
            }
            ASSERT_EQ(Session().Commit(), S_OK);
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The families that the float-material filter chooses for each material the page lists.
    static QMap<int, QList<int>> FamiliesByMaterial(CPageDevice& page)
    {
        QMap<int, QList<int>> chosen;
        QComboBox* materials = page.FloatMaterials();
        for (int m = 1; m < materials->count(); ++m)
        {
            materials->setCurrentIndex(m);
            page.OnFloatMaterialChanged();
            QList<int>& families = chosen[materials->itemData(m).toInt()];
            for (QListWidgetItem* item : page.FamilyList()->selectedItems())
                families << item->data(Qt::UserRole).toInt();
            std::sort(families.begin(), families.end());
        }
        return chosen;
    }

    std::unique_ptr<DastropeFolder> m_folder;
    std::unique_ptr<CDastropeObjects> m_objects;
    Platform::CDefaultButtonAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
};

TEST_P(DastropeProgramDatabase, TheDevicePageChoosesFamiliesByFloatMaterial)
{
    CDastropeDlg dialog;
    CPageDevice* page = dialog.DevicePage();
    ASSERT_GT(page->FloatMaterials()->count(), 2);
    const QMap<int, QList<int>> chosen = FamiliesByMaterial(*page);
    // Some materials are made by some families only.
    int some = 0;
    for (const QList<int>& families : chosen)
        some += !families.isEmpty() && families.size() < page->FamilyList()->count() ? 1 : 0;
    EXPECT_GT(some, 0);
    if (GetEngine() != DbTest::Engine::MariaDB)
        return;
    // A selection program left open past the server's wait_timeout chooses as before: the first
    // statement after the end opens the connection anew.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_GT(EndOtherConnections(), 0);
        EXPECT_EQ(FamiliesByMaterial(*page), chosen) << "round " << round;
    }
    // The float materials that fit are named the same way (the check on leaving the page).
    ASSERT_GT(EndOtherConnections(), 0);
    QComboBox* materials = page->FloatMaterials();
    EXPECT_EQ(m_objects->App().GetFloatMaterialName(QStringLiteral("de"), materials->itemData(1).toInt()),
              materials->itemText(1));
}

// The server goes away while the selection program runs: the device page, the names it looks up,
// the results page's cone sizes and the selection database's families and messages fail, and the
// trace log says the outage once, not once per statement.
TEST_P(DastropeProgramDatabase, AnOutageIsLoggedOnce)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server goes away";
    const char* const selectionTables[] = {"DeviceFamilies", "Messages"};
    CopyTables(QString::fromLatin1(CDpxDb::DatabaseFileName), selectionTables);
    ServerGate gate(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
    ASSERT_GT(gate.Port(), 0);
    const QString link = LinkThrough(gate.Port(), QStringLiteral("Connect Timeout=1;"));
    ASSERT_FALSE(link.isEmpty());
    const QString programLink = m_folder->File(QStringLiteral("TQS32DB.udl"));
    m_folder->Remove(QStringLiteral("TQS32DB.udl"));
    ASSERT_TRUE(QFile::copy(link, programLink));
    g_tqsDb->Close();
    ASSERT_EQ(g_tqsDb->Open(1), S_OK) << g_tqsDb->GetErrorText().toStdString();
    CDpxDb selection;
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CDpxDb", LOG_PARENT);
    selection.SetLogger(&logger);
    ASSERT_EQ(selection.Open(link), S_OK) << selection.GetErrorText().toStdString();
    CDastropeDlg dialog;
    CPageDevice* page = dialog.DevicePage();
    ASSERT_GT(page->FloatMaterials()->count(), 2);

    CTraceLogCapture capture(LOG_INFO);
    ASSERT_TRUE(capture.IsOpen());
    gate.Shut();
    FamiliesByMaterial(*page);
    page->FillFloatMaterials();
    EXPECT_EQ(m_objects->App().GetFloatMaterialName(QStringLiteral("de"), 1), QStringLiteral("?"));
    DeviceResult result;
    EXPECT_FALSE(dialog.ResultsPage()->GetConeSizeId(result));
    EXPECT_TRUE(selection.GetFamilyName(1, QStringLiteral("de")).isEmpty());
    QString text;
    bool failed = false;
    EXPECT_FALSE(selection.ReadMessage(QStringLiteral("any"), QStringLiteral("de"), &text, &failed));
    EXPECT_TRUE(failed);
    const QStringList lines = capture.Lines();
    EXPECT_EQ(lines.filter(QStringLiteral("[error]")).size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("[error]")).filter(QStringLiteral("tried at most every")).size(), 2)
        << "one line per connection: the program database's and the selection database's";
}

MIRENTOL_DB_ENGINES(DastropeProgramDatabase);

/*
 * Sets up a working program around a test database: a program folder, an answerer that records
 * message boxes, the process objects and a data link. SetUp builds these in order and TearDown
 * releases them in reverse, while tests store orders, locks and users, run commands through App()
 * and check boxes, log lines and table rows. Rows are read back with the database engine's own
 * client rather than through the program's code. An application-wide event filter plays the
 * operator in dialogs. The window fixture adds the main window, which has to be created after its
 * data and destroyed before the process objects.
 */
#include "DocCommandsFixture.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "SelectDbRecordsDlg.h"

#include "DialogTemplate.h"
#include "ProgramSettings.h"
#include "SubstanceDb.h"
#include "TqsData.h"

#include "ProgramInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>
#include <QProcessEnvironment>
#include <QRegularExpression>

void DocCommandsFixture::SetUp()
{
    ProductionDbFixture::SetUp();
    // The base may skip or fail; the members then stay null, which the resets in TearDown
    // tolerate.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_folder = std::make_unique<ShellTest::ShellFolder>();
    m_answerer = std::make_unique<ShellTest::RecordingAnswerer>(true);
    // The scope works with a plain pointer to the answerer, so TearDown has to release it before
    // the answerer.
    m_answererScope = std::make_unique<Platform::CPromptAnswererScope>(m_answerer.get());
    m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
    // The connection name and the name of the .udl file written next must agree.
    g_settings->m_general.DbConnection = QStringLiteral("Produktion");
    Database().WriteDataLink(m_folder->File(QStringLiteral("Produktion.udl")));
    g_data->NewDocument(false);
    g_data->m_UserName = Platform::UserName();
    g_data->m_AccessLevel = 0;
    // The rights are globals that outlive a test, so they are cleared both here and in TearDown; a
    // test that needs rights has to obtain them itself.
    g_bCanReadData = 0;
    g_bCanWriteData = 0;
}

void DocCommandsFixture::TearDown()
{
    // Destroying the driver also removes it from the application's event filters and drops any
    // step still waiting on its timer.
    m_dialogDriver.reset();
    m_objects.reset();
    m_answererScope.reset();
    m_answerer.reset();
    m_folder.reset();
    g_bCanReadData = 0;
    g_bCanWriteData = 0;
    ProductionDbFixture::TearDown();
}

CMirentol32App& DocCommandsFixture::App() { return m_objects->App(); }

// For tests that look at what the program's end leaves behind. App() must not be called
// afterwards; the reset in TearDown then finds nothing to do.
void DocCommandsFixture::EndProcessObjects() { m_objects.reset(); }

QStringList DocCommandsFixture::TakeAsked()
{
    QStringList texts;
    for (const Platform::PromptRequest& request : std::as_const(m_answerer->asked))
        texts << request.text;
    m_answerer->asked.clear();
    return texts;
}

// Runs one statement in sqlite3 or mysql and returns one string per row, columns joined by a bar
// on either engine, so a test can compare with the same text for both: values A, 7 and 0 come back
// as A|7|0. A client that fails makes the test fail.
QStringList DocCommandsFixture::Cli(const QString& sql)
{
    const QString init = Database().InitString();
    QProcess process;
    QStringList arguments;
    QString program;
    if (GetEngine() == DbTest::Engine::SQLite)
    {
        const QRegularExpressionMatch file = QRegularExpression(QStringLiteral("Data Source=\"([^\"]+)\"")).match(init);
        EXPECT_TRUE(file.hasMatch()) << qPrintable(init);
        program = QStringLiteral("sqlite3");
        arguments << QStringLiteral("-batch") << QStringLiteral("-separator") << QStringLiteral("|") << file.captured(1)
                  << sql;
    }
    else
    {
        const QRegularExpressionMatch name = QRegularExpression(QStringLiteral("Initial Catalog=([^;]+);")).match(init);
        EXPECT_TRUE(name.hasMatch()) << "no database name in the data link";
        program = QStringLiteral("mysql");
        arguments << QStringLiteral("--batch") << QStringLiteral("--skip-column-names") << QStringLiteral("--protocol=TCP")
                  << QStringLiteral("-h") << qEnvironmentVariable("MIRENTOL_TEST_MYSQL_HOST");
        // Without a port in the environment the client uses its default.
        if (!qEnvironmentVariable("MIRENTOL_TEST_MYSQL_PORT").isEmpty())
            arguments << QStringLiteral("-P") << qEnvironmentVariable("MIRENTOL_TEST_MYSQL_PORT");
        arguments << QStringLiteral("-u") << qEnvironmentVariable("MIRENTOL_TEST_MYSQL_USER") << name.captured(1)
                  << QStringLiteral("-e") << sql;
        // The password travels in the client's environment, not on its command line.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("MIRENTOL_TEST_MYSQL_PASSWORD"));
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << qPrintable(program);
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(program) << ": " << process.readAllStandardError().constData();
    // The output ends with a line break; skipping empty parts avoids an empty last row, and a
    // statement without rows gives an empty list.
    QStringList rows = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The MariaDB client separates columns by tabs.
    for (QString& row : rows)
        row.replace(QLatin1Char('\t'), QLatin1Char('|'));
    return rows;
}

// The fixed order makes the result comparable as a list, whatever order the rows were inserted in.
QStringList DocCommandsFixture::LockRows()
{
    return Cli(QStringLiteral("SELECT BARC, KOMN, POSI, Revision, UserName FROM tqs_record_locks "
                              "ORDER BY BARC, KOMN, POSI, Revision"));
}

// Writes the lock row directly, so it can carry any user, computer and age. The time must have the
// form yyyy-MM-dd hh:mm:ss. A failed ASSERT leaves only this helper, not the calling test.
void DocCommandsFixture::ForeignLock(const TqsOrderKey& key, const QString& user, const QString& computer,
                                     const QString& time)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO tqs_record_locks (BARC, KOMN, POSI, Revision, UserName, ComputerName, "
                                    "LockingTime) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {key.BARC, key.KOMN, key.POSI, key.Revision, user, computer,
                      QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"))}));
}

// Saves a document of its own and leaves g_data alone. The loop adds devices - 1 entries to the
// new document, so 3 adds two.
bool DocCommandsFixture::StoreOrder(const TqsOrderKey& key, int writeProtected, int devices)
{
    CTqsData doc;
    doc.NewDocument(false);
    doc.m_UserName = QStringLiteral("fixture");
    CTqsProductionDb::SetOrderKey(doc, key);
    doc.m_Commission.WriteProtected = writeProtected;
    doc.m_Commission.Remarks = QStringLiteral("stored %1").arg(key.Revision);
    for (int i = 1; i < devices; ++i)
        doc.AddDevice(nullptr);
    // Every device gets values of its own, so mixed-up devices show after loading: the second has
    // TAG-2, Skala2.ska and definition id 41.
    for (int i = 0; i < doc.m_Devices.size(); ++i)
    {
        doc.m_Devices[i].TagNo = QStringLiteral("TAG-%1").arg(i + 1);
        doc.m_Devices[i].Scale.ScaleDefinitionFile = QStringLiteral("Skala%1.ska").arg(i + 1);
        doc.m_Devices[i].Scale.ScaleDefinitionId = 40 + i;
    }
    return Db().SaveOrder(&doc) == SAVE_ORDER_OK;
}

// Only fills the document; saving is left to the caller. It takes one parameter more than the fill
// function of OpenBench, so a caller wraps it in a lambda that fixes the number of devices.
void DocCommandsFixture::FillOrderWithScale(CTqsData& doc, const TqsOrderKey& key, int devices)
{
    doc.NewDocument(false);
    CTqsProductionDb::SetOrderKey(doc, key);
    for (int i = 1; i < devices; ++i)
        doc.AddDevice(nullptr);
    for (DeviceEntry& device : doc.m_Devices)
    {
        ScaleSettings& scale = device.Scale;
        scale.ScaleDefinitionFile = QStringLiteral("VX_Zeiger");
        scale.ScaleData[0].NumSubdivisions = 5;
        scale.ScaleData[0].FlowValues = {100, 55, 10};
        scale.ScaleData[0].SktValues = {95, 50, 5};
    }
}

void DocCommandsFixture::PutPointerScaleDefinition()
{
    ASSERT_TRUE(QDir().mkpath(ProgramFolder().File(QStringLiteral("Scales"))));
    // QFile::copy neither creates folders nor overwrites a file: the folder must exist by now, and
    // a second call in the same program folder fails.
    ASSERT_TRUE(QFile::copy(ShellTest::BinFolder() + QStringLiteral("Scales/VX_Zeiger.ska"),
                            ProgramFolder().File(QStringLiteral("Scales/VX_Zeiger.ska"))));
}

void DocCommandsFixture::CreateUserTable()
{
    // The statement that a new bench's database gets, on either engine.
    QString sql = QString::fromUtf8(TestSupport::ReadFile(QStringLiteral(MIRENTOL_SOURCE_DIR "/Data/schema/tqs_user.sql")));
    // Comments go first, because the statement is later cut by its last character: once trimmed,
    // that has to be the semicolon and not the end of a remark.
    sql.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    ASSERT_TRUE(sql.contains(QLatin1String("CREATE TABLE tqs_user")));
    ASSERT_TRUE(Exec(sql.trimmed().chopped(1)));
}

// The table must exist, so CreateUserTable comes first. The two rights are bound as truth values,
// so any non-zero number grants them.
void DocCommandsFixture::AddUserRow(const QString& name, const QString& level, int canRead, int canWrite)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO tqs_user (user_name, user_level, can_read_data, can_write_data) "
                                    "VALUES (?, ?, ?, ?)"),
                     {name, level, canRead != 0, canWrite != 0}));
}

QStringList DocCommandsFixture::LogLinesWith(const QString& text) const
{
    return m_folder->LogLines().filter(text);
}

namespace
{
// Runs the operator's step in the first dialog of a class that shows.
class DocDialogDriver : public QObject
{
public:
    DocDialogDriver(const char* className, QList<std::function<void(QDialog*)>> steps)
        : m_className(className), m_steps(std::move(steps))
    {
    }

    int Shown() const { return m_shown; }

    // Installed on the application, so it sees the events of all objects and picks the show events
    // of the named class or its subclasses. It returns false, so the dialog shows as usual.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->inherits(m_className) || !object->isWidgetType())
            return false;
        // Counts every showing, also those for which no step is left.
        ++m_shown;
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(object);
        // Once the steps are done, the dialog is cancelled.
        auto step = m_steps.isEmpty() ? std::function<void(QDialog*)>([](QDialog*) {}) : m_steps.takeFirst();
        // The zero timer lets the showing finish, so the step runs inside the dialog's own event
        // loop and can close it.
        QTimer::singleShot(0, this, [dialog, step] {
            if (!dialog)
                return;
            step(dialog);
            // The step may have closed or even deleted the dialog, hence the second test. One that
            // is still open is rejected, or its modal loop would hold the test forever.
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        return false;
    }

private:
    // Only the pointer is kept, so the name must outlive the driver; a string literal does.
    const char* m_className;
    QList<std::function<void(QDialog*)>> m_steps;
    int m_shown = 0;
};
} // namespace

// A new call replaces the earlier driver, with its remaining steps and its count. Steps are used
// up one per showing, in order.
void DocCommandsFixture::WhenDialogShows(const char* className, QList<std::function<void(QDialog*)>> steps)
{
    m_dialogDriver = std::make_unique<DocDialogDriver>(className, std::move(steps));
    qApp->installEventFilter(m_dialogDriver.get());
}

int DocCommandsFixture::DialogsShown() const
{
    // The cast relies on m_dialogDriver holding what WhenDialogShows put there.
    return m_dialogDriver ? static_cast<const DocDialogDriver*>(m_dialogDriver.get())->Shown() : 0;
}

// A search by KOMN can find several revisions of an order, so the row must match in column 1 and
// in column 3, the revision. If no row matches, OnChoose runs with whatever selection the dialog
// has.
void DocCommandsFixture::ChooseRecordWhenAsked(const TqsOrderKey& key)
{
    WhenDialogShows("CSelectDbRecordsDlg", {[key](QDialog* dialog) {
                        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_VK_NUMBER, key.KOMN);
                        select->Search();
                        auto* found = Platform::FindControl<QTreeWidget>(select, CSelectDbRecordsDlg::IDC_FOUND);
                        for (int row = 0; found && row < found->topLevelItemCount(); ++row)
                            if (found->topLevelItem(row)->text(1) == key.KOMN &&
                                found->topLevelItem(row)->text(3) == QString::number(key.Revision))
                                found->setCurrentItem(found->topLevelItem(row));
                        select->OnChoose();
                    }});
}

DocWindowFixture::DocWindowFixture() = default;

// Defined here, where the main window's class is complete, as destroying its unique_ptr requires.
DocWindowFixture::~DocWindowFixture() = default;

void DocWindowFixture::TearDown()
{
    // The window uses the process objects and the answerer, so it goes before the base releases
    // them.
    DestroyWindow();
    DocCommandsFixture::TearDown();
}

void DocWindowFixture::CreateWindow(const QString& commandLine)
{
    // Must be set before InitFramework, so that the program starts with it.
    App().SetCommandLine(commandLine);
    App().InitFramework();
    App().SetLanguage(QStringLiteral("de"));
    ASSERT_EQ(g_substanceDb->Open(1), S_OK) << g_substanceDb->GetErrorText().toStdString();
    m_dlg = std::make_unique<CMirentol32Dlg>(nullptr);
    ASSERT_TRUE(m_dlg->CreateIndirect(m_dlg->GetTemplate(), nullptr));
    m_dlg->show();
    Settle();
}

// The window comes last, so it starts with the orders, the user's rights and the saved settings in
// place. A failed ASSERT in a helper only leaves that helper; the wrapping macro stops this method
// too.
void DocWindowFixture::OpenBench(const QList<TqsOrderKey>& keys,
                                 const std::function<void(CTqsData&, const TqsOrderKey&)>& fill)
{
    ASSERT_NO_FATAL_FAILURE(PutPointerScaleDefinition());
    for (const TqsOrderKey& key : keys)
    {
        CTqsData doc;
        fill(doc, key);
        ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK);
    }
    CreateUserTable();
    // The row is for the user name SetUp gave the document, so the rights apply to the user
    // running the test.
    AddUserRow(g_data->m_UserName, QStringLiteral("experte"), 1, 1);
    g_settings->m_general.EnableDatabaseNavigation = true;
    ASSERT_TRUE(g_settings->Save(QString()));
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
}

void DocWindowFixture::DestroyWindow()
{
    // Makes a second call harmless: TearDown calls this even after a test has destroyed the window
    // itself.
    if (!m_dlg)
        return;
    g_bSystemShutdown = 1;
    m_dlg->close();
    m_dlg.reset();
    Settle();
    // Set back, because the flag is global and would still be on for the next window.
    g_bSystemShutdown = 0;
}

void DocWindowFixture::Settle()
{
    // One round may post events or start timers that only the next handles; the fixed five rounds
    // also end when events keep coming.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

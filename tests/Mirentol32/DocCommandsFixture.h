// The application's document and production-database commands on a real production database of
// each engine: a program folder acting as the program's (ShellFolder), the process-wide objects
// with the application object, the settings naming a data link "Produktion.udl" beside the program
// that points at the test's database, and a recording answerer for every question. The logged-in
// user is the user the tests run as.
#pragma once

#include "ProductionDbFixture.h"
#include "ShellFixture.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class CMirentol32App;
class CMirentol32Dlg;
class CProcessObjects;
class CTqsData;

class DocCommandsFixture : public ProductionDbFixture
{
public:
    // A new order with the key's numbers whose devices each have a pointer scale ("VX_Zeiger",
    // which PutPointerScaleDefinition puts beside the program) with three points.
    static void FillOrderWithScale(CTqsData& doc, const TqsOrderKey& key, int devices = 1);

protected:
    void SetUp() override;
    void TearDown() override;

    CMirentol32App& App();
    // Ends the process-wide objects of the set-up, for a test that runs the whole program
    // (ShellTest::RunProgram) in the program folder.
    void EndProcessObjects();
    ShellTest::ShellFolder& ProgramFolder() { return *m_folder; }
    ShellTest::RecordingAnswerer& Answerer() { return *m_answerer; }
    // The texts of the questions and boxes asked so far, and forgets them.
    QStringList TakeAsked();

    // Runs a query with the engine's own command-line client (sqlite3 or mysql) and answers its
    // rows, columns joined by "|".
    QStringList Cli(const QString& sql);
    // The lock rows as "BARC|KOMN|POSI|Revision|UserName", through the command-line client.
    QStringList LockRows();
    // A lock row of another user, written directly.
    void ForeignLock(const TqsOrderKey& key, const QString& user, const QString& computer = QStringLiteral("PC-7"),
                     const QString& time = QStringLiteral("2024-03-05 06:07:08"));
    // Stores a document under a key (a new default order with the key's numbers); true when saved.
    bool StoreOrder(const TqsOrderKey& key, int writeProtected = 0, int devices = 1);
    void PutPointerScaleDefinition();
    // The user table "tqs_user" as Data/schema/tqs_user.sql makes it, and its rows (user_name,
    // user_level, can_read_data, can_write_data).
    void CreateUserTable();
    void AddUserRow(const QString& name, const QString& level, int canRead, int canWrite);

    // Trace lines of the program written since the test began that contain the text.
    QStringList LogLinesWith(const QString& text) const;

    // The operator's part in the dialogs of that class (by its class name) as they show: each
    // showing takes the next step, once the dialog is up; a dialog still open afterwards, and every
    // showing after the last step, is cancelled.
    void WhenDialogShows(const char* className, QList<std::function<void(QDialog*)>> steps);
    // How often such a dialog showed since WhenDialogShows.
    int DialogsShown() const;
    // The operator's part in the record dialog (load or deletion) when it shows next: the key's VK
    // number typed and searched, the key's revision chosen and taken.
    void ChooseRecordWhenAsked(const TqsOrderKey& key);

private:
    std::unique_ptr<ShellTest::ShellFolder> m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    std::unique_ptr<ShellTest::RecordingAnswerer> m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_answererScope;
    std::unique_ptr<QObject> m_dialogDriver;
};

// The same with the main window, created as at start-up.
class DocWindowFixture : public DocCommandsFixture
{
protected:
    DocWindowFixture();
    ~DocWindowFixture() override;
    void TearDown() override;

    // The main window as the program creates it, with this command line.
    void CreateWindow(const QString& commandLine = QString());
    // A bench with the pointer scale's definition, these orders stored as fill makes them, the
    // user allowed to read and write, the record navigation on (in the settings file, as a bench
    // keeps it) and the main window created.
    void OpenBench(const QList<TqsOrderKey>& keys, const std::function<void(CTqsData&, const TqsOrderKey&)>& fill);
    // Closes the window without a question, as at the session's end, and destroys it.
    void DestroyWindow();
    // Runs the event loop until nothing is pending.
    static void Settle();

    std::unique_ptr<CMirentol32Dlg> m_dlg;
};

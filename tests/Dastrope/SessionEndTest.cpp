// The end of the desktop session while the selection program runs: the whole program in a child
// process on a program folder of the test, a selection typed, saved and (in some cases) handed over
// (a temporary copy in the temporary folder), and a real SIGTERM. The program ends by its exit
// routine without asking: what no file holds (a change since the save, a customer or reference
// typed) is in files of this end's own in the user's folder, which the next start names once, and
// nothing of the program is left in the temporary folder. Two programs ended at once keep each its
// own; two started at once name each kept file once.
#include "DastropeFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "FakeSelectionCore.h"
#include "PageResults.h"
#include "PageSubstance.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "ControlId.h"
#include "ProgramInfo.h"
#include "TqsData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace DastropeTest;

namespace
{
// Types a text into a field of the fluid page, key by key.
void TypeInto(CDastropeDlg& dialog, int id, const QString& text)
{
    QWidget* field = Platform::FindControl(dialog.SubstancePage(), id);
    ASSERT_NE(field, nullptr) << id;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QApplication::processEvents();
}

// The files of the program in a folder: the temporary copies ("TQS_...") and kept selections.
QStringList ProgramFiles(const QString& folder, const QStringList& patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files, QDir::Name);
}

QString Env(const char* name, const char* fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString::fromUtf8(fallback);
}

// What one program of a test does before the session ends.
struct ProgramRun
{
    QString tag = QStringLiteral("FT-1");
    QString customer = QStringLiteral("Stadtwerke Nord");
    QString reference = QStringLiteral("Anfrage 4711");
    QString file = QStringLiteral("Angebot.xml");
    // The tag typed after the save; empty: nothing typed after it.
    QString change;
    bool handOver = false;
};

// The program of a run in a child process on the folder; its output up to "ready <title>" (or its
// end).
class ProgramProcess
{
public:
    ProgramProcess(const DastropeFolder& folder, const QString& temporary, const ProgramRun& run)
    {
        m_child.setProcessChannelMode(QProcess::SeparateChannels);
        m_child.setWorkingDirectory(folder.Path());
        TestSupport::StartSelf(m_child, QStringLiteral("DastropeSessionEndChild.ProgramWithASelection"),
                               {{QStringLiteral("DASTROPE_TEST_SESSION_FOLDER"), folder.Path()},
                                {QStringLiteral("DASTROPE_TEST_SESSION_TAG"), run.tag},
                                {QStringLiteral("DASTROPE_TEST_SESSION_CUSTOMER"), run.customer},
                                {QStringLiteral("DASTROPE_TEST_SESSION_REFERENCE"), run.reference},
                                {QStringLiteral("DASTROPE_TEST_SESSION_FILE"), run.file},
                                {QStringLiteral("DASTROPE_TEST_SESSION_CHANGE"), run.change},
                                {QStringLiteral("DASTROPE_TEST_SESSION_HANDOVER"), run.handOver ? "1" : "0"},
                                {QStringLiteral("TMPDIR"), temporary},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
                               false);
    }
    // Waits for the program to be ready; whether it is.
    bool WaitReady()
    {
        if (!m_child.waitForStarted(10000))
            return false;
        while (!output.contains("\nready ") && !output.startsWith("ready ") &&
               m_child.state() == QProcess::Running && m_child.waitForReadyRead(60000))
            output += m_child.readAllStandardOutput();
        return output.contains("ready ");
    }
    void Terminate() { ::kill(static_cast<pid_t>(m_child.processId()), SIGTERM); }
    // Waits for the end that a session manager waits for before it kills a program; whether the
    // program ended by itself.
    bool WaitEnded()
    {
        const bool ended = m_child.waitForFinished(20000);
        if (!ended)
        {
            m_child.kill();
            m_child.waitForFinished(10000);
        }
        output += m_child.readAllStandardOutput();
        errors += m_child.readAllStandardError();
        return ended && m_child.exitStatus() == QProcess::NormalExit;
    }
    // The window title the program showed when it was ready.
    QString Title() const
    {
        const qsizetype at = output.indexOf("ready ");
        return at < 0 ? QString() : QString::fromUtf8(output.mid(at + 6).split('\n').first());
    }

    QByteArray output;
    QByteArray errors;

private:
    QProcess m_child;
};

// A kept file as the end left it: only its owner may read or write it.
void ExpectOwnerOnly(const QString& path)
{
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    EXPECT_EQ(info.st_mode & 0777, 0600u) << path.toStdString();
    EXPECT_EQ(info.st_uid, ::getuid()) << path.toStdString();
}

// The tag of a kept selection.
QString KeptTag(const QString& path)
{
    CTqsData selection;
    if (selection.ReadXml(path) != 1 || selection.m_Devices.isEmpty())
        return QStringLiteral("(not read)");
    return selection.m_Devices.first().TagNo;
}
} // namespace

// Runs only as a child of the tests below, on the program folder DASTROPE_TEST_SESSION_FOLDER: types
// a water task of 250 l/h with the tag, the customer and the reference of the environment, chooses
// the VX75-K10 on the results page, hands it over when asked (the calibration program "Mirentol" of
// the folder is started with a temporary copy) and saves it into the file named; with a change it
// then types that tag. Prints "ready <title>" and waits; prints "exit <code>" when the program has
// ended.
TEST(DastropeSessionEndChild, ProgramWithASelection)
{
    const QString folder = qEnvironmentVariable("DASTROPE_TEST_SESSION_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as a child of the session-end tests";
    const QString change = qEnvironmentVariable("DASTROPE_TEST_SESSION_CHANGE");
    const bool handOver = qEnvironmentVariableIntValue("DASTROPE_TEST_SESSION_HANDOVER") != 0;
    Platform::OverrideExecutablePath(folder + QStringLiteral("Dastrope"));
    CPageResults::SetCoreCreator([](std::unique_ptr<IMirentol32_CoreBase>& core) {
        auto fake = std::make_unique<CFakeSelectionCore>();
        fake->results["VX75*"] = {FakeDeviceResult(104, "VX75-K10", 150, 300, 15)};
        core = std::move(fake);
        return S_OK;
    });
    RecordingAnswerer answerer;
    answerer.whenAsked = [](const Platform::PromptRequest& request) {
        std::cout << "asked " << request.text.toStdString() << std::endl;
    };
    const Platform::CPromptAnswererScope scope(&answerer);
    int exitCode = -1;
    {
        CDastropeObjects objects(false);
        CDastropeApp& app = objects.App();
        bool driven = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            CDastropeDlg* dialog = app.GetMainDialog();
            if (driven || !dialog || !dialog->isVisible())
                return;
            driven = true;
            g_settings->m_tqsPath = folder + QStringLiteral("Mirentol");
            PressToolButton(*dialog, Dastrope::ID_PAGE_SUBSTANCE);
            TypeInto(*dialog, CPageSubstance::IDC_TAG_NO, Env("DASTROPE_TEST_SESSION_TAG", "FT-1"));
            TypeInto(*dialog, CPageSubstance::IDC_CUSTOMER, Env("DASTROPE_TEST_SESSION_CUSTOMER", ""));
            TypeInto(*dialog, CPageSubstance::IDC_REFERENCE, Env("DASTROPE_TEST_SESSION_REFERENCE", ""));
            for (const auto& [id, value] : {std::pair{CPageSubstance::IDC_TEMPERATURE, "20"},
                                            {CPageSubstance::IDC_PRESSURE, "1"}, {CPageSubstance::IDC_DENSITY, "1"},
                                            {CPageSubstance::IDC_VISCOSITY, "1"}, {CPageSubstance::IDC_MAX_FLOW, "250"}})
                TypeInto(*dialog, id, QLatin1String(value));
            PressToolButton(*dialog, Dastrope::ID_PAGE_RESULTS);
            CResultListCtrl& list = *dialog->ResultsPage()->ResultList();
            if (list.RowCount() > 0)
                list.SetSelectionMark(0);
            QApplication::processEvents();
            if (handOver)
            {
                PressToolButton(*dialog, Dastrope::ID_HANDOVER);
                WaitForFile(folder + QStringLiteral("started.txt"));
            }
            PickFileOnce(folder, Env("DASTROPE_TEST_SESSION_FILE", "Angebot.xml"));
            PressToolButton(*dialog, Dastrope::ID_FILE_SAVE_XML);
            if (!change.isEmpty())
            {
                PressToolButton(*dialog, Dastrope::ID_PAGE_SUBSTANCE);
                TypeInto(*dialog, CPageSubstance::IDC_TAG_NO, change);
            }
            std::cout << "ready " << dialog->windowTitle().toStdString() << std::endl;
        });
        driver.start(50);
        exitCode = RunDastropeApp(app);
    }
    std::cout << "exit " << exitCode << std::endl;
    CPageResults::SetCoreCreator({});
    Platform::OverrideExecutablePath(QString());
}

// At SIGTERM, what no file holds is kept in files of their own in the user's folder, only the user's
// to read: a change typed after the save (the selection with the tag as typed and the device chosen),
// and a customer and reference typed, which no save puts into the file (they keep the title's mark
// after the save). A selection whose save holds everything keeps nothing. Either way the program
// ends by its exit routine: the temporary copy of the hand-over is gone. The next start names what
// was kept, once, where it lies.
TEST(DastropeSessionEnd, WhatNoFileHoldsIsKeptAndTheTemporaryFilesGo)
{
    const struct
    {
        const char* name;
        const char* change;
        const char* customer;
        const char* reference;
        const char* keptTag; // none: nothing kept
    } cases[] = {
        {"changed after the save", "FT-KEPT", "Stadtwerke Nord", "Anfrage 4711", "FT-KEPT"},
        {"customer and reference typed, saved", "", "Stadtwerke Nord", "Anfrage 4711", "FT-1"},
        {"reference typed, saved", "", "", "Anfrage 4711", "FT-1"},
        {"saved whole", "", "", "", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DastropeFolder folder;
        WriteNotingCalibrationProgram(folder, folder.File(QStringLiteral("started.txt")));
        TestSupport::TempDir temporary;
        ProgramRun run;
        run.change = QString::fromUtf8(c.change);
        run.customer = QString::fromUtf8(c.customer);
        run.reference = QString::fromUtf8(c.reference);
        run.handOver = true;
        ProgramProcess program(folder, temporary.Path(), run);
        ASSERT_TRUE(program.WaitReady()) << program.output.constData() << program.errors.constData();
        EXPECT_FALSE(program.output.contains("asked ")) << program.output.constData();
        // Work that no file holds marks the title.
        EXPECT_EQ(program.Title(), QStringLiteral("DASTROPE - Angebot.xml") + (c.keptTag ? "*" : ""));
        ASSERT_EQ(ProgramFiles(temporary.Path(), {QStringLiteral("TQS_*")}).size(), 1)
            << "the hand-over's copy";

        program.Terminate();
        EXPECT_TRUE(program.WaitEnded()) << program.output.constData() << program.errors.constData();
        EXPECT_TRUE(program.output.contains("exit 0\n")) << program.output.constData();
        EXPECT_FALSE(program.output.contains("asked ")) << "nobody is asked at the session's end\n"
                                                        << program.output.constData();
        EXPECT_EQ(ProgramFiles(temporary.Path(), {QStringLiteral("*")}), QStringList()) << "the temporary folder";
        EXPECT_EQ(ProgramFiles(folder.Path(), {QStringLiteral("Dastrope_Kept*")}), QStringList())
            << "nothing is kept where other users look";

        const QStringList kept = ProgramFiles(folder.KeptFolder(), {QStringLiteral("Dastrope_Kept_*")});
        if (!c.keptTag)
        {
            EXPECT_EQ(kept, QStringList());
            EXPECT_TRUE(RunDastrope(folder).asked.isEmpty());
            continue;
        }
        const bool texts = *c.customer || *c.reference;
        ASSERT_EQ(kept.size(), texts ? 2 : 1) << kept.join(QLatin1Char(' ')).toStdString();
        const QStringList selections = kept.filter(QStringLiteral(".xml"));
        ASSERT_EQ(selections.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
        const QString selection = folder.KeptFolder() + selections.first();
        ExpectOwnerOnly(selection);
        EXPECT_EQ(KeptTag(selection), QString::fromUtf8(c.keptTag));
        CTqsData document;
        ASSERT_EQ(document.ReadXml(selection), 1);
        EXPECT_DOUBLE_EQ(document.m_Calculations.value(0).Flow[0].MaxFlow.Value, 250.0);
        EXPECT_EQ(document.m_DeviceData.DeviceDataId, 104) << "the device chosen";
        if (texts)
        {
            // The customer and the reference, which the file does not carry, beside it under its stem.
            const QString textFile = KeptStem(selection) + QStringLiteral(".txt");
            ExpectOwnerOnly(textFile);
            const QString text = QString::fromUtf8(TestSupport::ReadFile(textFile));
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.customer))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.reference))) << text.toStdString();
        }

        // The next start names the files where they lie; the start after it has nothing to name.
        const DastropeRun next = RunDastrope(folder);
        ASSERT_TRUE(next.mainDialogShown);
        ASSERT_EQ(next.asked.size(), 1);
        for (const QString& file : kept)
            EXPECT_TRUE(next.asked.first().text.contains(folder.KeptFolder() + file))
                << next.asked.first().text.toStdString();
        EXPECT_EQ(ProgramFiles(folder.KeptFolder(), {QStringLiteral("Dastrope_Kept_*")}), kept);
        EXPECT_TRUE(RunDastrope(folder).asked.isEmpty());
    }
}

// Two programs of one user on one program folder, one SIGTERM to both at once (as at a log-out):
// each keeps its own selection and its own texts in files of their own, each pair under one stem,
// and the next start names all four.
TEST(DastropeSessionEnd, TwoProgramsEndedTogetherKeepEachItsOwnSelectionAndTexts)
{
    DastropeFolder folder;
    TestSupport::TempDir temporary;
    const struct
    {
        const char* tag;
        const char* customer;
    } programs[] = {{"FT-A", "Kunde A"}, {"FT-B", "Kunde B"}};
    std::vector<std::unique_ptr<ProgramProcess>> running;
    for (const auto& p : programs)
    {
        ProgramRun run;
        run.tag = QString::fromUtf8(p.tag);
        run.customer = QString::fromUtf8(p.customer);
        run.reference = QStringLiteral("Anfrage ") + run.tag;
        run.file = QStringLiteral("Angebot_%1.xml").arg(run.tag);
        run.change = run.tag + QStringLiteral("-neu");
        running.push_back(std::make_unique<ProgramProcess>(folder, temporary.Path(), run));
    }
    for (const auto& program : running)
        ASSERT_TRUE(program->WaitReady()) << program->output.constData() << program->errors.constData();
    for (const auto& program : running)
        program->Terminate();
    for (const auto& program : running)
    {
        EXPECT_TRUE(program->WaitEnded()) << program->output.constData() << program->errors.constData();
        EXPECT_TRUE(program->output.contains("exit 0\n")) << program->output.constData();
    }

    const QStringList selections = ProgramFiles(folder.KeptFolder(), {QStringLiteral("Dastrope_Kept_*.xml")});
    const QStringList texts = ProgramFiles(folder.KeptFolder(), {QStringLiteral("Dastrope_Kept_*.txt")});
    ASSERT_EQ(selections.size(), 2) << selections.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char(' ')).toStdString();
    QStringList tags;
    for (const QString& name : selections)
    {
        const QString selection = folder.KeptFolder() + name;
        ExpectOwnerOnly(selection);
        const QString tag = KeptTag(selection);
        tags << tag;
        const QString textFile = KeptStem(selection) + QStringLiteral(".txt");
        ExpectOwnerOnly(textFile);
        const QString text = QString::fromUtf8(TestSupport::ReadFile(textFile));
        const QString program = tag.section(QLatin1Char('-'), 1, 1);
        EXPECT_TRUE(text.contains(QStringLiteral("Kunde ") + program) &&
                    text.contains(QStringLiteral("Anfrage FT-") + program))
            << tag.toStdString() << " beside\n"
            << text.toStdString();
    }
    tags.sort();
    EXPECT_EQ(tags, (QStringList{QStringLiteral("FT-A-neu"), QStringLiteral("FT-B-neu")}));

    const DastropeRun next = RunDastrope(folder);
    ASSERT_EQ(next.asked.size(), 1);
    for (const QString& file : selections + texts)
        EXPECT_TRUE(next.asked.first().text.contains(folder.KeptFolder() + file))
            << next.asked.first().text.toStdString();
}

// The start names the kept files of its user only, each once, where it lies: another user's in a
// shared program folder are not named, nor are files that an earlier start named under their
// moment; the program's earlier single kept file of this user is.
TEST(DastropeSessionEnd, TheStartNamesOnlyItsUsersKeptFilesOnce)
{
    DastropeFolder folder;
    const QString own =
        folder.Write(QStringLiteral("Dastrope_Kept_2026-03-02_08-15-00_1.xml"), "<Mirentol32/>");
    const QString ownText =
        folder.Write(QStringLiteral("Dastrope_Kept_2026-03-02_08-15-00_1.txt"), "Kunde:\nMeier\n");
    const QString single = folder.Write(QStringLiteral("Dastrope_Kept.xml"), "<Mirentol32/>");
    const QString namedBefore =
        folder.Write(QStringLiteral("Dastrope_Kept_2026-01-05_17-00-00.xml"), "<Mirentol32/>");
    QString others;
    if (TestSupport::NobodyAvailable())
    {
        others = folder.Write(QStringLiteral("Dastrope_Kept_2026-03-02_08-15-00_2.xml"), "<Mirentol32/>");
        ASSERT_EQ(
            ::chown(QFile::encodeName(others).constData(), TestSupport::NobodyUid, TestSupport::NobodyUid),
            0);
    }
    const DastropeRun first = RunDastrope(folder);
    ASSERT_EQ(first.asked.size(), 1);
    const QString text = first.asked.first().text;
    for (const QString& named : {own, ownText, single})
        EXPECT_TRUE(text.contains(named)) << named.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(namedBefore)) << text.toStdString();
    if (!others.isEmpty())
    {
        EXPECT_FALSE(text.contains(others)) << "another user's file\n" << text.toStdString();
    }
    for (const QString& file : {own, ownText, single, namedBefore})
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(RunDastrope(folder).asked.isEmpty()) << "named once";
}

namespace
{
// The files of a folder whose names start with the prefix, but for the one of this process.
QStringList OthersSignals(const QString& folder, const QString& prefix)
{
    QStringList others;
    for (const QString& name : QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files))
        if (name != prefix + QString::number(::getpid()))
            others << name;
    return others;
}

// Leaves a signal of this process in the folder.
void Signal(const QString& folder, const QString& prefix, const QByteArray& content = {})
{
    QFile file(folder + QLatin1Char('/') + prefix + QString::number(::getpid()));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}
} // namespace

// Runs only as a child of the test below: a start of the program on a program folder of its own and
// the user's data folder DASTROPE_TEST_START_DATA. Its box about kept files is read (and written to
// "box-<pid>" in DASTROPE_TEST_START_SIGNALS) as a person reads it, until the other start has named
// something or shown its main dialog, which it notes as "shown-<pid>".
TEST(DastropeStartChild, StartNamingKeptFiles)
{
    const QString data = qEnvironmentVariable("DASTROPE_TEST_START_DATA");
    const QString signalFolder = qEnvironmentVariable("DASTROPE_TEST_START_SIGNALS");
    if (data.isEmpty() || signalFolder.isEmpty())
        GTEST_SKIP() << "runs only as a child of the start tests";
    DastropeFolder folder;
    const TestSupport::ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data).constData());
    DastropeRunOptions options;
    options.whenAsked = [&signalFolder](const Platform::PromptRequest& request)
    {
        Signal(signalFolder, QStringLiteral("box-"), request.text.toUtf8());
        QElapsedTimer reading;
        reading.start();
        while (OthersSignals(signalFolder, QStringLiteral("box-")).isEmpty() &&
               OthersSignals(signalFolder, QStringLiteral("shown-")).isEmpty() && reading.elapsed() < 30000)
            QThread::msleep(10);
    };
    options.whileShown = [&signalFolder](CDastropeApp&, CDastropeDlg&) { Signal(signalFolder, QStringLiteral("shown-")); };
    const DastropeRun run = RunDastrope(folder, options);
    EXPECT_TRUE(run.mainDialogShown);
}

// Two programs of one user started at the same moment (as a desktop session restores them) find the
// same kept files of earlier ends: each file is named once, by one of them, in one box whose words
// fit one selection or several. A start after them names nothing.
TEST(DastropeSessionEnd, TwoProgramsStartedTogetherNameEachKeptFileOnce)
{
    const struct
    {
        const char* name;
        int selections;
        const char* words; // how the box begins
    } cases[] = {
        {"one kept selection", 1, "Beim Ende einer früheren Sitzung war nicht alles gespeichert. Die Auswahl wurde aufbewahrt in\n"},
        {"two kept selections", 2, "Beim Ende früherer Sitzungen war nicht alles gespeichert. Die Auswahlen wurden aufbewahrt in\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DastropeFolder folder;
        ASSERT_TRUE(QDir().mkpath(folder.KeptFolder()));
        QStringList kept;
        for (int n = 1; n <= c.selections; ++n)
        {
            const QString stem = folder.KeptFolder() + QStringLiteral("Dastrope_Kept_2026-03-02_08-15-0%1_1").arg(n);
            QFile selection(stem + QStringLiteral(".xml"));
            QFile text(stem + QStringLiteral(".txt"));
            ASSERT_TRUE(selection.open(QIODevice::WriteOnly) && selection.write("<Mirentol32/>") > 0);
            ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("Kunde:\nMeier\n") > 0);
            kept << selection.fileName() << text.fileName();
        }
        TestSupport::TempDir signalFolder;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 2; ++i)
        {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setWorkingDirectory(folder.Path());
            TestSupport::StartSelf(*starts.back(), QStringLiteral("DastropeStartChild.StartNamingKeptFiles"),
                                   {{QStringLiteral("DASTROPE_TEST_START_DATA"), folder.Path() + QStringLiteral("data")},
                                    {QStringLiteral("DASTROPE_TEST_START_SIGNALS"), signalFolder.Path()}});
        }
        for (const auto& start : starts)
        {
            EXPECT_TRUE(start->waitForFinished(90000));
            EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(start->exitCode(), 0);
        }
        QStringList boxes;
        for (const QString& name : QDir(signalFolder.Path()).entryList({QStringLiteral("box-*")}, QDir::Files))
            boxes << QString::fromUtf8(TestSupport::ReadFile(signalFolder.File(name)));
        ASSERT_EQ(boxes.size(), 1) << "named by one start\n" << boxes.join(QStringLiteral("\n----\n")).toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.words))) << boxes.first().toStdString();
        for (const QString& file : kept)
            EXPECT_EQ(boxes.first().count(file), 1) << file.toStdString() << "\n" << boxes.first().toStdString();
        EXPECT_TRUE(RunDastrope(folder).asked.isEmpty()) << "named once";
    }
}

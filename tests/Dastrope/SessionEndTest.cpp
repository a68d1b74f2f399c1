// The end of the desktop session while the selection program runs: the whole program in a child
// process on a program folder of the test, a selection typed and handed over (a temporary copy in
// the temporary folder), then changed, and a real SIGTERM. The program ends by its exit routine
// without asking: the changed selection is in a file of its own, which the next start names, and
// nothing of the program is left in the temporary folder.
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
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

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
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QApplication::processEvents();
}

// The files of the program in a folder: the temporary copies ("TQS_...") and kept selections.
QStringList ProgramFiles(const QString& folder, const QStringList& patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files);
}
} // namespace

// Runs only as a child of the test below, on the program folder DASTROPE_TEST_SESSION_FOLDER: types
// a water task of 250 l/h with the tag "FT-1", the customer "Stadtwerke Nord" and the reference
// "Anfrage 4711", chooses the VX75-K10 on the results page and hands it
// over (the calibration program "Mirentol" of the folder is started with a temporary copy) and saves
// it as "Angebot.xml"; with
// DASTROPE_TEST_SESSION_CHANGE it then types the tag "FT-KEPT". Prints "ready <title>" and waits;
// prints "exit <code>" when the program has ended.
TEST(DastropeSessionEndChild, ProgramWithASelection)
{
    const QString folder = qEnvironmentVariable("DASTROPE_TEST_SESSION_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as a child of the session-end test";
    const bool change = qEnvironmentVariableIntValue("DASTROPE_TEST_SESSION_CHANGE") != 0;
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
            TypeInto(*dialog, CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-1"));
            TypeInto(*dialog, CPageSubstance::IDC_CUSTOMER, QStringLiteral("Stadtwerke Nord"));
            TypeInto(*dialog, CPageSubstance::IDC_REFERENCE, QStringLiteral("Anfrage 4711"));
            for (const auto& [id, value] : {std::pair{CPageSubstance::IDC_TEMPERATURE, "20"},
                                            {CPageSubstance::IDC_PRESSURE, "1"}, {CPageSubstance::IDC_DENSITY, "1"},
                                            {CPageSubstance::IDC_VISCOSITY, "1"}, {CPageSubstance::IDC_MAX_FLOW, "250"}})
                TypeInto(*dialog, id, QLatin1String(value));
            PressToolButton(*dialog, Dastrope::ID_PAGE_RESULTS);
            CResultListCtrl& list = *dialog->ResultsPage()->ResultList();
            if (list.RowCount() > 0)
                list.SetSelectionMark(0);
            QApplication::processEvents();
            PressToolButton(*dialog, Dastrope::ID_HANDOVER);
            WaitForFile(folder + QStringLiteral("started.txt"));
            PickFileOnce(folder, QStringLiteral("Angebot.xml"));
            PressToolButton(*dialog, Dastrope::ID_FILE_SAVE_XML);
            if (change)
            {
                PressToolButton(*dialog, Dastrope::ID_PAGE_SUBSTANCE);
                TypeInto(*dialog, CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-KEPT"));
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

// A changed selection at SIGTERM is written into a file of its own beside the program, which holds
// what was typed and the device chosen; the next start names that file once, under a name that the
// next session's end does not write over. An unchanged one writes nothing. Either way the program
// ends by its exit routine: the temporary copy of the hand-over is gone.
TEST(DastropeSessionEnd, AChangedSelectionIsKeptAndTheTemporaryFilesGo)
{
    for (const bool change : {true, false})
    {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        DastropeFolder folder;
        WriteNotingCalibrationProgram(folder, folder.File(QStringLiteral("started.txt")));
        TestSupport::TempDir temporary;
        TestSupport::TempDir runtime;
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setWorkingDirectory(folder.Path());
        TestSupport::StartSelf(child, QStringLiteral("DastropeSessionEndChild.ProgramWithASelection"),
                               {{QStringLiteral("DASTROPE_TEST_SESSION_FOLDER"), folder.Path()},
                                {QStringLiteral("DASTROPE_TEST_SESSION_CHANGE"), change ? "1" : "0"},
                                {QStringLiteral("TMPDIR"), temporary.Path()},
                                {QStringLiteral("XDG_RUNTIME_DIR"), runtime.Path()},
                                {QStringLiteral("XDG_DATA_HOME"), runtime.Path()},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
                               false);
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (!output.contains("\nready ") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready ")) << output.constData() << child.readAllStandardError().constData();
        EXPECT_FALSE(output.contains("asked ")) << output.constData();
        EXPECT_EQ(output.contains("ready DASTROPE - Angebot.xml*"), change) << output.constData();
        const QStringList handedOver = ProgramFiles(temporary.Path(), {QStringLiteral("TQS_*")});
        ASSERT_EQ(handedOver.size(), 1) << "the hand-over's temporary copy";

        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
        // A session manager waits some tens of seconds before it kills a program.
        const bool ended = child.waitForFinished(20000);
        if (!ended)
        {
            child.kill();
            child.waitForFinished(10000);
        }
        output += child.readAllStandardOutput();
        EXPECT_TRUE(ended) << output.constData();
        EXPECT_TRUE(output.contains("exit 0\n")) << output.constData() << child.readAllStandardError().constData();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_FALSE(output.contains("asked ")) << "nobody is asked at the session's end\n" << output.constData();
        EXPECT_EQ(ProgramFiles(temporary.Path(), {QStringLiteral("*")}), QStringList()) << "the temporary folder";

        const QString kept = folder.File(QLatin1String(kKeptSelectionName));
        ASSERT_EQ(QFile::exists(kept), change);
        if (!change)
        {
            const DastropeRun next = RunDastrope(folder);
            EXPECT_TRUE(next.asked.isEmpty());
            continue;
        }
        CTqsData selection;
        ASSERT_EQ(selection.ReadXml(kept), 1);
        ASSERT_FALSE(selection.m_Devices.isEmpty());
        EXPECT_EQ(selection.m_Devices.first().TagNo, QStringLiteral("FT-KEPT"));
        EXPECT_DOUBLE_EQ(selection.m_Calculations.value(0).Flow[0].MaxFlow.Value, 250.0);
        EXPECT_EQ(selection.m_DeviceData.DeviceDataId, 104) << "the device chosen";
        // The customer and the reference, which the file does not carry, beside it.
        const QString customer = QString::fromUtf8(TestSupport::ReadFile(folder.File(QLatin1String(kKeptCustomerName))));
        EXPECT_TRUE(customer.contains(QStringLiteral("Stadtwerke Nord"))) << customer.toStdString();
        EXPECT_TRUE(customer.contains(QStringLiteral("Anfrage 4711"))) << customer.toStdString();

        // The next start names the file; the start after it has nothing to name.
        const DastropeRun next = RunDastrope(folder);
        ASSERT_TRUE(next.mainDialogShown);
        const QStringList named = ProgramFiles(folder.Path(), {QStringLiteral("Dastrope_Kept_*")});
        ASSERT_EQ(named.size(), 2) << named.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFile::exists(kept));
        ASSERT_EQ(next.asked.size(), 1);
        for (const QString& file : named)
            EXPECT_TRUE(next.asked.first().text.contains(folder.File(file))) << next.asked.first().text.toStdString();
        EXPECT_TRUE(RunDastrope(folder).asked.isEmpty());
    }
}

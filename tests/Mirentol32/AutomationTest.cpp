// The automation run's command line and its step machine. The machine runs against a stand-in for
// the program (main window, record commands, transmitter page) whose pages answer each command
// with success, failure or silence by posting the step messages as the real pages do; its budgets
// are cut to milliseconds.
#include "HochtankAutomation.h"

#include "BusyWork.h"

#include "DialogLayoutCheck.h"
#include "MessageVocabulary.h"
#include "RecordingAnswerer.h"

#include "ControlId.h"
#include "DialogTemplate.h"
#include "XMessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

// ---- Command line -----------------------------------------------------------------------------------

TEST(AutomationCommandLine, WordsGiveTheKeyAndTheDevice)
{
    const struct
    {
        const char* name;
        QStringList words;
        bool accepted;
        const char* barc;
        const char* komn;
        int posi;
        int device;
        const char* keyText;
    } cases[] = {
        {"the operator's example", {"--automation", "--panumber=\"4711\"", "--vknumber=0815", "--pos=10", "--device=2"},
         true, "4711", "0815", 10, 1, "PA: 4711, VK: 0815, POS: 010"},
        {"prefixes and the marker in any case, no device: the first", {"--PANUMBER=4711", "--Pos=7", "--AUTOMATION"},
         true, "4711", "", 7, 0, "PA: 4711, VK: , POS: 007"},
        {"quotes only off the ends", {"--automation", "--vknumber=\"\"K\"7\"\"", "--pos=1"}, true, "", "K\"7", 1, 0,
         "PA: , VK: K\"7, POS: 001"},
        {"a later word overwrites", {"--automation", "--panumber=1", "--pos=3", "--panumber=2", "--pos=4", "--device=5", "--device=3"},
         true, "2", "", 4, 2, "PA: 2, VK: , POS: 004"},
        {"a word matches one prefix only", {"--automation", "--panumber=--vknumber=9", "--pos=0"}, true,
         "--vknumber=9", "", 0, 0, "PA: --vknumber=9, VK: , POS: 000"},
        {"other words and a bare prefix are ignored", {"--automation", "--vknumber=", "x", "--pos=65535", "--device=-1"},
         true, "", "", 65535, -2, "PA: , VK: , POS: 65535"},
        {"a device that is no number counts as 0", {"--automation", "--pos=5", "--device=zwei"}, true, "", "", 5, -1,
         "PA: , VK: , POS: 005"},
        {"a device read up to its first other character", {"--automation", "--pos=5", "--device=12b"}, true, "", "", 5,
         11, "PA: , VK: , POS: 005"},
        {"no position behind the prefix", {"--automation", "--panumber=4711", "--pos="}, false, "4711", "", 0, 0, nullptr},
        {"no position at all", {"--automation", "--panumber=4711", "--vknumber=0815"}, false, "4711", "0815", 0, 0, nullptr},
        {"a position beyond 16 bits would name another position", {"--automation", "--pos=65546"}, false, "", "", 0, 0, nullptr},
        {"a position that is no whole number", {"--automation", "--pos=12ab"}, false, "", "", 0, 0, nullptr},
        {"a negative position", {"--automation", "--pos=-1"}, false, "", "", 0, 0, nullptr},
        {"an invalid position after a valid one", {"--automation", "--pos=12", "--pos=x"}, false, "", "", 12, 0, nullptr},
        {"no marker", {"--panumber=4711", "--pos=10"}, false, "4711", "", 10, 0, nullptr},
        {"the marker only as a whole word", {"--automation=1", "--pos=10"}, false, "", "", 10, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHochtankAutomation automation(nullptr);
        EXPECT_EQ(automation.ParseCommandLine(c.words) != 0, c.accepted);
        const TqsOrderKey& key = automation.GetOrderKey();
        EXPECT_EQ(key.BARC, QString::fromUtf8(c.barc));
        EXPECT_EQ(key.KOMN, QString::fromUtf8(c.komn));
        EXPECT_EQ(key.Revision, 0);
        if (c.accepted)
        {
            EXPECT_EQ(key.POSI, c.posi);
            EXPECT_EQ(automation.GetDeviceIndex(), c.device);
            EXPECT_EQ(key.Format(), QString::fromUtf8(c.keyText));
        }
    }
}

TEST(AutomationCommandLine, KeyTextNamesTheRevisionOnlyWhenSet)
{
    const struct
    {
        TqsOrderKey key;
        const char* text;
    } cases[] = {
        {{QStringLiteral("4711"), QStringLiteral("0815"), 10, 0}, "PA: 4711, VK: 0815, POS: 010"},
        {{QStringLiteral("4711"), QStringLiteral("0815"), 10, 3}, "PA: 4711, VK: 0815, POS: 010, rev: 3"},
        {{QStringLiteral("Ä-1"), QString(), 1234, -1}, "PA: Ä-1, VK: , POS: 1234, rev: -1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key.Format(), QString::fromUtf8(c.text));
}

// ---- Step machine -----------------------------------------------------------------------------------

// How a stand-in page answers a command.
enum class PageAnswer
{
    Success,
    Failure,
    Silence
};

// The program as the run sees it. Its pages answer the commands the run posts by posting the step
// messages to the thread dialogs, as the transmitter page and its protocol page do.
class AutomationFakeHost : public CAutomationHost
{
public:
    bool IsMainWindowReady() override { return mainWindowReady; }
    bool IsTransmitterPageActive() override { return transmitterPageActive; }
    void ActivateTransmitterPage() override
    {
        calls << QStringLiteral("activate");
        // The page switch counts as command 0 once the run's handler has returned.
        QTimer::singleShot(0, [this] {
            if (onCommand)
                onCommand(0);
        });
        if (otherPages > 0)
        {
            // Other pages show first, one each few ticks.
            for (int i = 1; i <= otherPages; ++i)
                QTimer::singleShot(i * 3 * AutomationBudgets::Current().tickMs, [] { Post(MirentolMessage::UpdatedActiveDialog); });
        }
        if (answers.count(0) && answers.at(0) == PageAnswer::Silence)
            return;
        const int delay = otherPages * 3 * AutomationBudgets::Current().tickMs + 1;
        QTimer::singleShot(delay, [this] {
            transmitterPageActive = true;
            Post(MirentolMessage::UpdatedActiveDialog);
        });
    }
    int CanReadProductionDb() override { return canRead; }
    int LoadRecord(const TqsOrderKey& key, int lock) override
    {
        calls << QStringLiteral("load %1 lock %2").arg(key.Format()).arg(lock);
        return loadResult;
    }
    int SaveRecord(int interactive) override
    {
        calls << QStringLiteral("save %1").arg(interactive);
        if (onSave)
            onSave();
        return saveResult;
    }
    int DeviceCount() override { return devices; }
    int CurrentDevice() override { return current; }
    void SelectDevice(int index) override
    {
        calls << QStringLiteral("select %1").arg(index);
        if (selectionWorks)
            current = index;
    }
    bool HasLoadedModule() override { return moduleLoaded; }
    BOOL StartLinearization() override
    {
        calls << QStringLiteral("linearize");
        return linearizationStarts;
    }
    DeviceLeft EndInterruptedRun() override
    {
        calls << QStringLiteral("end interrupted run");
        if (onEndInterrupted)
            onEndInterrupted();
        return moduleLoaded ? DeviceLeft::Closed : DeviceLeft::NoModule;
    }
    QString ProtectionWarning() override { return protectionWarning; }
    // The commands are posted: the page takes them once the run's handler has returned.
    void PostProtocolCommand(UINT id) override
    {
        calls << QStringLiteral("protocol %1").arg(id);
        QTimer::singleShot(0, [this, id] { Respond(id); });
    }
    void PostTransmitterCommand(UINT id) override
    {
        calls << QStringLiteral("transmitter %1").arg(id);
        QTimer::singleShot(0, [this, id] { Respond(id); });
    }
    void QuitProgram() override { calls << QStringLiteral("quit"); }

    static void Post(MirentolMessage message, WPARAM w = 0, LPARAM l = 0)
    {
        CThreadDialog::PostToAllThreadDialogs(MessageId(message), w, l);
    }

    // Page answers by command (0: the page switch); success when not named.
    std::map<UINT, PageAnswer> answers;
    // wParam of "MSG_LOADED_TRANSMITTER": 1, the run reads; 0, the page has started the read.
    WPARAM loadedNeedsRead = 1;
    // lParam of "MSG_LOADED_TRANSMITTER" when the detection fails (LoadedTransmitterFailure).
    LPARAM detectionFailure = 0;
    // lParam of "MSG_READ_TRANSMITTER": 1, the page has started the transfer itself.
    LPARAM readStartedTransfer = 0;
    // Called when a command arrives, before the page answers.
    std::function<void(UINT)> onCommand;
    std::function<void()> onEndInterrupted;
    // Runs inside the save (the program's save waits on a worker, its windows answering).
    std::function<void()> onSave;
    int otherPages = 0;
    bool mainWindowReady = true;
    bool transmitterPageActive = false;
    int canRead = 1;
    int loadResult = 1;
    int saveResult = 1;
    int devices = 2;
    int current = 0;
    bool selectionWorks = true;
    bool moduleLoaded = true;
    BOOL linearizationStarts = TRUE;
    // What the module says of a device its closing could not protect again.
    QString protectionWarning;
    QStringList calls;

private:
    void Respond(UINT id)
    {
        if (onCommand)
            onCommand(id);
        const PageAnswer answer = answers.count(id) ? answers.at(id) : PageAnswer::Success;
        if (answer == PageAnswer::Silence)
            return;
        const WPARAM ok = answer == PageAnswer::Success ? 1 : 0;
        switch (id)
        {
        case CHochtankAutomation::ID_AUTO_DETECT:
            Post(MirentolMessage::LoadedTransmitter, loadedNeedsRead, detectionFailure);
            if (detectionFailure != 0)
                break;
            // Without the run's command the page reads on its own.
            if (loadedNeedsRead == 0)
                Respond(CHochtankAutomation::ID_READ);
            break;
        case CHochtankAutomation::ID_READ:
            Post(MirentolMessage::ReadTransmitter, ok, ok ? readStartedTransfer : 0);
            if (ok && readStartedTransfer)
                Respond(CHochtankAutomation::ID_TO_TRANSMITTER);
            break;
        case CHochtankAutomation::ID_TO_TRANSMITTER:
            Post(MirentolMessage::TransferredTransmitterData);
            break;
        case CHochtankAutomation::ID_WRITE:
            Post(MirentolMessage::WrittenTransmitter, ok);
            break;
        case CHochtankAutomation::ID_TO_DOCUMENT:
            Post(MirentolMessage::TransferredTransmitterDataToTqs);
            break;
        default:
            break;
        }
    }
};

class AutomationSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = AutomationBudgets::Current();
        AutomationBudgets& budgets = AutomationBudgets::Current();
        budgets.tickMs = 5;
        // No step runs out of its budget on a busy machine unless a test shortens it for the step it
        // leaves without an answer.
        std::fill(std::begin(budgets.ticks), std::end(budgets.ticks), kLongBudget);
        budgets.mainWindowWaitMs = 60;
        budgets.mainWindowPollMs = 5;
    }
    void TearDown() override
    {
        CThreadDialog::CloseAllThreadDialogs();
        AutomationBudgets::Current() = m_saved;
    }

    // A run of the command line, listed and started as the main window does it; the test's
    // changes to the run before its start.
    CHochtankAutomation* Begin(const QStringList& words = DefaultWords())
    {
        m_automation = new CHochtankAutomation(nullptr, &m_host);
        EXPECT_TRUE(m_automation->ParseCommandLine(words));
        CThreadDialog::AddThreadDialog(m_automation);
        m_automation->Start();
        return m_automation;
    }
    // Runs the events until the run's dialog has ended (at most ten seconds).
    bool RunToEnd()
    {
        QPointer<CHochtankAutomation> automation = m_automation;
        QElapsedTimer clock;
        clock.start();
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [automation] {
            if (automation && automation->IsInModalLoop())
            {
                ADD_FAILURE() << "the run did not end";
                automation->EndDialog(IDCANCEL);
            }
        });
        guard.start(10000);
        while (clock.elapsed() < 11000 && automation && (automation->IsThreadRunning() || automation->IsInModalLoop()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Messages still on their way find the run ended.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return automation && !automation->IsThreadRunning();
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const Platform::PromptRequest& r : m_answerer.asked)
            texts << r.text;
        return texts;
    }
    // The budget the run keeps while it waits in the state.
    static AutomationBudgets::Step StepOfState(int state)
    {
        switch (state)
        {
        case CHochtankAutomation::StateSelectDevice:
            return AutomationBudgets::ModuleDetection;
        case CHochtankAutomation::StateReading:
            return AutomationBudgets::Read;
        case CHochtankAutomation::StateUpdating:
            return AutomationBudgets::Transfer;
        case CHochtankAutomation::StateWriting:
            return AutomationBudgets::Write;
        case CHochtankAutomation::StateSaving:
            return AutomationBudgets::TransferToDocument;
        default:
            return AutomationBudgets::ActivePage;
        }
    }
    static QStringList DefaultWords()
    {
        return {"--automation", "--panumber=\"4711\"", "--vknumber=0815", "--pos=10", "--device=2"};
    }
    static QStringList FullRun()
    {
        return {"load PA: 4711, VK: 0815, POS: 010 lock 1", "select 1", "activate", "protocol 310",
                "transmitter 32773", "transmitter 32775", "linearize", "transmitter 32774", "transmitter 32776",
                "save 0", "quit"};
    }

    // Nine and a half seconds of 5 ms ticks: longer than any answer takes, shorter than the guard of RunToEnd.
    static constexpr int kLongBudget = 1900;

    AutomationBudgets m_saved;
    AutomationFakeHost m_host;
    TestSupport::RecordingAnswerer m_answerer;
    Platform::CPromptAnswererScope m_scope{&m_answerer};
    CHochtankAutomation* m_automation = nullptr;
};

TEST_F(AutomationSteps, AFullRunSavesTheRecordAndEndsTheProgramWithoutAQuestion)
{
    const struct
    {
        const char* name;
        QStringList words;
        int current;
        QStringList calls;
    } cases[] = {
        {"another device is current: it is selected", DefaultWords(), 0, FullRun()},
        {"the device is already current: no selection",
         {"--automation", "--panumber=\"4711\"", "--vknumber=0815", "--pos=10", "--device=2"}, 1,
         [] {
             QStringList calls = FullRun();
             calls.removeAll(QStringLiteral("select 1"));
             return calls;
         }()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host = AutomationFakeHost();
        m_answerer.asked.clear();
        m_host.current = c.current;
        QString stateOnScreen;
        QString stepOnScreen;
        bool layoutChecked = false;
        m_host.onCommand = [&](UINT id) {
            if (id != CHochtankAutomation::ID_AUTO_DETECT || layoutChecked)
                return;
            layoutChecked = true;
            // The first line names the state, the second the step (with its countdown).
            stateOnScreen = Controls::GetDlgItemText(m_automation, CHochtankAutomation::IDC_STATE);
            stepOnScreen = Controls::GetDlgItemText(m_automation, CHochtankAutomation::IDC_STEP);
            EXPECT_TRUE(m_automation->isVisible());
            EXPECT_EQ(m_automation->windowTitle(), QStringLiteral("Umrechnungs Assistent"));
            EXPECT_EQ(TestSupport::DialogLayoutProblems(m_automation), QStringList());
            EXPECT_TRUE(TestSupport::SaveScreenshot(m_automation, QStringLiteral("HochtankAutomation")));
        };
        CHochtankAutomation* automation = Begin(c.words);
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(m_host.calls, c.calls);
        EXPECT_EQ(stateOnScreen, QStringLiteral("selecting HART device"));
        EXPECT_TRUE(stepOnScreen.startsWith(QStringLiteral("auto-selecting transmitter"))) << qPrintable(stepOnScreen);
        EXPECT_TRUE(m_answerer.asked.isEmpty()) << qPrintable(BoxTexts().join('\n'));
        EXPECT_EQ(automation->result(), IDOK);
        EXPECT_EQ(automation->GetState(), CHochtankAutomation::StateSaving);
        EXPECT_EQ(automation->GetLastStep(), QStringLiteral("finishing automation"));
        EXPECT_FALSE(automation->IsStepTimerRunning());
        // Still listed: the pages keep leaving out their questions.
        EXPECT_TRUE(CThreadDialog::IsAutomationDialogOpen());
        CThreadDialog::CloseAllThreadDialogs();
    }
}

TEST_F(AutomationSteps, EveryFailureStopsTheRunWithItsBox)
{
    const QString timedOut = QStringLiteral("waiting for next step timed out");
    const struct
    {
        const char* name;
        std::function<void(AutomationFakeHost&)> arrange;
        QStringList words;
        QString text;
        int state;
        // The last call the run made.
        QString lastCall;
    } cases[] = {
        {"no main window", [](AutomationFakeHost& h) { h.mainWindowReady = false; }, DefaultWords(),
         QStringLiteral("an active window could not be found in the given time"), 20, QString()},
        {"no read right", [](AutomationFakeHost& h) { h.canRead = 0; }, DefaultWords(),
         QStringLiteral("no read access to the PDB"), 30, QString()},
        {"the record does not load", [](AutomationFakeHost& h) { h.loadResult = 0; }, DefaultWords(),
         QStringLiteral("failed loading database record PA: 4711, VK: 0815, POS: 010"), 40,
         QStringLiteral("load PA: 4711, VK: 0815, POS: 010 lock 1")},
        {"device 0", nullptr, {"--automation", "--pos=10", "--device=0"}, QStringLiteral("invalid device 0"), 40,
         QStringLiteral("load PA: , VK: , POS: 010 lock 1")},
        {"one device above the count", nullptr, {"--automation", "--pos=10", "--device=3"},
         QStringLiteral("invalid device 3"), 40, QStringLiteral("load PA: , VK: , POS: 010 lock 1")},
        {"the device is not selected", [](AutomationFakeHost& h) { h.selectionWorks = false; }, DefaultWords(),
         QStringLiteral("failed to select device 2"), 40, QStringLiteral("select 1")},
        {"the transmitter page never shows", [](AutomationFakeHost& h) { h.answers[0] = PageAnswer::Silence; },
         DefaultWords(), timedOut, 40, QStringLiteral("activate")},
        {"other pages show, the transmitter page only long after the budget",
         [](AutomationFakeHost& h) { h.otherPages = 20; },
         DefaultWords(), timedOut, 40, QStringLiteral("activate")},
        {"no module found", [](AutomationFakeHost& h) { h.answers[310] = PageAnswer::Silence; }, DefaultWords(),
         timedOut, 50, QStringLiteral("protocol 310")},
        // The page reports a failed detection at once: the run stops without waiting out its budget.
        {"no transmitter answers",
         [](AutomationFakeHost& h) { h.detectionFailure = LoadedTransmitterFailure::Make(LoadedTransmitterFailure::NoDevice, 0); },
         DefaultWords(), QStringLiteral("no transmitter at address 0"), 50, QStringLiteral("protocol 310")},
        {"no module supports the transmitter",
         [](AutomationFakeHost& h) {
             h.detectionFailure = LoadedTransmitterFailure::Make(LoadedTransmitterFailure::UnsupportedDevice, 3);
         },
         DefaultWords(), QStringLiteral("no module supports the transmitter at address 3"), 50, QStringLiteral("protocol 310")},
        {"the read fails", [](AutomationFakeHost& h) { h.answers[32773] = PageAnswer::Failure; }, DefaultWords(),
         QStringLiteral("failed reading transmitter"), 60, QStringLiteral("transmitter 32773")},
        {"the read never ends", [](AutomationFakeHost& h) { h.answers[32773] = PageAnswer::Silence; }, DefaultWords(),
         timedOut, 60, QStringLiteral("transmitter 32773")},
        {"the transfer never ends", [](AutomationFakeHost& h) { h.answers[32775] = PageAnswer::Silence; },
         DefaultWords(), timedOut, 70, QStringLiteral("transmitter 32775")},
        {"the module is gone", [](AutomationFakeHost& h) { h.moduleLoaded = false; }, DefaultWords(),
         QStringLiteral("could not find loaded transmitter module"), 80, QStringLiteral("transmitter 32775")},
        {"the linearisation does not start", [](AutomationFakeHost& h) { h.linearizationStarts = FALSE; },
         DefaultWords(), QStringLiteral("failed to start linearization"), 80, QStringLiteral("linearize")},
        {"the write fails", [](AutomationFakeHost& h) { h.answers[32774] = PageAnswer::Failure; }, DefaultWords(),
         QStringLiteral("failed writing transmitter"), 80, QStringLiteral("transmitter 32774")},
        {"the write never ends", [](AutomationFakeHost& h) { h.answers[32774] = PageAnswer::Silence; },
         DefaultWords(), timedOut, 80, QStringLiteral("transmitter 32774")},
        {"the values never reach the document", [](AutomationFakeHost& h) { h.answers[32776] = PageAnswer::Silence; },
         DefaultWords(), timedOut, 90, QStringLiteral("transmitter 32776")},
        {"the record is not saved", [](AutomationFakeHost& h) { h.saveResult = 0; }, DefaultWords(),
         QStringLiteral("failed saving database record"), 90, QStringLiteral("save 0")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host = AutomationFakeHost();
        m_answerer.asked.clear();
        if (c.arrange)
            c.arrange(m_host);
        // Only the step left without an answer has a short budget (ten ticks).
        std::fill(std::begin(AutomationBudgets::Current().ticks), std::end(AutomationBudgets::Current().ticks), kLongBudget);
        if (c.text == timedOut)
            AutomationBudgets::Current().ticks[StepOfState(c.state)] = 10;
        CHochtankAutomation* automation = Begin(c.words);
        ASSERT_TRUE(RunToEnd());
        ASSERT_EQ(m_answerer.asked.size(), 1) << qPrintable(BoxTexts().join('\n'));
        const Platform::PromptRequest& box = m_answerer.asked.first();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, QStringLiteral("Automation aborted"));
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(box.owner, automation);
        EXPECT_EQ(automation->result(), IDCANCEL);
        EXPECT_EQ(automation->GetState(), c.state);
        EXPECT_FALSE(automation->IsStepTimerRunning());
        // The device is left as the operator's link leaves it, once, as the run stops.
        QStringList calls = m_host.calls;
        EXPECT_EQ(calls.count(QStringLiteral("end interrupted run")), 1);
        EXPECT_EQ(calls.isEmpty() ? QString() : calls.last(), QStringLiteral("end interrupted run"));
        calls.removeAll(QStringLiteral("end interrupted run"));
        EXPECT_EQ(calls.isEmpty() ? QString() : calls.last(), c.lastCall);
        EXPECT_FALSE(m_host.calls.contains(QStringLiteral("quit")));
        EXPECT_TRUE(CThreadDialog::IsAutomationDialogOpen());
        CThreadDialog::CloseAllThreadDialogs();
    }
}

TEST_F(AutomationSteps, AStartWithoutStateTenStopsAtOnce)
{
    m_automation = new CHochtankAutomation(nullptr, &m_host);
    CThreadDialog::AddThreadDialog(m_automation);
    m_automation->StartThread();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("unknown starting state [0]")});
    EXPECT_EQ(m_host.calls, QStringList{QStringLiteral("end interrupted run")});
}

TEST_F(AutomationSteps, TheCountdownShowsTheStepAndTheTicksLeft)
{
    // Short ticks, and a budget of them that a busy machine does not use up (30 s).
    AutomationBudgets::Current().tickMs = 20;
    AutomationBudgets::Current().ticks[AutomationBudgets::Read] = 1500;
    m_host.answers[32773] = PageAnswer::Silence;
    QStringList shown;
    m_host.onCommand = [&](UINT id) {
        if (id != CHochtankAutomation::ID_READ)
            return;
        const auto show = [&] { shown << Controls::GetDlgItemText(m_automation, CHochtankAutomation::IDC_STEP); };
        // The second look comes at least 60 ms (three ticks) after the first, however late that was.
        QTimer::singleShot(70, m_automation, [this, show] {
            show();
            QTimer::singleShot(60, m_automation, [this, show] {
                show();
                m_automation->EndDialog(IDCANCEL);
            });
        });
    };
    Begin();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(shown.size(), 2);
    for (const QString& text : shown)
    {
        ASSERT_TRUE(text.startsWith(QStringLiteral("reading transmitter "))) << qPrintable(text);
        ASSERT_TRUE(text.endsWith(QLatin1Char('s'))) << qPrintable(text);
    }
    const int first = shown[0].section(QLatin1Char(' '), -1).chopped(1).toInt();
    const int second = shown[1].section(QLatin1Char(' '), -1).chopped(1).toInt();
    EXPECT_LT(first, 1500);
    EXPECT_GT(first, second);
    EXPECT_GT(second, 0) << "the step still runs";
}

// The read's budget is measured on the clock: a program kept busy past it (the GUI thread
// blocked, its timer ticks lost) stops the run at the next tick, and the device is left as the
// operator's link leaves it before the box. An answer that comes after the budget has run out,
// before the late tick, is too late as well: the run does not go on to the next step.
TEST_F(AutomationSteps, ABusyProgramDoesNotStretchAStepBudget)
{
    for (const bool answerAfterBlock : {false, true})
    {
        SCOPED_TRACE(answerAfterBlock ? "the read answers after the budget" : "the read never answers");
        m_host = AutomationFakeHost();
        m_answerer.asked.clear();
        AutomationBudgets::Current().tickMs = 50;
        AutomationBudgets::Current().ticks[AutomationBudgets::Read] = 4;
        m_host.answers[32773] = PageAnswer::Silence;
        int budgetAfterBlock = -1;
        m_host.onCommand = [&](UINT id) {
            if (id != CHochtankAutomation::ID_READ)
                return;
            QTimer::singleShot(0, m_automation, [&] {
                QThread::msleep(600);
                budgetAfterBlock = m_automation->GetStepBudget();
                if (answerAfterBlock)
                    AutomationFakeHost::Post(MirentolMessage::ReadTransmitter, 1, 0);
            });
        };
        qsizetype boxesBeforeEnd = -1;
        m_host.onEndInterrupted = [&] { boxesBeforeEnd = m_answerer.asked.size(); };
        CHochtankAutomation* automation = Begin();
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(budgetAfterBlock, 0) << "200 ms of budget are gone after 600 ms, ticks or none";
        EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("waiting for next step timed out")});
        EXPECT_EQ(automation->GetState(), CHochtankAutomation::StateReading);
        EXPECT_FALSE(m_host.calls.contains(QStringLiteral("transmitter 32775")));
        EXPECT_EQ(m_host.calls.count(QStringLiteral("end interrupted run")), 1);
        EXPECT_EQ(boxesBeforeEnd, 0) << "the device first, then the box";
        CThreadDialog::CloseAllThreadDialogs();
    }
}

// Each step waits for its page as long as its budget says, counted in ticks from the command on:
// the page switch 10, the module detection 60, the read 120, the transfer 10, the linearisation and
// write 180, taking the values back 30.
TEST_F(AutomationSteps, EachStepHasItsOwnBudget)
{
    // No tick comes within the test: the budget stands as the step set it.
    AutomationBudgets::Current() = AutomationBudgets();
    AutomationBudgets::Current().tickMs = 600000;
    const struct
    {
        UINT command; // 0: the page switch
        int budget;
        int state;
    } steps[] = {
        {0, 10, CHochtankAutomation::StateLoading},
        {CHochtankAutomation::ID_AUTO_DETECT, 60, CHochtankAutomation::StateSelectDevice},
        {CHochtankAutomation::ID_READ, 120, CHochtankAutomation::StateReading},
        {CHochtankAutomation::ID_TO_TRANSMITTER, 10, CHochtankAutomation::StateUpdating},
        {CHochtankAutomation::ID_WRITE, 180, CHochtankAutomation::StateWriting},
        {CHochtankAutomation::ID_TO_DOCUMENT, 30, CHochtankAutomation::StateSaving},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.command);
        m_host = AutomationFakeHost();
        m_host.answers[step.command] = PageAnswer::Silence;
        int budget = -1;
        int state = -1;
        m_host.onCommand = [&](UINT id) {
            if (id != step.command)
                return;
            budget = m_automation->GetStepBudget();
            state = m_automation->GetState();
            EXPECT_TRUE(m_automation->IsStepTimerRunning());
            m_automation->EndDialog(IDCANCEL);
        };
        Begin();
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(budget, step.budget);
        EXPECT_EQ(state, step.state);
        CThreadDialog::CloseAllThreadDialogs();
    }
}

TEST_F(AutomationSteps, PagesThatStartTheNextStepThemselvesGetNoCommandForIt)
{
    const struct
    {
        const char* name;
        WPARAM loadedNeedsRead;
        LPARAM readStartedTransfer;
        const char* absent;
    } cases[] = {
        {"the link start has begun the read", 0, 0, "transmitter 32773"},
        {"the read has begun the transfer", 1, 1, "transmitter 32775"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host = AutomationFakeHost();
        m_host.loadedNeedsRead = c.loadedNeedsRead;
        m_host.readStartedTransfer = c.readStartedTransfer;
        CHochtankAutomation* automation = Begin();
        ASSERT_TRUE(RunToEnd());
        QStringList expected = FullRun();
        expected.removeAll(QString::fromUtf8(c.absent));
        EXPECT_EQ(m_host.calls, expected);
        EXPECT_EQ(automation->result(), IDOK);
        CThreadDialog::CloseAllThreadDialogs();
    }
}

TEST_F(AutomationSteps, MessagesOutOfOrderAreIgnored)
{
    // While the run waits for the read, a stray transfer end would start a linearisation and a
    // stray write end a save; a second module message would post a second read.
    int readCommands = 0;
    m_host.onCommand = [&](UINT id) {
        if (id == CHochtankAutomation::ID_AUTO_DETECT)
        {
            AutomationFakeHost::Post(MirentolMessage::TransferredTransmitterData);
            AutomationFakeHost::Post(MirentolMessage::WrittenTransmitter, 1);
            AutomationFakeHost::Post(MirentolMessage::TransferredTransmitterDataToTqs);
            AutomationFakeHost::Post(MirentolMessage::StartHochtankAutomation);
        }
        if (id == CHochtankAutomation::ID_READ && ++readCommands == 1)
        {
            AutomationFakeHost::Post(MirentolMessage::LoadedTransmitter, 1);
            AutomationFakeHost::Post(MirentolMessage::UpdatedActiveDialog);
        }
    };
    CHochtankAutomation* automation = Begin();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_host.calls, FullRun());
    EXPECT_EQ(readCommands, 1);
    EXPECT_EQ(automation->result(), IDOK);

    // Once the run has ended, step messages change nothing.
    m_host.calls.clear();
    for (MirentolMessage m : {MirentolMessage::StartHochtankAutomation, MirentolMessage::UpdatedActiveDialog,
                              MirentolMessage::LoadedTransmitter, MirentolMessage::ReadTransmitter,
                              MirentolMessage::TransferredTransmitterData, MirentolMessage::WrittenTransmitter,
                              MirentolMessage::TransferredTransmitterDataToTqs})
        Platform::PostMessage(automation, MessageId(m), 1, 0);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(m_host.calls.isEmpty()) << qPrintable(m_host.calls.join(", "));
}

TEST_F(AutomationSteps, CancelStopsTheRunWithoutABox)
{
    m_host.answers[32773] = PageAnswer::Silence;
    m_host.onCommand = [&](UINT id) {
        if (id != CHochtankAutomation::ID_READ)
            return;
        QTimer::singleShot(5, m_automation, [this] {
            auto* cancel = Platform::FindControl<QPushButton>(m_automation, IDCANCEL);
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Abbrechen"));
            EXPECT_TRUE(cancel->isVisible());
            EXPECT_TRUE(m_automation->IsStepTimerRunning());
            // "&Weiter" does nothing.
            auto* next = Platform::FindControl<QPushButton>(m_automation, CHochtankAutomation::IDC_NEXT);
            ASSERT_NE(next, nullptr);
            EXPECT_TRUE(next->isVisible());
            next->click();
            EXPECT_TRUE(m_automation->IsInModalLoop());
            cancel->click();
        });
    };
    CHochtankAutomation* automation = Begin();
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(m_answerer.asked.isEmpty()) << qPrintable(BoxTexts().join('\n'));
    EXPECT_EQ(automation->result(), IDCANCEL);
    EXPECT_FALSE(automation->IsStepTimerRunning());
    // The read that ends late runs no step.
    m_host.calls.clear();
    AutomationFakeHost::Post(MirentolMessage::ReadTransmitter, 1, 0);
    Platform::PostMessage(automation, MessageId(MirentolMessage::ReadTransmitter), 1, 0);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(m_host.calls.isEmpty());
    EXPECT_TRUE(CThreadDialog::IsAutomationDialogOpen());
}

// A run whose closing could not protect the device again says so in its end: after the reason of
// a failed step, and on its own when the operator cancelled the run.
TEST_F(AutomationSteps, ARunThatLeavesTheDeviceUnprotectedSaysSoInItsEnd)
{
    const QString warning = QStringLiteral("Der Transmitter hat seinen Schutz nicht angenommen (Access Restricted).");
    const struct
    {
        const char* name;
        bool cancel;
        QString text;
    } cases[] = {
        {"the write fails", false, QStringLiteral("failed writing transmitter\n\n") + warning},
        {"the operator cancels the read", true, warning},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host = AutomationFakeHost();
        m_answerer.asked.clear();
        m_host.protectionWarning = warning;
        m_host.answers[32774] = PageAnswer::Failure;
        if (c.cancel)
        {
            m_host.answers[32773] = PageAnswer::Silence;
            m_host.onCommand = [this](UINT id) {
                if (id != CHochtankAutomation::ID_READ)
                    return;
                QTimer::singleShot(5, m_automation, [this] {
                    if (auto* cancel = Platform::FindControl<QPushButton>(m_automation, IDCANCEL))
                        cancel->click();
                });
            };
        }
        CHochtankAutomation* automation = Begin();
        ASSERT_TRUE(RunToEnd());
        ASSERT_EQ(m_answerer.asked.size(), 1) << qPrintable(BoxTexts().join('\n'));
        EXPECT_EQ(m_answerer.asked.first().text, c.text);
        EXPECT_EQ(m_answerer.asked.first().caption, QStringLiteral("Automation aborted"));
        EXPECT_EQ(automation->result(), IDCANCEL);
        EXPECT_EQ(m_host.calls.count(QStringLiteral("end interrupted run")), 1);
        CThreadDialog::CloseAllThreadDialogs();
    }
}

// The operator cancels while the record is saved (the run's window answers during the save): the
// cancel waits for the save, and the run ends once, as what it is: finished when the record was
// stored, cancelled when it was not.
TEST_F(AutomationSteps, ACancelDuringTheSaveWaitsForItAndEndsTheRunOnce)
{
    const struct
    {
        const char* name;
        int saveResult;
        int dialogResult;
        QStringList lastCalls;
    } cases[] = {
        {"stored", 1, IDOK, {"save 0", "quit"}},
        {"not stored", 0, IDCANCEL, {"save 0", "end interrupted run"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host.calls.clear();
        m_host.current = 0;
        m_host.transmitterPageActive = false;
        m_host.saveResult = c.saveResult;
        m_host.onSave = [this] {
            QTimer::singleShot(20, m_automation, [this] {
                auto* cancel = Platform::FindControl<QPushButton>(m_automation, IDCANCEL);
                ASSERT_NE(cancel, nullptr);
                cancel->click();
            });
            Platform::BusyWork::Run([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        };
        m_answerer.asked.clear();
        CHochtankAutomation* automation = Begin();
        ASSERT_TRUE(RunToEnd());
        // What waits for a free line has run.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(automation->result(), c.dialogResult);
        EXPECT_EQ(m_host.calls.mid(m_host.calls.size() - c.lastCalls.size()), c.lastCalls) << qPrintable(m_host.calls.join(", "));
        EXPECT_EQ(m_host.calls.count(QStringLiteral("end interrupted run")), c.saveResult ? 0 : 1)
            << qPrintable(m_host.calls.join(", "));
        EXPECT_TRUE(m_answerer.asked.isEmpty()) << qPrintable(BoxTexts().join('\n'));
        CThreadDialog::CloseAllThreadDialogs();
    }
}

// The device module over nine test pages against the simulated TavorDX transmitter: pages by access
// level, reads and writes of all pages, the error dialog, the device facts, the linearisation
// status and the protection commands.
#include "ExtensionTestSupport.h"

#include "BusyWork.h"
#include "HartComboBox.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartErrorDialog.h"
#include "HartProtectionCodes.h"
#include "RegisteredMessages.h"
#include "PageLog.h"
#include "ProgressDialog.h"
#include "Prompt.h"
#include "TestSupport.h"
#include "TraceLogCapture.h"
#include "XMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

using namespace ExtensionTest;

namespace
{
bool ListContains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

int ListIndexOf(const std::vector<int>& list, int value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}
} // namespace

class DeviceModule : public ModuleFixture
{
protected:
    // A level-3 module after a read, with the production order typed and switch B2 set to flow.
    void ReadThenChangeOrderAndSecondSwitch(const QString& orderText, CHartEdit*& order, CHartComboBox*& secondSwitch)
    {
        CreateModule(3);
        ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
        TakeRequests();
        order = dynamic_cast<CHartEdit*>(Page(HartPageRole::Device)->Control(0));
        order->setText(orderText);
        secondSwitch = dynamic_cast<CHartComboBox*>(Page(HartPageRole::OutputLimits)->Control(0, 1));
        secondSwitch->SetCurSel(secondSwitch->findData(1));
    }
};

TEST_F(DeviceModule, PagesFollowTheUsersAccessLevel)
{
    const struct
    {
        int userLevel;
        std::vector<HartPageRole> roles;
    } cases[] = {
        {0, {HartPageRole::Device, HartPageRole::ProcessConditions, HartPageRole::OutputValues, HartPageRole::OutputLimits,
             HartPageRole::Test, HartPageRole::Linearization}},
        {1, {HartPageRole::Device, HartPageRole::ProcessConditions, HartPageRole::OutputValues, HartPageRole::OutputLimits,
             HartPageRole::Test, HartPageRole::Linearization}},
        {2, {HartPageRole::Device, HartPageRole::ProcessConditions, HartPageRole::OutputValues, HartPageRole::OutputLimits,
             HartPageRole::Test, HartPageRole::Linearization, HartPageRole::Log}},
        {3, {HartPageRole::Device, HartPageRole::ProcessConditions, HartPageRole::OutputValues, HartPageRole::OutputLimits,
             HartPageRole::Test, HartPageRole::Linearization, HartPageRole::Factory, HartPageRole::Log, HartPageRole::Debug}},
    };
    for (const auto& c : cases)
    {
        CreateModule(c.userLevel, false);
        ASSERT_EQ(module->GetPageCount(), static_cast<int>(c.roles.size())) << c.userLevel;
        for (int i = 0; i < static_cast<int>(c.roles.size()); ++i)
        {
            EXPECT_EQ(module->GetPage(i), module->GetRolePage(c.roles[static_cast<size_t>(i)])) << c.userLevel << " " << i;
            EXPECT_EQ(module->GetPageInfo(i), module->GetHartPage(i));
            EXPECT_FALSE(module->GetPage(i)->isVisible());
        }
        EXPECT_EQ(module->GetPage(static_cast<int>(c.roles.size())), nullptr);
        EXPECT_EQ(module->GetDevicePage(), module->GetRolePage(HartPageRole::Device));
        module->DestroyPages();
        EXPECT_EQ(module->GetPage(0), nullptr);
    }
}

TEST_F(DeviceModule, APageIsCountedFromTheHigherOfItsLevelAndItsCountLevel)
{
    // The linearisation page is made for everybody but counted from level 1; the log page's count
    // level lies below its own level 2, which still decides; the debug page's equals its own.
    HartModuleProfile profile = NinePageProfile();
    for (HartPageEntry& entry : profile.pages)
    {
        if (entry.role == HartPageRole::Linearization || entry.role == HartPageRole::Log)
            entry.countLevel = 1;
        else if (entry.role == HartPageRole::Debug)
            entry.countLevel = 3;
    }
    const struct
    {
        int userLevel;
        int count;
        int made;
    } cases[] = {{0, 5, 6}, {1, 6, 6}, {2, 7, 7}, {3, 9, 9}};
    for (const auto& c : cases)
    {
        host->m_data.m_AccessLevel = c.userLevel;
        CHartDeviceModule made(&App(), profile);
        made.SetHostData(&host->m_data);
        made.CreatePages(host.get(), QRect(0, 0, 600, 400));
        EXPECT_EQ(made.GetPageCount(), c.count) << c.userLevel;
        int pages = 0;
        while (made.GetPage(pages))
            ++pages;
        EXPECT_EQ(pages, c.made) << c.userLevel;
        EXPECT_NE(made.GetRolePage(HartPageRole::Linearization), nullptr) << "made below its count level too";
        made.DestroyPages();
    }
}

TEST_F(DeviceModule, ReadAllFillsTheControlsAndTheDocumentWithRequestIndices)
{
    simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("PA-4711"));
    ASSERT_TRUE(profile.SetIndexedValueText(184, 1, QStringLiteral("Switch Function"), QStringLiteral("2")));
    ASSERT_TRUE(profile.SetIndexedValueText(184, 2, QStringLiteral("Switch Function"), QStringLiteral("3")));
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    EXPECT_EQ(Page(HartPageRole::Device)->Control(0)->GetGuiValue(), QStringLiteral("PA-4711"));
    EXPECT_EQ(Page(HartPageRole::Device)->Control(0)->GetState(), CHartControlTexts::StateNormal);
    // The first occurrence asks for limit switch 1, the second for 2.
    EXPECT_EQ(Page(HartPageRole::OutputLimits)->Control(0, 0)->GetGuiValue(), QStringLiteral("2"));
    EXPECT_EQ(Page(HartPageRole::OutputLimits)->Control(0, 1)->GetGuiValue(), QStringLiteral("3"));
    // The values read went to the host's document at once.
    EXPECT_EQ(host->m_data.m_Devices[0].Transmitter.GetText(QStringLiteral("TavorDX.Device.ProductionOrder")),
              QStringLiteral("PA-4711"));
    EXPECT_FALSE(module->GetDriver()->IsTimerSuspended());
    // The wait cursor of the run is gone again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A page with a changed value, a failed one and a read-only enumeration, for people to look at.
    CTestHartPage* device = Page(HartPageRole::Device);
    device->Control(0)->SetGuiValue(QStringLiteral("PA-4712"));
    device->Control(1)->SetState(CHartControlTexts::StateError, QStringLiteral("Data read error:<b>Busy</b>"));
    CTestHartPage* limits = Page(HartPageRole::OutputLimits);
    limits->Control(0, 1)->SetEditable(FALSE);
    for (CTestHartPage* page : {device, limits})
    {
        page->resize(360, 120);
        EXPECT_TRUE(SaveScreenshot(page, page == device ? QStringLiteral("HartControlsDevicePage")
                                                        : QStringLiteral("HartControlsLimitsPage")));
    }
}

TEST_F(DeviceModule, WriteWithoutChangeShowsTheNoteAndSendsNothing)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    TakeRequests();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_FALSE(module->WriteAll(module->GetDevicePage()));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Note"));
    EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Because of no change in data")));
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(DeviceModule, AWriteSendsTheChangedCommandsAndThenReadsEverything)
{
    CHartEdit* order = nullptr;
    CHartComboBox* secondSwitch = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadThenChangeOrderAndSecondSwitch(QStringLiteral("PA-0815"), order, secondSwitch));
    EXPECT_EQ(order->GetState(), CHartControlTexts::StateChanged);
    // The titles of the progress windows the write opens.
    QStringList titles;
    HartModuleServices services = module->GetServices();
    services.createProgress = [&titles]() -> std::unique_ptr<IHartProgress> {
        struct Recording : IHartProgress
        {
            QStringList& titles;
            explicit Recording(QStringList& t) : titles(t) {}
            BOOL Create(const QString& title, const QString&, int, BOOL) override
            {
                titles << title;
                return TRUE;
            }
            void SetPos(int) override {}
            BOOL IsCancelled() override { return FALSE; }
            void Close() override {}
        };
        return std::make_unique<Recording>(titles);
    };
    module->SetServices(services);
    ASSERT_TRUE(module->WriteAll(module->GetDevicePage()));
    // The write and the read that closes it are shown as the write they are.
    EXPECT_EQ(titles, QStringList{QStringLiteral("Sending data to HART\u00AE device...")});
    const std::vector<int> sent = TakeRequests();
    // Only the two changed commands are written, then every page is read again.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 150), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 181), 1);
    EXPECT_FALSE(ListContains(sent, 173));
    EXPECT_FALSE(ListContains(sent, 157));
    for (int read : {149, 172, 156, 183, 184, 48, 134, 13, 200, 176})
        EXPECT_GT(ListIndexOf(sent, read), ListIndexOf(sent, 181)) << read;
    // The device took the values: the read after the write shows them, compared once.
    EXPECT_EQ(order->GetGuiValue(), QStringLiteral("PA-0815"));
    EXPECT_EQ(order->GetState(), CHartControlTexts::StateNormal);
    EXPECT_EQ(secondSwitch->GetGuiValue(), QStringLiteral("1"));
    EXPECT_EQ(Page(HartPageRole::OutputLimits)->Control(0, 0)->GetGuiValue(), QStringLiteral("0"));
}

TEST_F(DeviceModule, AWriteTheDeviceRefusesIsListedMarkedAndNotReadBack)
{
    CHartEdit* order = nullptr;
    CHartComboBox* secondSwitch = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadThenChangeOrderAndSecondSwitch(QStringLiteral("PA-0816"), order, secondSwitch));
    // The device refuses the order ("Access Restricted") and takes the switch.
    simulator.SetResponseCode(150, 16);
    int records = -1;
    QString message;
    OnNextModal([&](QDialog* dialog) {
        auto* errors = dynamic_cast<CHartErrorDialog*>(dialog);
        ASSERT_NE(errors, nullptr);
        records = static_cast<int>(errors->GetErrors().size());
        message = Platform::FindControl<QLabel>(dialog, CHartErrorDialog::IDC_TEXT)->text();
    });
    EXPECT_FALSE(module->WriteAll(module->GetDevicePage()));
    simulator.SetResponseCode(150, 0);
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Of 2 HART\u00AE-commands 1 have failed."))) << message.toStdString();
    // The refused value is marked with the write error; the switch is written; nothing is read back.
    EXPECT_EQ(order->GetState(), CHartControlTexts::StateError);
    EXPECT_TRUE(order->GetStateText().startsWith(QStringLiteral("Data write error:"))) << order->GetStateText().toStdString();
    const std::vector<int> sent = TakeRequests();
    EXPECT_GE(std::count(sent.begin(), sent.end(), 150), 1) << testing::PrintToString(sent);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 181), 1);
    for (int read : {149, 184, 48, 13})
        EXPECT_FALSE(ListContains(sent, read)) << read;
    EXPECT_FALSE(module->GetDriver()->IsTimerSuspended());
}

TEST_F(DeviceModule, AReadWhoseCommandsAllFailListsEachAndLetsThePollingGoOn)
{
    CreateModule(2);
    for (int read : {149, 172, 156, 183, 184, 48, 134})
        simulator.SetResponseCode(read, 16);
    int records = -1;
    QString message;
    OnNextModal([&](QDialog* dialog) {
        auto* errors = dynamic_cast<CHartErrorDialog*>(dialog);
        ASSERT_NE(errors, nullptr);
        records = static_cast<int>(errors->GetErrors().size());
        message = Platform::FindControl<QLabel>(dialog, CHartErrorDialog::IDC_TEXT)->text();
        errors->OnDetails();
        EXPECT_TRUE(SaveScreenshot(dialog, QStringLiteral("HartErrorDialogRead")));
    });
    EXPECT_FALSE(module->ReadAll(module->GetDevicePage()));
    // Eight commands (the two limit switches merge into one record), seven pages' worth of fields.
    EXPECT_EQ(records, 7);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Of 8 HART\u00AE-commands 8 have failed."))) << message.toStdString();
    EXPECT_FALSE(module->GetDriver()->IsTimerSuspended());
    for (CHartControl* control : {Page(HartPageRole::Device)->Control(0), Page(HartPageRole::OutputLimits)->Control(0, 1)})
    {
        EXPECT_EQ(control->GetState(), CHartControlTexts::StateError);
        EXPECT_TRUE(control->GetStateText().startsWith(QStringLiteral("Data read error:<b>"))) << control->GetStateText().toStdString();
    }
}

// A command run is one piece of work from its first command to its last, with its progress
// dialog pumping the events between two commands: a cancel and work for a free line asked for
// during its first transaction stop it after that command and wait for its end, and a second run
// asked for meanwhile does not start inside it.
TEST_F(DeviceModule, ACommandRunStopsAfterTheCommandInProgressAndWhatWaitsRunsAfterIt)
{
    CreateModule(3);
    std::vector<std::unique_ptr<CHartCommand>> commands;
    module->m_commandList.clear();
    for (int number : {1, 2, 3, 48})
    {
        commands.push_back(std::make_unique<CHartCommand>());
        ASSERT_TRUE(module->GetDriver()->GetCommand(number, *commands.back()));
        module->m_commandList.push_back(commands.back().get());
    }
    const int n = static_cast<int>(commands.size());
    // The answer comes late enough for the events of the transaction to be pumped meanwhile.
    simulator.SetTurnaroundMs(150);
    TakeRequests();
    const int before = simulator.RequestCount();
    QObject context;
    bool returned = false;
    int ran = 0;
    int ranInsideTheRun = 0;
    int nested = -2;
    bool progressShown = false;
    QTimer meanwhile;
    meanwhile.setInterval(1);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (simulator.RequestCount() == before || !Platform::BusyWork::IsBusy())
            return;
        // The first request is out, its answer on its way.
        meanwhile.stop();
        for (QWidget* widget : QApplication::topLevelWidgets())
            progressShown = progressShown || (qobject_cast<svProgressDialog*>(widget) && widget->isVisible());
        Platform::BusyWork::RequestCancel();
        Platform::BusyWork::WhenFree(&context, [&] {
            ++ran;
            ranInsideTheRun += returned ? 0 : 1;
        });
        // A page's handler that would start the next run.
        nested = module->ExecuteCommands(FALSE, FALSE, TRUE, nullptr, 1);
    });
    meanwhile.start();
    int total = -1;
    const int failures = module->ExecuteCommands(TRUE, FALSE, TRUE, &total, 1);
    returned = true;
    EXPECT_TRUE(progressShown) << "the run's progress dialog";
    EXPECT_EQ(simulator.RequestCount() - before, 1) << testing::PrintToString(TakeRequests());
    EXPECT_EQ(failures, n - 1) << "the commands not sent";
    EXPECT_EQ(total, n);
    EXPECT_EQ(nested, n) << "the second run is refused with every command failed";
    EXPECT_EQ(ran, 0) << "waits for the end of the run";
    for (int turn = 0; turn < 5 && ran == 0; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranInsideTheRun, 0);
    EXPECT_FALSE(Platform::BusyWork::IsCancelRequested()) << "the cancel ends with the run";
    module->m_commandList.clear();
}

// The operator's part in the progress window of the next command run of the module: once the
// device has taken a few of its requests, the first line is read and the cancel button clicked or
// the window's close command given; error windows that show meanwhile are counted and closed.
class ProgressWindowHand : public QObject
{
public:
    ProgressWindowHand(CHartSimulator& simulator, bool closeCommand) : m_simulator(simulator), m_close(closeCommand)
    {
        m_before = simulator.ReceivedCommands().size();
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }
    QString firstLine;
    bool acted = false;
    int errorWindows = 0;

private:
    void Look()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            if (auto* errors = qobject_cast<CHartErrorDialog*>(widget); errors && errors->isVisible())
            {
                ++errorWindows;
                errors->reject();
            }
            auto* progress = qobject_cast<svProgressDialog*>(widget);
            if (acted || !progress || !progress->isVisible() || m_simulator.ReceivedCommands().size() < m_before + 3)
                continue;
            acted = true;
            firstLine = Platform::FindControl<QLabel>(progress, 1000)->text();
            if (m_close)
                progress->close();
            else if (auto* cancel = Platform::FindControl<QAbstractButton>(progress, 1003); cancel && cancel->isVisible())
                cancel->click();
        }
    }
    CHartSimulator& m_simulator;
    bool m_close;
    size_t m_before = 0;
    QTimer m_timer;
};

// A cancel in the read's progress window ends the read after the command on the line: the read
// says that it was cancelled (no communication failure, nothing listed), what it read before the
// cancel is shown and the rest keeps what the last read gave. For a user who may not cancel the
// window's close command does nothing and the read goes to its end.
TEST_F(DeviceModule, ACancelledReadSaysSoAndKeepsWhatItRead)
{
    CreateModule(3);
    // What the controls bound to commands 149, 172 and 156 show after a read of these values.
    const auto setDevice = [this](const QString& suffix) {
        ASSERT_TRUE(simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("PA-") + suffix));
        ASSERT_TRUE(simulator.SetValueText(172, QStringLiteral("Serial Number"), QStringLiteral("SN-") + suffix));
        ASSERT_TRUE(simulator.SetValueText(156, QStringLiteral("Operating Fluid"), QStringLiteral("Fluid-") + suffix));
    };
    const std::pair<int, CHartControl*> shown[] = {{149, Page(HartPageRole::Device)->Control(0)},
                                                   {172, Page(HartPageRole::Device)->Control(1)},
                                                   {156, Page(HartPageRole::ProcessConditions)->Control(0)}};
    const QStringList prefixes = {QStringLiteral("PA-"), QStringLiteral("SN-"), QStringLiteral("Fluid-")};
    const struct
    {
        const char* name;
        bool mayCancel;
        bool closeCommand;
    } cases[] = {{"the cancel button of a user who may cancel", true, false},
                 {"the close command of a user who may cancel", true, true},
                 {"the close command of a user who may not cancel", false, true}};
    // The answers come late enough for the window to be seen between two transactions.
    simulator.SetTurnaroundMs(40);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setDevice(QStringLiteral("A"));
        ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
        setDevice(QStringLiteral("B"));
        TakeRequests();
        port->m_cancelUsers = c.mayCancel ? host->m_data.m_UserName : QStringLiteral("somebody-else");
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        ProgressWindowHand hand(simulator, c.closeCommand);
        const BOOL read = module->ReadAll(module->GetDevicePage());
        const std::vector<int> sent = TakeRequests();
        ASSERT_TRUE(hand.acted) << "no progress window seen";
        EXPECT_EQ(hand.firstLine, QStringLiteral("Reading data"));
        EXPECT_EQ(hand.errorWindows, 0) << "a cancel is no communication failure";
        if (c.mayCancel)
        {
            EXPECT_FALSE(read) << "a cancelled read is no complete read";
            EXPECT_LT(sent.size(), 10u) << testing::PrintToString(sent);
            EXPECT_EQ(answers.asked.size(), 1);
            for (const Platform::PromptRequest& request : std::as_const(answers.asked))
            {
                EXPECT_EQ(request.text, QStringLiteral("The read was cancelled.\nThe values read until then are shown."));
                EXPECT_EQ(request.style & MB_ICONMASK, MB_ICONINFORMATION);
            }
        }
        else
        {
            EXPECT_TRUE(read);
            EXPECT_TRUE(answers.asked.isEmpty()) << qPrintable(answers.asked.isEmpty() ? QString() : answers.asked[0].text);
        }
        for (size_t i = 0; i < std::size(shown); ++i)
        {
            const bool sentNow = ListContains(sent, shown[i].first);
            EXPECT_EQ(shown[i].second->GetGuiValue(), prefixes[static_cast<int>(i)] + (sentNow ? u'B' : u'A'))
                << shown[i].first;
            // A value the cancel left unread keeps its text but is marked as not read, in words.
            EXPECT_EQ(shown[i].second->GetState() == CHartControlTexts::StateError, c.mayCancel && !sentNow)
                << shown[i].first;
            if (c.mayCancel && !sentNow)
            {
                EXPECT_TRUE(shown[i].second->GetStateText().contains(QLatin1String("cancelled")))
                    << shown[i].first << " " << shown[i].second->GetStateText().toStdString();
                EXPECT_FALSE(shown[i].second->GetStateText().contains(QLatin1String("ERROR_")))
                    << shown[i].first << " " << shown[i].second->GetStateText().toStdString();
            }
        }
        EXPECT_FALSE(module->GetDriver()->IsTimerSuspended());
    }
}

// A write's windows say that it writes, the read that closes it included; a cancel in them ends the
// write, says so, and reads nothing back.
TEST_F(DeviceModule, AWritesWindowsSayItWritesAndACancelledWriteSaysSo)
{
    for (const bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancelled" : "to its end");
        CHartEdit* order = nullptr;
        CHartComboBox* secondSwitch = nullptr;
        ASSERT_NO_FATAL_FAILURE(ReadThenChangeOrderAndSecondSwitch(cancel ? QStringLiteral("PA-0818") : QStringLiteral("PA-0817"),
                                                                   order, secondSwitch));
        // Enough changed commands for the write's own window.
        for (CHartControl* control : {Page(HartPageRole::ProcessConditions)->Control(0), Page(HartPageRole::Factory)->Control(0)})
        {
            control->SetGuiValue(cancel ? QStringLiteral("Methanol") : QStringLiteral("Ethanol"));
            control->IsModified(TRUE);
        }
        port->m_cancelUsers = host->m_data.m_UserName;
        simulator.SetTurnaroundMs(40);
        QStringList lines;
        QTimer look;
        look.setInterval(1);
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<svProgressDialog*>(widget); progress && progress->isVisible())
                {
                    const QString line = Platform::FindControl<QLabel>(progress, 1000)->text();
                    if (lines.isEmpty() || lines.last() != line)
                        lines << line;
                    if (cancel && !progress->IsCancelled())
                        Platform::FindControl<QAbstractButton>(progress, 1003)->click();
                }
        });
        look.start();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        const BOOL ended = module->WriteAll(module->GetDevicePage());
        look.stop();
        const std::vector<int> sent = TakeRequests();
        EXPECT_EQ(lines, QStringList{QStringLiteral("Sending data")});
        const auto written = std::count_if(sent.begin(), sent.end(), [](int c) { return c == 150 || c == 157 || c == 18; });
        if (cancel)
            EXPECT_LT(written, 3) << testing::PrintToString(sent);
        else
            EXPECT_EQ(written, 3) << testing::PrintToString(sent);
        EXPECT_EQ(ended != FALSE, !cancel);
        QStringList asked;
        for (const Platform::PromptRequest& request : std::as_const(answers.asked))
            asked << request.text;
        if (cancel)
        {
            EXPECT_EQ(asked, QStringList{QStringLiteral("The write was cancelled.\nNot all changed values were sent to the device.")});
            for (int read : {149, 172, 156, 183, 184, 48})
                EXPECT_FALSE(ListContains(sent, read)) << read << " read back after a cancelled write";
        }
        else
        {
            EXPECT_TRUE(asked.isEmpty()) << qPrintable(asked.join(QLatin1Char('\n')));
            EXPECT_TRUE(ListContains(sent, 149)) << "the read that closes the write";
        }
        module->SetProtectionLevel();
        module.reset();
    }
}

TEST_F(DeviceModule, UnitSystemAndIoModuleGiveTheDeviceFacts)
{
    CreateModule(0, false);
    ASSERT_TRUE(module->InitHart(port.get()));
    const struct
    {
        const char* unitSystem;
        int levelMeter;
    } cases[] = {{"3", 1}, {"2", 0}, {"1", 0}, {"7", 0}, {"0", 0}};
    for (const auto& c : cases)
    {
        simulator.SetValueText(144, QStringLiteral("Unit System"), QString::fromLatin1(c.unitSystem));
        module->SetLevelMeter(1 - c.levelMeter);
        EXPECT_EQ(module->ReadUnitSystem(), c.levelMeter) << c.unitSystem;
        EXPECT_EQ(module->IsLevelMeter(), c.levelMeter);
    }
    module->SetLevelMeter(5);
    EXPECT_EQ(module->IsLevelMeter(), 0);
    for (const auto& [status, present] : {std::pair{"1", 1}, std::pair{"0", 0}, std::pair{"2", 0}})
    {
        simulator.SetValueText(179, QStringLiteral("Status"), QString::fromLatin1(status));
        EXPECT_EQ(module->ReadIoModuleState(), present) << status;
    }
}

TEST_F(DeviceModule, LinearisationTableStatusBecomesTheDevicesMessages)
{
    CreateModule(3);
    const struct
    {
        BYTE status;
        std::vector<const char*> lines;
    } cases[] = {
        {0x00, {}},
        {0x81, {"no Linearization Table valid", "y value for last table index is not 100%"}},
        {0x08, {"Conflict between Unit System and Unit Code"}},
    };
    for (const auto& c : cases)
    {
        profile.SetTableCheckResult(c.status);
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_EQ(module->CheckLinearizationTable(nullptr), c.lines.empty() ? TRUE : FALSE) << int(c.status);
        if (c.lines.empty())
        {
            EXPECT_TRUE(answers.asked.isEmpty());
            continue;
        }
        ASSERT_EQ(answers.asked.size(), 1);
        QStringList expected;
        for (const char* line : c.lines)
            expected << QString::fromLatin1(line);
        const QString text = answers.asked[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Linearisation failed!"))) << text.toStdString();
        EXPECT_EQ(text.section(QStringLiteral("\n\n"), -1).trimmed().split(QLatin1Char('\n')), expected) << text.toStdString();
    }
    // Starting the linearisation opens the table configuration in the device.
    EXPECT_TRUE(module->StartLinearization(TRUE));
    EXPECT_TRUE(profile.IsTableConfigurationOpen());
}

TEST_F(DeviceModule, AWrappedCommandTravelsBetweenUnlockAndRelock)
{
    // A user of level 2 has transmitter level 1: the device is unlocked to level 1 only.
    CreateModule(2);
    EXPECT_EQ(profile.UnlockedLevel(), 1);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    Page(HartPageRole::Device)->Control(0)->SetGuiValue(QStringLiteral("PA-1234"));
    std::vector<CHartCommand*> list;
    ASSERT_TRUE(Page(HartPageRole::Device)->UpdateBeforeWrite(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(module->AddProtectionCommands(2, 999, list));
    ASSERT_TRUE(module->AddProtectionCommands(2, 150, list));
    ASSERT_EQ(list.size(), 3u);
    profile.ClearEvents();
    module->m_commandList = list;
    EXPECT_EQ(module->ExecuteCommands(FALSE, TRUE, FALSE, nullptr, 0), 0);
    const auto events = profile.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].command, 166);
    EXPECT_EQ(events[0].protectionLevel, codes[1].protectionLevel);
    EXPECT_EQ(events[1].command, 150);
    EXPECT_EQ(events[1].responseCode, 0);
    EXPECT_EQ(events[2].command, 166);
    EXPECT_EQ(events[2].protectionLevel, codes[0].protectionLevel);
    EXPECT_EQ(profile.UnlockedLevel(), 1);
    module->m_commandList.clear();
    // Without the unlock the device refuses the command.
    profile.ClearEvents();
    CHartCommand alone;
    ASSERT_TRUE(module->GetDriver()->GetCommand(150, alone));
    EXPECT_FALSE(module->ExecuteCommand(&alone, 1));
    // Leaving the device locks it.
    module->SetProtectionLevel();
    EXPECT_EQ(profile.UnlockedLevel(), 0);
}

// After an interrupted run the module closes a table configuration left open and protects the
// device again at the user's level; the log says what the device answered to each: closed and
// protected when it answered, not when it fell silent or refused, so that the one who reads the
// log after a stop on the line learns that the device may still be open.
TEST_F(DeviceModule, TheClosingAfterAnInterruptedRunLogsWhatTheDeviceAnswered)
{
    CTraceLogCapture capture(LOG_INFO);
    ASSERT_TRUE(capture.IsOpen());
    CreateModule(3);
    const int level = host->m_data.GetTransmitterAccessLevel();
    const QString protectedLine = QStringLiteral("device protected at access class %1 at the closing").arg(level);
    const QString notProtectedLine =
        QStringLiteral("device not protected at access class %1 at the closing (command 166: ").arg(level);
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        BOOL answered;
        QStringList logged; // "level: text", in order
        bool tableLeftOpen;
    } cases[] = {
        {"a device that answers", [] {}, TRUE,
         {QStringLiteral("info: table configuration closed: its table unchanged, its own conditions sent, valid as before"), QStringLiteral("info: ") + protectedLine},
         false},
        {"a device fallen silent", [this] { simulator.InjectFault(CHartSimulator::Fault::Silence, 1000); }, FALSE,
         {QStringLiteral("error: table configuration state not read at the closing (command 142: "),
          QStringLiteral("error: ") + notProtectedLine},
         true},
        {"a device that refuses the protection", [this] { simulator.SetResponseCode(166, 16); }, FALSE,
         {QStringLiteral("info: table configuration closed: its table unchanged, its own conditions sent, valid as before"),
          QStringLiteral("error: ") + notProtectedLine + QStringLiteral("Access Restricted")},
         false},
        // The program's stop of the run is still set: the closing goes through all the same.
        {"a run the program stopped", [this] { module->StopRuns(); }, TRUE,
         {QStringLiteral("info: table configuration closed: its table unchanged, its own conditions sent, valid as before"), QStringLiteral("info: ") + protectedLine},
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The run stopped with the table under configuration.
        ASSERT_TRUE(module->StartLinearization(FALSE));
        ASSERT_TRUE(profile.IsTableConfigurationOpen());
        c.arrange();
        const qsizetype mark = capture.Mark();
        EXPECT_EQ(module->EndInterruptedRun(), c.answered);
        simulator.ClearFaults();
        simulator.SetResponseCode(166, 0);
        module->AllowRuns();
        // Once: a second end after it (the session's after the run's own) sends nothing more.
        const size_t requests = simulator.ReceivedCommands().size();
        EXPECT_EQ(module->EndInterruptedRun(), c.answered);
        EXPECT_EQ(simulator.ReceivedCommands().size(), requests);
        // Each step once, as the device answered it.
        QStringList lines = capture.Lines(mark).filter(QStringLiteral(" at the closing"));
        lines << capture.Lines(mark).filter(QStringLiteral("table configuration closed"));
        EXPECT_EQ(lines.size(), c.logged.size()) << lines.join(QLatin1Char('\n')).toStdString();
        for (const QString& expected : c.logged)
        {
            const qsizetype colon = expected.indexOf(QStringLiteral(": "));
            EXPECT_FALSE(capture.Find(mark, expected.left(colon).toLatin1().constData(), expected.mid(colon + 2)).isEmpty())
                << expected.toStdString() << "\n" << lines.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(profile.IsTableConfigurationOpen(), c.tableLeftOpen);
        // (The next case begins with the device closed: the operator reads it again, and a
        // closing after that read finds the table open.)
        if (profile.IsTableConfigurationOpen())
        {
            module->ReadAll(module->GetDevicePage());
            ASSERT_TRUE(module->EndInterruptedRun());
        }
    }
}

// Wherever the device does not take its protection (the link's start at the user's class, the
// link's end with the lock, the closing after an interrupted run), the operator is told in words
// that it may be left unprotected, in the plug-in's language; with nobody at the program the
// words stay for the host's run and no box waits. A device that takes it, or a link that never
// reached a device, tells nothing.
TEST_F(DeviceModule, ADeviceThatDoesNotTakeItsProtectionIsToldToTheOperator)
{
    const CTavorDXSimulatorProfile::ProtectionCode foreign{0, 0x0F0F0F0Fu};
    const auto refusing = [&](int which) {
        CTavorDXSimulatorProfile::ProtectionCode device[3] = {codes[0], codes[1], codes[2]};
        device[which].password = foreign.password;
        profile.SetProtectionCodes(device[0], device[1], device[2]);
    };
    const QString english = QStringLiteral("The transmitter did not take its protection (Access Restricted).\n"
                                           "It may be left unprotected: its protected values can be changed.");
    const QString german = QStringLiteral("Der Transmitter hat seinen Schutz nicht angenommen (Access Restricted).\n"
                                          "Er ist m\u00f6glicherweise ungesch\u00fctzt geblieben: Seine gesch\u00fctzten "
                                          "Werte k\u00f6nnen ver\u00e4ndert werden.");
    const struct
    {
        const char* name;
        int userLevel; // negative: the module starts without a link
        // What the device is asked after the module's link start at the user's level.
        std::function<void()> act;
        bool unattended;
        bool german;
        int heldLevel; // the class the device holds afterwards
        QString told;  // the box; none when empty
        bool kept;     // the words stay for the host
    } cases[] = {
        {"the link's start refused, the device open from an earlier link", 3,
         [&] {
             host->m_data.m_AccessLevel = 1;
             refusing(0);
             module->InitHart(port.get());
         },
         false, false, 2, english, true},
        {"the link's end refused", 3,
         [&] {
             refusing(2);
             module->SetProtectionLevel();
         },
         false, true, 2, german, true},
        {"the closing after an interrupted run refused", 2,
         [&] {
             CHartCommand unlock;
             ASSERT_TRUE(module->PrepareProtectionCommand(2, unlock));
             ASSERT_TRUE(module->ExecuteCommand(&unlock, 1));
             refusing(0);
             module->EndInterruptedRun();
         },
         false, false, 2, english, true},
        {"the link's end refused in an unattended run", 3,
         [&] {
             refusing(2);
             module->SetProtectionLevel();
         },
         true, false, 2, QString(), true},
        {"the link's end taken", 3, [&] { module->SetProtectionLevel(); }, false, false, 0, QString(), false},
        // The line is silent from the module's first link on.
        {"a link that never reached a device", -3,
         [&] {
             simulator.InjectFault(CHartSimulator::Fault::Silence, 100000);
             module->InitHart(port.get());
             module->SetProtectionLevel();
         },
         false, false, 0, QString(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CreateModule(std::abs(c.userLevel), c.userLevel >= 0);
        HartModuleServices services = module->GetServices();
        const bool unattended = c.unattended;
        services.unattended = [unattended] { return unattended; };
        module->SetServices(services);
        Platform::CDefaultButtonAnswerer answers;
        std::optional<GermanNumbersScope> language;
        {
            Platform::CPromptAnswererScope scope(&answers);
            if (c.german)
                language.emplace();
            c.act();
            language.reset();
        }
        simulator.ClearFaults();
        EXPECT_EQ(profile.UnlockedLevel(), c.heldLevel);
        if (c.told.isEmpty())
        {
            EXPECT_TRUE(answers.asked.isEmpty()) << qPrintable(answers.asked.isEmpty() ? QString() : answers.asked[0].text);
        }
        else
        {
            ASSERT_EQ(answers.asked.size(), 1);
            EXPECT_EQ(answers.asked[0].text, c.told);
            EXPECT_EQ(answers.asked[0].style & MB_ICONMASK, MB_ICONWARNING);
        }
        EXPECT_EQ(!module->GetProtectionWarning().isEmpty(), c.kept);
        // The device takes its codes again; the next case's link starts from a locked device.
        profile.SetProtectionCodes(codes[0], codes[1], codes[2]);
        module->SetProtectionLevel();
        ASSERT_EQ(profile.UnlockedLevel(), 0);
        EXPECT_TRUE(module->GetProtectionWarning().isEmpty()) << "a lock that went through says nothing";
    }
}

// A level-2 user's write opens the device to class 2 around a command of that level; the
// operator's cancel after the opening leaves the rest unsent, and the device is protected again at
// the user's class all the same.
TEST_F(DeviceModule, ACancelledWriteProtectsTheDeviceAgainAtTheUsersClass)
{
    CreateModule(2);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    ASSERT_EQ(profile.UnlockedLevel(), 1);
    // The operating fluid's write needs class 2.
    CHartControl* fluid = Page(HartPageRole::ProcessConditions)->Control(0);
    fluid->SetGuiValue(QStringLiteral("Methanol"));
    fluid->IsModified(TRUE);
    port->m_cancelUsers = host->m_data.m_UserName;
    simulator.SetTurnaroundMs(40);
    profile.ClearEvents();
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<svProgressDialog*>(widget);
                progress && progress->isVisible() && !progress->IsCancelled() && !profile.EventsOf(166).empty())
                Platform::FindControl<QAbstractButton>(progress, 1003)->click();
    });
    look.start();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_FALSE(module->WriteAll(module->GetDevicePage()));
    look.stop();
    const auto protections = profile.EventsOf(166);
    ASSERT_FALSE(protections.empty());
    EXPECT_EQ(protections.front().protectionLevel, codes[1].protectionLevel) << "the write opened the device";
    EXPECT_EQ(profile.EventsOf(157).size(), 0u) << "the cancel came before the fluid";
    EXPECT_EQ(protections.back().protectionLevel, codes[0].protectionLevel);
    EXPECT_EQ(profile.UnlockedLevel(), 1);
    QStringList asked;
    for (const Platform::PromptRequest& request : std::as_const(answers.asked))
        asked << request.text;
    EXPECT_EQ(asked, QStringList{QStringLiteral("The write was cancelled.\nNot all changed values were sent to the device.")});
}

// A run that opened the device above the user's class and is then ended by a failed command that
// stops the run sends the restore all the same, and what it did not send carries no answer of an
// earlier run; a restore the device does not take is told to the operator.
TEST_F(DeviceModule, ARunEndedByAFailureAfterItsUnlockRestoresTheUsersClass)
{
    const QString notTaken = QStringLiteral("The transmitter did not take its protection (Access Restricted).\n"
                                            "It may be left unprotected: its protected values can be changed.");
    const struct
    {
        const char* name;
        bool restoreRefused;
        int heldLevel;
        QStringList told;
    } cases[] = {
        {"the device takes the restore", false, 1, {}},
        {"the device refuses the restore", true, 2, {notTaken}},
    };
    CreateModule(2);
    App().SetLanguage(QStringLiteral("en"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        profile.SetProtectionCodes(codes[0], codes[1], codes[2]);
        ASSERT_TRUE(module->InitHart(port.get()));
        ASSERT_EQ(profile.UnlockedLevel(), 1);
        // The production order needs class 2; the device refuses it (local control) and the
        // failure ends the run. A later command of the run was answered in an earlier one.
        CHartCommand order, later;
        ASSERT_TRUE(module->GetDriver()->GetCommand(150, order));
        order.SetValueText(QStringLiteral("Production Order"), QStringLiteral("PA-1234"));
        order.m_stopRunOnFailure = 1;
        ASSERT_TRUE(module->GetDriver()->GetCommand(13, later));
        ASSERT_TRUE(module->ExecuteCommand(&later, 1));
        later.executionpriority = -1000;
        std::vector<CHartCommand*> list{&order, &later};
        ASSERT_TRUE(module->AddProtectionCommands(2, 150, list));
        simulator.SetResponseCode(150, 6);
        if (c.restoreRefused)
        {
            CTavorDXSimulatorProfile::ProtectionCode refused = codes[0];
            refused.password ^= 0x5A5A5A5Au;
            profile.SetProtectionCodes(refused, codes[1], codes[2]);
        }
        profile.ClearEvents();
        Platform::CDefaultButtonAnswerer answers;
        int failures = 0;
        {
            Platform::CPromptAnswererScope scope(&answers);
            module->m_commandList = list;
            failures = module->ExecuteCommands(FALSE, FALSE, FALSE, nullptr, 0);
            module->m_commandList.clear();
        }
        simulator.SetResponseCode(150, 0);
        EXPECT_EQ(profile.UnlockedLevel(), c.heldLevel);
        // The order and the command after it did not go through; the restore did where taken.
        EXPECT_EQ(failures, c.restoreRefused ? 3 : 2);
        EXPECT_FALSE(profile.EventsOf(166).empty());
        EXPECT_TRUE(profile.EventsOf(13).empty());
        EXPECT_TRUE(later.HasError()) << "an unsent command keeps the answer of an earlier run";
        QStringList told;
        for (const Platform::PromptRequest& request : std::as_const(answers.asked))
            told << request.text;
        EXPECT_EQ(told, c.told);
    }
    profile.SetProtectionCodes(codes[0], codes[1], codes[2]);
}

TEST_F(DeviceModule, ProtectionCodesStayOutOfTheLogs)
{
    CreateModule(3);
    module->SetProtectionLevel();
    const QByteArray hartLog = TestSupport::ReadFile(module->HartLog().Path());
    ASSERT_FALSE(hartLog.isEmpty());
    for (const auto& code : codes)
    {
        const QByteArray bytes = QByteArray::number(code.password, 16).rightJustified(8, '0').toUpper();
        // As the frames show them: the four bytes in hexadecimal, separated by blanks.
        const QByteArray spaced = bytes.mid(0, 2) + ' ' + bytes.mid(2, 2) + ' ' + bytes.mid(4, 2) + ' ' + bytes.mid(6, 2);
        EXPECT_FALSE(hartLog.toUpper().contains(spaced)) << spaced.toStdString();
        EXPECT_FALSE(hartLog.contains(QByteArray::number(static_cast<int32_t>(code.password))));
    }
}

TEST_F(DeviceModule, RecreatedPagesKeepTheLogText)
{
    CreateModule(2);
    auto* log = dynamic_cast<CPageLog*>(module->GetRolePage(HartPageRole::Log));
    ASSERT_NE(log, nullptr);
    log->RefreshLog();
    const QString text = log->GetLogText();
    ASSERT_FALSE(text.isEmpty());
    const qint64 sizeBefore = QFile(module->HartLog().Path()).size();
    module->DestroyPages();
    EXPECT_EQ(module->GetKeptLogText(), text);
    module->CreatePages(host.get(), QRect(0, 0, 600, 400));
    log = dynamic_cast<CPageLog*>(module->GetRolePage(HartPageRole::Log));
    EXPECT_EQ(log->GetLogText(), text);
    // The kept text is shown again, not written into the log a second time.
    EXPECT_EQ(QFile(module->HartLog().Path()).size(), sizeBefore);
}

TEST_F(DeviceModule, AShownPageReadsWholeCopiesOfItsCyclicCommand)
{
    CreateModule(1);
    simulator.SetFloat(3, QStringLiteral("PV Value"), 12.5f);
    CTestHartPage* device = Page(HartPageRole::Device);
    int notices = 0;
    struct Counter : QObject
    {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (auto* message = dynamic_cast<Platform::CMessageEvent*>(event);
                message && message->Message() == Platform::RegisterWindowMessage(QStringLiteral("HART_TIMER_DATA_AVAILABLE")))
                ++*count;
            return false;
        }
    } counter(&notices);
    device->installEventFilter(&counter);
    EXPECT_EQ(device->OnEnterDialog(0, 0), 0);
    EXPECT_TRUE(device->IsTimerStarted());
    QElapsedTimer clock;
    clock.start();
    while (notices == 0 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(notices, 0);
    CHartCommand copy;
    ASSERT_TRUE(device->ReadTimerCommand(0, copy));
    float pv = 0;
    ASSERT_TRUE(copy.GetFloat(QStringLiteral("PV Value"), &pv));
    EXPECT_FLOAT_EQ(pv, 12.5f);
    EXPECT_FALSE(device->ReadTimerCommand(2, copy));
    EXPECT_EQ(device->OnLeaveDialog(0, 0), 0);
    EXPECT_FALSE(device->IsTimerStarted());
    EXPECT_TRUE(module->GetDriver()->IsTimerSuspended());
}

TEST(HartProtectionCodes, OnlyAComplete0600FileOfTheUserServes)
{
    TestSupport::TempDir folder;
    const QByteArray good = "<protection><unlock level=\"1\" protectionlevel=\"1\" password=\"0x11\"/>"
                            "<unlock level=\"2\" protectionlevel=\"2\" password=\"4660\"/>"
                            "<lock protectionlevel=\"0\" password=\"0xFFFFFFFF\"/></protection>";
    const struct
    {
        const char* name;
        QByteArray content;
        mode_t mode;
        bool loads;
    } cases[] = {
        {"good.xml", good, 0600, true},
        {"readable.xml", good, 0644, false},
        {"group.xml", good, 0640, false},
        {"nolock.xml", "<protection><unlock level=\"1\" protectionlevel=\"1\" password=\"1\"/>"
                       "<unlock level=\"2\" protectionlevel=\"2\" password=\"2\"/></protection>", 0600, false},
        {"wide.xml", "<protection><unlock level=\"1\" protectionlevel=\"1\" password=\"0x1FFFFFFFF\"/>"
                     "<unlock level=\"2\" protectionlevel=\"2\" password=\"2\"/><lock protectionlevel=\"0\" password=\"3\"/></protection>",
         0600, false},
        {"other.xml", "<settings/>", 0600, false},
    };
    for (const auto& c : cases)
    {
        const QString path = folder.Write(QString::fromLatin1(c.name), c.content);
        ::chmod(QFile::encodeName(path).constData(), c.mode);
        CHartProtectionCodes codes;
        QString error;
        EXPECT_EQ(codes.Load(path, &error) != FALSE, c.loads) << c.name;
        EXPECT_EQ(codes.IsLoaded() != FALSE, c.loads) << c.name;
        // The reason names the file, never a code.
        if (!c.loads)
        {
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
        }
    }
    CHartProtectionCodes codes;
    EXPECT_FALSE(codes.Load(folder.File(QStringLiteral("missing.xml"))));
    CHartProtectionCodes::Code code;
    EXPECT_FALSE(codes.Get(1, code));
    ASSERT_TRUE(codes.Load(folder.File(QStringLiteral("good.xml"))));
    const struct
    {
        int level;
        BYTE protectionLevel;
        uint32_t password;
    } levels[] = {{1, 1, 0x11}, {2, 2, 4660}, {0, 0, 0xFFFFFFFFu}, {3, 0, 0xFFFFFFFFu}, {-1, 0, 0xFFFFFFFFu}};
    for (const auto& l : levels)
    {
        ASSERT_TRUE(codes.Get(l.level, code));
        EXPECT_EQ(code.protectionLevel, l.protectionLevel) << l.level;
        EXPECT_EQ(code.password, l.password) << l.level;
    }
}

TEST_F(DeviceModule, WithoutUsableCodesNoProtectionCommandIsSentAndTheLinkStartSaysWhy)
{
    TestSupport::TempDir folder;
    const QString open = folder.Write(QStringLiteral("TavorDX.Protection.xml"), TestSupport::ReadFile(protectionFile));
    ::chmod(QFile::encodeName(open).constData(), 0644);
    const struct
    {
        const char* name;
        QString file;
        const char* why;
    } cases[] = {
        {"open to others", open, "mode 0600"},
        {"missing", folder.File(QStringLiteral("Missing.Protection.xml")), "Missing.Protection.xml"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CreateModule(3, false);
        module->SetProtectionFile(c.file);
        profile.ClearEvents();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        ASSERT_TRUE(module->InitHart(port.get()));
        for (const auto& event : profile.Events())
            EXPECT_NE(event.command, 166);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].text.contains(c.file)) << answers.asked[0].text.toStdString();
        EXPECT_TRUE(answers.asked[0].text.contains(QLatin1String(c.why))) << answers.asked[0].text.toStdString();
        CHartCommand command;
        EXPECT_FALSE(module->PrepareProtectionCommand(1, command));
        module.reset();
    }
}

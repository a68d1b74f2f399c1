// The transmitter page and its protocol page with the real TavorDX plug-in against the simulated
// TavorDX transmitter on a pseudo-terminal, through the real serial code: the module list, module
// loading and the tool bar, the link start at the last address, the address search with and
// without cancelling, unsupported devices, a missing port, the restart after a reconnection, the
// automatic detection, the status texts and the page's picture.
#include "ShellFixture.h"

#include "ControlsLanguage.h"
#include "DialogLayoutCheck.h"
#include "ExtensionManager.h"
#include "HartCommunication.h"
#include "HartConfigDlg.h"
#include "HartDriver.h"
#include "HartSimulator.h"
#include "MainWindowMessages.h"
#include "MessageBeep.h"
#include "MessageVocabulary.h"
#include "PageTransmitter.h"
#include "PageTransmitterProtocol.h"
#include "ProcessObjects.h"
#include "PageMessages.h"
#include "ProgressDialog.h"
#include "SimulatedPercentTable.h"
#include "TavorDXSimulatorProfile.h"
#include "TqsData.h"
#include "TransmitterExtension.h"
#include "TransmitterHartModule.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ShellTest;

namespace
{
const QString kTavorDXModule = QStringLiteral("TavorDX HART 7");
constexpr int kTransmitterTestPort = 7;
// The linearisation page's first cells of its flow and current columns, and its rest point's row.
constexpr int kLinearizationFirstQ = 1317;
constexpr int kLinearizationFirstCurrent = 1213;
constexpr int kRestPointRow = 12;
// The device type of the second test module, "Prisma".
constexpr BYTE kPrismaDeviceType = 0x2A;
} // namespace

// The main window's status message as the page sends it: the texts in order with their append
// flag.
class TransmitterStatusRecorder : public QObject
{
public:
    struct Entry
    {
        QString text;
        bool append;
    };
    bool event(QEvent* e) override
    {
        if (auto* m = dynamic_cast<Platform::CMessageEvent*>(e); m && m->Message() == MainWindowMessage::StatusMessage())
        {
            if (m->lParam)
                entries.push_back({*reinterpret_cast<const QString*>(m->lParam), m->wParam != 0});
            return true;
        }
        return QObject::event(e);
    }
    QString LastReplaced() const
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (!it->append)
                return it->text;
        return QString();
    }
    std::vector<Entry> entries;
};

// Answers the questions by a rule of the test and keeps them.
class TransmitterAnswerer : public Platform::CPromptAnswerer
{
public:
    uint32_t Answer(const Platform::PromptRequest& request) override
    {
        asked.append(request);
        if (rule)
            return rule(request);
        return (request.style & MB_TYPEMASK) == MB_YESNO ? IDNO : static_cast<uint32_t>(request.defaultId);
    }
    bool Asked(const QString& part) const
    {
        return std::any_of(asked.begin(), asked.end(),
                           [&](const Platform::PromptRequest& r) { return r.text.contains(part); });
    }
    QList<Platform::PromptRequest> asked;
    std::function<uint32_t(const Platform::PromptRequest&)> rule;
};

class TransmitterPage : public testing::Test
{
protected:
    void SetUp() override
    {
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        Controls::SetLanguage(QStringLiteral("de"));
        g_data->NewDocument(false);
        g_data->m_AccessLevel = 2;
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
        m_previousBeep = Controls::SetBeepHandler([this](uint32_t type) { m_beeps.push_back(type); });
        // The plug-ins of the program folder: TavorDX with its protection file, and test plug-ins
        // whose device types no module of the tests accepts.
        QDir().mkpath(m_folder.ExtensionsFolder());
        for (const char* name : {"TavorDX.so", "TavorDX.Protection.xml"})
            ASSERT_TRUE(QFile::copy(BinFolder() + QStringLiteral("Extensions/") + QLatin1String(name),
                                    m_folder.ExtensionsFolder() + QLatin1String(name)))
                << name;
        m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("Bare.so"),
                           QStringLiteral("TRANSMITTER-HART-"));
        m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("Zeta.so"),
                           QStringLiteral("TRANSMITTER-HART-Zeta"));
        m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("Lower.so"),
                           QStringLiteral("TRANSMITTER-hart-Lower"));
        // A second module: "Prisma" for the device type 0x2A.
        m_folder.AddPlugin(QStringLiteral("PrismaTestPlugin.so"), QStringLiteral("Prisma.so"));
        ASSERT_EQ(g_extensionManager->Load(m_folder.ExtensionsFolder()), 5);
        ASSERT_TRUE(m_profile.Apply());
        ASSERT_TRUE(m_simulator.Start());
    }
    void TearDown() override
    {
        m_page.reset();
        m_host.reset();
        m_simulator.Stop();
        Controls::SetBeepHandler(m_previousBeep);
        m_scope.reset();
        Controls::SetLanguage(QString());
        m_objects.reset();
    }

    CPageTransmitter& Page()
    {
        if (!m_page)
        {
            m_host = std::make_unique<QWidget>();
            m_page = std::make_unique<CPageTransmitter>(m_host.get());
            m_host->resize(m_page->size());
            CHartCommunication& port = m_page->GetProtocolPage().m_hartComm;
            port.m_portNumber = kTransmitterTestPort;
            port.m_rwTimeout = 250;
            port.m_gapTime = 15;
            port.m_rtsDelay = 5;
            CHartSimulator::ApplyLineTimeouts(port);
            m_page->GetProtocolPage().m_settleMs = 0;
            m_page->GetProtocolPage().SetStatusWindow(&m_status);
            EXPECT_TRUE(m_page->Create());
            m_host->show();
        }
        return *m_page;
    }
    CPageTransmitterProtocol& Protocol() { return Page().GetProtocolPage(); }
    QComboBox* Modules() { return Platform::FindControl<QComboBox>(&Protocol(), CPageTransmitterProtocol::IDC_MODULE); }
    // The operator chooses a module of the list.
    void ChooseModule(const QString& name)
    {
        QComboBox* list = Modules();
        const int index = list->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    void SetDeviceAddress(BYTE address)
    {
        CHartSimulator::Identity identity = m_simulator.GetIdentity();
        identity.pollingAddress = address;
        m_simulator.SetIdentity(identity);
    }
    void SetDeviceType(BYTE type)
    {
        CHartSimulator::Identity identity = m_simulator.GetIdentity();
        identity.deviceType = type;
        m_simulator.SetIdentity(identity);
    }
    std::vector<int> ToolBarCommands()
    {
        std::vector<int> ids;
        for (const DynamicToolBarButton& b : Page().GetButtons())
            ids.push_back(b.nCommandId);
        return ids;
    }
    bool ButtonEnabled(int id)
    {
        CDynamicToolBar& bar = Page().GetToolBar();
        for (int i = 0; i < bar.GetButtonCount(); ++i)
        {
            TBBUTTON button;
            if (bar.GetButton(i, &button) && button.idCommand == id)
                return bar.GetButtonWidget(i) && bar.GetButtonWidget(i)->isEnabled();
        }
        return false;
    }
    QString DeviceFound(int type)
    {
        return QStringLiteral("HART\u00ae-Ger\u00e4t Typ [%1] an COM%2").arg(type).arg(kTransmitterTestPort);
    }
    void ProcessPosted() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }
    // The module is connected after its read; then the device changes (arrange) and the automatic
    // detection fails with the box: the module stays, reading and writing go off.
    void ExpectAFailedDetection(const std::function<void()>& arrange, const QString& box)
    {
        ChooseModule(kTavorDXModule);
        CTransmitterHartModule* loaded = Protocol().GetModule();
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(Protocol().IsConnected());
        ProcessPosted();
        ASSERT_TRUE(ButtonEnabled(32773) && ButtonEnabled(32774));
        arrange();
        m_answerer.asked.clear();
        Protocol().OnAutoDetect();
        EXPECT_TRUE(m_answerer.Asked(box));
        EXPECT_EQ(Protocol().GetModule(), loaded);
        EXPECT_FALSE(Protocol().IsConnected());
        EXPECT_FALSE(ButtonEnabled(32773));
        EXPECT_FALSE(ButtonEnabled(32774));
    }
    // The port's own timing on a line that takes its real wire time: 1200 baud, a bench's
    // time-out, gap and RTS delay.
    void UseTheBenchsLine()
    {
        m_simulator.SetPacing(true, 1200);
        CHartCommunication& port = Protocol().m_hartComm;
        port.m_rwTimeout = 700;
        port.m_gapTime = 60;
        port.m_rtsDelay = 30;
    }

    // The polling loop found the device again after it had dropped off the line: its reconnect
    // starts the link again without a read.
    void Reconnect()
    {
        Platform::SendMessage(&Page(), MessageId(MirentolMessage::HartDeviceReconnect), 0, 0);
        ProcessPosted();
        ASSERT_TRUE(ButtonEnabled(32773));
        ASSERT_EQ(m_status.LastReplaced(), DeviceFound(0xBE));
    }
    // The operator leaves the page and answers the table question with `answer` (the boxes with
    // OK): what was asked, in order. (A device that takes none of the plug-in's protection codes
    // says so in a box of its own, not counted here.)
    QStringList Leave(uint32_t answer = IDNO)
    {
        m_answerer.asked.clear();
        m_answerer.rule = [answer](const Platform::PromptRequest& request) -> uint32_t {
            return (request.style & MB_TYPEMASK) == MB_YESNO ? answer : static_cast<uint32_t>(request.defaultId);
        };
        EXPECT_EQ(Platform::SendMessage(&Page(), PageMessage::Leave(), 0, 2), answer == IDYES ? 1 : 0);
        m_answerer.rule = {};
        QStringList asked;
        for (const Platform::PromptRequest& request : std::as_const(m_answerer.asked))
            if (!request.text.contains(QStringLiteral("did not take its protection")))
                asked << request.text;
        return asked;
    }
    // The module's linearisation page.
    CDialogPage* LinearizationPage()
    {
        CTransmitterHartModule* module = Protocol().GetModule();
        for (int i = 0; module && i < module->GetPageCount(); ++i)
            if (CDialogPage* page = module->GetPage(i); page && Platform::FindControl<QLineEdit>(page, kLinearizationFirstQ))
                return page;
        return nullptr;
    }

    ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    TransmitterAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    std::function<void(uint32_t)> m_previousBeep;
    std::vector<uint32_t> m_beeps;
    CHartSimulator m_simulator{kTransmitterTestPort};
    CTavorDXSimulatorProfile m_profile{m_simulator};
    TransmitterStatusRecorder m_status;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CPageTransmitter> m_page;
};

TEST_F(TransmitterPage, ListsTheHartModulesAndLoadsOneOnlyWhenChosen)
{
    // Exact prefix and case: the bare prefix and another case are not listed; the list is sorted.
    EXPECT_EQ(Protocol().ListedModules(), (QStringList{QStringLiteral("Prisma"), kTavorDXModule, QStringLiteral("Zeta")}));
    // The page's own initialisation loads nothing; the tool bar has only the protocol button.
    EXPECT_EQ(Protocol().GetModule(), nullptr);
    EXPECT_EQ(ToolBarCommands(), std::vector<int>{CPageTransmitter::IDC_TRANSMITTER_TOOLBAR_BUTTON});
    EXPECT_EQ(Protocol().GetSubPage(), static_cast<CDialogPage*>(Protocol().GetHartConfigDlg()));
    // A module whose plug-in makes no module loads nothing.
    ChooseModule(QStringLiteral("Zeta"));
    EXPECT_EQ(Protocol().GetModule(), nullptr);
    EXPECT_EQ(m_simulator.RequestCount(), 0);
}

TEST_F(TransmitterPage, StartsTheLinkAtTheLastAddressAndShowsTheModulesPages)
{
    ChooseModule(kTavorDXModule);
    CTransmitterHartModule* module = Protocol().GetModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Protocol().GetDeviceType(), QStringLiteral("TRANSMITTER-HART-") + kTavorDXModule);
    EXPECT_TRUE(Protocol().IsConnected());
    EXPECT_EQ(m_status.LastReplaced(), DeviceFound(0xBE));
    EXPECT_FALSE(m_answerer.Asked(QStringLiteral("wurde kein Ger\u00e4t gefunden")));
    EXPECT_EQ(m_beeps.back(), static_cast<uint32_t>(MB_ICONASTERISK));
    // Fixed buttons, then one per module page; read and write are enabled; the device page shows.
    const std::vector<int> ids = ToolBarCommands();
    ASSERT_GT(ids.size(), 6u);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 6),
              (std::vector<int>{16179, 32775, 32776, 32772, 32773, 32774}));
    EXPECT_EQ(static_cast<int>(ids.size()) - 6, module->GetPageCount());
    EXPECT_TRUE(ButtonEnabled(32773));
    EXPECT_TRUE(ButtonEnabled(32774));
    EXPECT_EQ(Page().GetCurrentPage(), module->GetDevicePage());
    EXPECT_FALSE(Protocol().isVisible());
    // The read the link start posted runs; its offer to write is declined.
    ProcessPosted();
    EXPECT_TRUE(Page().HasReadSinceLoad());
    EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Daten aus MIRENTOL in den Transmitter")));
    ASSERT_TRUE(TestSupport::SaveScreenshot(m_host.get(), QStringLiteral("TransmitterPage_TavorDX")));
    // Back on the protocol page by its button.
    const int devicePageButton = module->GetDevicePage()->GetPageInfo().nCommandId;
    EXPECT_TRUE(Page().GetToolBar().IsButtonChecked(devicePageButton));
    Page().OnCommand(CPageTransmitter::IDC_TRANSMITTER_TOOLBAR_BUTTON);
    EXPECT_EQ(Page().GetCurrentPage(), &Protocol());
    // Only the button of the page shown looks pressed, though the read and write buttons stand
    // between them.
    EXPECT_TRUE(Page().GetToolBar().IsButtonChecked(CPageTransmitter::IDC_TRANSMITTER_TOOLBAR_BUTTON));
    EXPECT_FALSE(Page().GetToolBar().IsButtonChecked(devicePageButton));
    ASSERT_TRUE(TestSupport::SaveScreenshot(m_host.get(), QStringLiteral("TransmitterProtocolPage_TavorDX")));
    // A new document unloads the module and closes the port.
    Page().ResetForNewDocument();
    EXPECT_EQ(Protocol().GetModule(), nullptr);
    EXPECT_EQ(Modules()->currentIndex(), -1);
    EXPECT_FALSE(Protocol().m_hartComm.IsPortOpen());
    EXPECT_EQ(ToolBarCommands(), std::vector<int>{CPageTransmitter::IDC_TRANSMITTER_TOOLBAR_BUTTON});
}

// "Daten Lesen" while the protocol page is shown (after a document was loaded or made new, or by
// its button) reads the device into the module's pages and shows the device page with it.
TEST_F(TransmitterPage, ReadingWhileTheProtocolPageIsShownReadsTheDeviceIntoItsPages)
{
    ChooseModule(kTavorDXModule);
    CTransmitterHartModule* module = Protocol().GetModule();
    ASSERT_NE(module, nullptr);
    ProcessPosted();
    const struct
    {
        const char* road;
        std::function<void()> showProtocol;
    } roads[] = {
        {"a document loaded", [this] { Platform::SendMessage(&Page(), PageMessage::AfterDataLoaded(), 0, 0); }},
        {"a new document", [this] { Platform::SendMessage(&Page(), PageMessage::DataNew(), 0, 0); }},
        {"the protocol button", [this] { Page().OnCommand(CPageTransmitter::IDC_TRANSMITTER_TOOLBAR_BUTTON); }},
    };
    int round = 0;
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.road);
        r.showProtocol();
        ASSERT_EQ(Page().GetCurrentPage(), &Protocol());
        // The device got another production order since the last read.
        const QString order = QStringLiteral("neu-%1").arg(++round);
        ASSERT_TRUE(m_simulator.SetValueText(149, QStringLiteral("Production Order"), order));
        const size_t before = m_profile.EventsOf(149).size();
        m_beeps.clear();
        m_answerer.asked.clear();
        Page().OnCommand(CPageTransmitter::ID_READ);
        EXPECT_EQ(m_profile.EventsOf(149).size(), before + 1) << "the device was read";
        EXPECT_EQ(std::count(m_beeps.begin(), m_beeps.end(), static_cast<uint32_t>(MB_ICONERROR)), 0);
        EXPECT_EQ(Page().GetCurrentPage(), module->GetDevicePage());
        bool shown = false;
        for (const QLineEdit* edit : module->GetDevicePage()->findChildren<QLineEdit*>())
            shown = shown || edit->text() == order;
        EXPECT_TRUE(shown) << "the device page shows the order the device holds";
        // A read that went through offers the transfer into the transmitter.
        EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Daten aus MIRENTOL in den Transmitter")));
    }
}

TEST_F(TransmitterPage, SearchesEveryAddressOnRequestAndKeepsTheAddressFound)
{
    SetDeviceAddress(5);
    m_answerer.rule = [](const Platform::PromptRequest& r) {
        return r.text.contains(QStringLiteral("Soll nach einem Ger\u00e4t gesucht werden")) ? IDYES : IDNO;
    };
    ChooseModule(kTavorDXModule);
    ASSERT_TRUE(m_answerer.Asked(QStringLiteral("Auf Adresse 0 wurde kein Ger\u00e4t gefunden")));
    // A question, captioned as one.
    for (const Platform::PromptRequest& r : std::as_const(m_answerer.asked))
        if (r.text.contains(QStringLiteral("Soll nach einem Ger\u00e4t gesucht werden")))
        {
            EXPECT_EQ(r.caption, QStringLiteral("MIRENTOL: Best\u00e4tigung"));
            EXPECT_EQ(r.style & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONQUESTION);
        }
    EXPECT_TRUE(Protocol().IsConnected());
    EXPECT_EQ(Protocol().m_pollingAddress, 5);
    EXPECT_EQ(m_status.LastReplaced(), DeviceFound(0xBE));
    // The next link start of "HART® Initialisieren" goes to address 0, that of a module load to the
    // address found.
    m_answerer.asked.clear();
    ProcessPosted();
    ChooseModule(QStringLiteral("Zeta"));
    ChooseModule(kTavorDXModule);
    EXPECT_FALSE(m_answerer.Asked(QStringLiteral("wurde kein Ger\u00e4t gefunden")));
    EXPECT_TRUE(Protocol().IsConnected());
}

TEST_F(TransmitterPage, ACancelledSearchStillTriesTheLongFrameAndNeverAddresses255Later)
{
    // The port remembers the device's long address from a first link start.
    ChooseModule(kTavorDXModule);
    ASSERT_TRUE(Protocol().IsConnected());
    ProcessPosted();
    SetDeviceAddress(9);
    m_answerer.asked.clear();
    m_answerer.rule = [](const Platform::PromptRequest& r) {
        if (r.text.contains(QStringLiteral("Soll nach einem Ger\u00e4t gesucht werden")))
        {
            // The operator cancels the search as soon as its window shows.
            QTimer::singleShot(0, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* progress = qobject_cast<svProgressDialog*>(w))
                        progress->OnCancel();
            });
            return IDYES;
        }
        return IDNO;
    };
    Page().OnCommand(CPageTransmitter::ID_HART_INIT);
    // Found by the long frame: the port keeps 255, the page the last address a short frame reached.
    EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Auf Adresse 0 wurde kein Ger\u00e4t gefunden")));
    EXPECT_TRUE(Protocol().IsConnected());
    EXPECT_EQ(Protocol().m_hartComm.m_pollingAddress, 255);
    EXPECT_EQ(Protocol().m_pollingAddress, 0);
    ProcessPosted();
    m_answerer.asked.clear();
    m_answerer.rule = nullptr;
    ChooseModule(QStringLiteral("Zeta"));
    ChooseModule(kTavorDXModule);
    EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Auf Adresse 0 wurde kein Ger\u00e4t gefunden")));
    EXPECT_FALSE(m_answerer.Asked(QStringLiteral("Adresse 255")));
}

// The search at the line's pace: its window paints each address as it comes and the program's
// timers go on firing while a transaction runs; the operator's click on "Abbrechen" is taken in
// the middle of a transaction, which then makes no further try, and only the long frame follows.
TEST_F(TransmitterPage, TheSearchShowsItsProgressAndACancelEndsItWithinATransaction)
{
    UseTheBenchsLine();
    // Nothing answers at address 0 nor the long frame (the port knows no device yet).
    SetDeviceAddress(9);
    m_answerer.rule = [](const Platform::PromptRequest& r) {
        return r.text.contains(QStringLiteral("Soll nach einem Ger\u00e4t gesucht werden")) ? IDYES : IDNO;
    };
    // What a timer of the GUI thread sees of the search window while the search runs.
    QStringList lines;
    int ticksDuringTransactions = 0;
    int exchangesAtCancel = -1;
    int exchangesAtLine = -1;
    // Counted as the search's window goes, before the link start goes on.
    int exchangesAtEnd = -1;
    bool pictured = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        svProgressDialog* progress = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<svProgressDialog*>(w); candidate && candidate->isVisible())
                progress = candidate;
        if (!progress)
            return;
        auto* line = Platform::FindControl<QLabel>(progress, 1001);
        auto* cancel = Platform::FindControl<QAbstractButton>(progress, 1003);
        ASSERT_TRUE(line && cancel);
        // The window's first paint may come before its first address.
        if (line->text().isEmpty())
            return;
        const int exchanges = static_cast<int>(m_simulator.Exchanges().size());
        if (lines.isEmpty() || lines.last() != line->text())
        {
            lines << line->text();
            exchangesAtLine = exchanges;
        }
        else if (exchanges > exchangesAtLine)
            ++ticksDuringTransactions;
        if (!pictured && line->text() == QStringLiteral("Pr\u00fcfe Adresse 0"))
        {
            pictured = true;
            QObject::connect(progress, &QObject::destroyed,
                             [&] { exchangesAtEnd = static_cast<int>(m_simulator.Exchanges().size()); });
            EXPECT_EQ(progress->windowTitle(), QStringLiteral("HART\u00ae Suche"));
            EXPECT_EQ(cancel->text(), QStringLiteral("Abbrechen"));
            EXPECT_TRUE(cancel->isVisible() && cancel->isEnabled());
            TestSupport::SaveScreenshot(progress, QStringLiteral("TransmitterProtocol_HartSearch"));
        }
        // The first try at address 1 is on the line: the operator clicks "Abbrechen".
        if (exchangesAtCancel < 0 && line->text() == QStringLiteral("Pr\u00fcfe Adresse 1") && exchanges > exchangesAtLine)
        {
            exchangesAtCancel = exchanges;
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    watcher.start();
    ChooseModule(kTavorDXModule);
    watcher.stop();
    EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Auf Adresse 0 wurde kein Ger\u00e4t gefunden")));
    // Each address in turn, then the long frame (shown as address 0).
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Pr\u00fcfe Adresse 0"), QStringLiteral("Pr\u00fcfe Adresse 1"),
                                  QStringLiteral("Pr\u00fcfe Adresse 0")}));
    EXPECT_TRUE(pictured);
    EXPECT_GT(ticksDuringTransactions, 0) << "the timer fired while the line was busy";
    // The click came through: after the try on the line only the long frame.
    ASSERT_GE(exchangesAtCancel, 0);
    EXPECT_EQ(exchangesAtEnd, exchangesAtCancel + 1);
    EXPECT_FALSE(Protocol().IsConnected());
    EXPECT_FALSE(ButtonEnabled(32773));
    EXPECT_EQ(m_status.LastReplaced(), QStringLiteral("Kein HART\u00ae-Ger\u00e4t vorhanden an COM%1").arg(kTransmitterTestPort));
}

TEST_F(TransmitterPage, AnUnsupportedDeviceOrAMissingPortLeavesReadAndWriteDisabled)
{
    SetDeviceType(0x07);
    ChooseModule(kTavorDXModule);
    ASSERT_NE(Protocol().GetModule(), nullptr);
    EXPECT_FALSE(Protocol().IsConnected());
    EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Das gefundene Ger\u00e4t wird vom aktuellen Modul nicht unterst\u00fctzt")));
    EXPECT_EQ(m_status.LastReplaced(), QStringLiteral("HART\u00ae-Ger\u00e4t Typ [7] an COM%1 wird NICHT unterst\u00fctzt vom "
                                                      "aktuellen Modul")
                                           .arg(kTransmitterTestPort));
    EXPECT_FALSE(ButtonEnabled(32773));
    EXPECT_FALSE(ButtonEnabled(32774));
    EXPECT_EQ(m_beeps.back(), static_cast<uint32_t>(MB_ICONHAND));
    ProcessPosted();
    EXPECT_FALSE(Page().HasReadSinceLoad());

    // The port vanishes: "HART® Initialisieren" reports it.
    m_answerer.asked.clear();
    m_simulator.Stop();
    Page().OnCommand(CPageTransmitter::ID_HART_INIT);
    EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Die HART\u00ae-Kommunikation konnte nicht initialisiert werden")));
    EXPECT_EQ(m_status.LastReplaced(), QStringLiteral("Keine HART\u00ae-Verbindung"));
    EXPECT_FALSE(ButtonEnabled(32773));
}

TEST_F(TransmitterPage, AReconnectionRestartsTheLinkWithoutReading)
{
    ChooseModule(kTavorDXModule);
    ASSERT_TRUE(Protocol().IsConnected());
    // The read of the first link start is not run: the device is lost and comes back.
    Platform::SendMessage(&Page(), MessageId(MirentolMessage::HartDeviceLost), 0, 0);
    EXPECT_EQ(m_status.LastReplaced(), QStringLiteral("Kein HART\u00ae-Ger\u00e4t vorhanden an COM%1").arg(kTransmitterTestPort));
    EXPECT_FALSE(ButtonEnabled(32773));
    Platform::SendMessage(&Page(), MessageId(MirentolMessage::HartDeviceReconnect), 0, 0);
    EXPECT_TRUE(Protocol().IsConnected());
    EXPECT_TRUE(ButtonEnabled(32773));
    EXPECT_EQ(m_status.LastReplaced(), DeviceFound(0xBE));
    // Only the first link start posted a read.
    m_answerer.asked.clear();
    ProcessPosted();
    EXPECT_EQ(std::count_if(m_answerer.asked.begin(), m_answerer.asked.end(),
                            [](const Platform::PromptRequest& r) { return r.text.contains(QStringLiteral("in den Transmitter")); }),
              1);
}

// A detection that finds nothing, or a device no plug-in accepts, keeps the module loaded, but
// reading and writing are off: the device on the line is not the module's.
TEST_F(TransmitterPage, AFailedDetectionKeepsTheModuleButTurnsReadingAndWritingOff)
{
    ExpectAFailedDetection([this] { SetDeviceType(0x07); },
                           QStringLiteral("Das angeschlossene Ger\u00e4t wird von keinem Modul unterst\u00fctzt."));
}

TEST_F(TransmitterPage, ADetectionThatFindsNoDeviceTurnsReadingAndWritingOff)
{
    // No device at address 0, and no search wanted.
    ExpectAFailedDetection([this] { SetDeviceAddress(9); },
                           QStringLiteral("Kein HART\u00ae-Ger\u00e4t vorhanden an COM%1").arg(kTransmitterTestPort));
}

TEST_F(TransmitterPage, AutomaticDetectionLoadsTheModuleOfTheDevice)
{
    // A TavorDX device: the detection chooses and loads its module.
    ChooseModule(QStringLiteral("Zeta"));
    ASSERT_EQ(Protocol().GetModule(), nullptr);
    Protocol().OnAutoDetect();
    ASSERT_NE(Protocol().GetModule(), nullptr);
    EXPECT_EQ(Modules()->currentText(), kTavorDXModule);
    EXPECT_TRUE(Protocol().IsConnected());
}

// In the partner edition several plug-ins give the same module name: the detection loads the
// module of the plug-in that accepted the device, and that plug-in destroys it again, whichever
// of them the extension manager lists first.
TEST_F(TransmitterPage, AutomaticDetectionLoadsThePluginThatAcceptedTheDeviceAmongThoseOfOneName)
{
    const QString partnerType = QStringLiteral("TRANSMITTER-HART-KelvoBX");
    // A plug-in of that name that makes no module, listed before TavorDX (the file system's order
    // decides: the name is chosen until it comes first).
    bool before = false;
    for (int attempt = 0; attempt < 12 && !before; ++attempt)
    {
        const QString name = QStringLiteral("Kelvo%1.so").arg(attempt);
        m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), name, partnerType);
        ASSERT_GT(g_extensionManager->Load(m_folder.ExtensionsFolder()), 5);
        for (const ExtensionEntry& entry : g_extensionManager->GetEntries())
            if (entry.pExtension && entry.pExtension->GetDeviceType(0) == QStringLiteral("TRANSMITTER-HART-") + kTavorDXModule)
                entry.pExtension->SetEditionFlag(1);
        const ExtensionEntry first = g_extensionManager->FindByType(partnerType);
        before = first.strPath.endsWith(name);
        if (!before)
            QFile::remove(m_folder.ExtensionsFolder() + name);
    }
    ASSERT_TRUE(before);
    EXPECT_EQ(Protocol().ListedModules().count(QStringLiteral("KelvoBX")), 2);
    Protocol().OnAutoDetect();
    ASSERT_NE(Protocol().GetModule(), nullptr);
    EXPECT_EQ(Modules()->currentText(), QStringLiteral("KelvoBX"));
    EXPECT_EQ(Protocol().GetDeviceType(), partnerType);
    EXPECT_TRUE(Protocol().IsConnected());
    ProcessPosted();
    // The module goes with the plug-in that made it.
    ChooseModule(QStringLiteral("Zeta"));
    EXPECT_EQ(Protocol().GetModule(), nullptr);
}

TEST_F(TransmitterPage, ShowsWhichTransmittersTheDocumentHoldsDataFor)
{
    QLabel* label = Platform::FindControl<QLabel>(&Protocol(), CPageTransmitterProtocol::IDC_DATA_MODULES);
    ASSERT_NE(label, nullptr);
    const struct
    {
        std::vector<std::pair<const char*, const char*>> values;
        const char* shown;
    } cases[] = {
        {{}, "Es sind noch keine Transmitterdaten vorhanden."},
        {{{"TEMP.x", "1"}, {"Linearization.Q_00", "2"}, {"NoDot", "3"}, {".Lead", "4"}},
         "Es sind noch keine Transmitterdaten vorhanden."},
        {{{"TavorDX.Device.SerialNo", "1"}, {"TavorD.Device.Tag", "x"}, {"TavorDX.Factory.X", "2"}, {"Empty.A", ""}},
         "Zu folgenden Transmittern sind Daten vorhanden:\n\nTavorDX\nTavorD\n"},
    };
    for (const auto& c : cases)
    {
        g_data->m_Devices[0].Transmitter.Clear(true);
        for (const auto& [name, value] : c.values)
            g_data->m_Devices[0].Transmitter.SetString(QLatin1String(name), QLatin1String(value));
        Protocol().setData();
        EXPECT_EQ(label->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(TransmitterPage, ShowsThePolledValueAndCurrent)
{
    const struct
    {
        int value, current;
        const char* text;
    } cases[] = {
        {123, 4000, "Wert=0.123  Strom=4.000 mA"},
        {2500, 12345, "Wert=2.500  Strom=12.345 mA"},
        {-1500, 3800, "Wert=-1.500  Strom=3.800 mA"},
        {-456, 0, "Wert=-0.456  Strom=0.000 mA"},
        {0, 0, ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CPageTransmitter::PolledValueText(c.value, c.current), QString::fromUtf8(c.text)) << c.value;
        // The polling thread's message: after the link status, behind its separator.
        m_status.entries.clear();
        Platform::SendMessage(&Page(), MessageId(MirentolMessage::HartTimerDataAvailable), static_cast<WPARAM>(c.value),
                              static_cast<LPARAM>(c.current));
        ASSERT_EQ(m_status.entries.size(), 1u);
        EXPECT_TRUE(m_status.entries[0].append);
        EXPECT_EQ(m_status.entries[0].text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(CPageTransmitter::ReadModel(QStringLiteral("TRANSMITTER-HART-TavorDX HART 7")), QStringLiteral("TavorDX"));
    EXPECT_EQ(CPageTransmitter::ReadModel(QStringLiteral("TRANSMITTER-X-TavorDX")), QString());
}

TEST_F(TransmitterPage, CarriesTheValuesIntoTheDocumentScaleOnlyOrInFull)
{
    g_data->AddDevice(nullptr);
    g_data->m_CurrentDevice = 0;
    ChooseModule(kTavorDXModule);
    ASSERT_NE(Protocol().GetModule(), nullptr);
    // The link start's read runs on its device page; then the protocol page is shown.
    ProcessPosted();
    // Nothing read yet: the error box names it, and nothing is copied.
    Page().OnCommand(CPageTransmitter::IDC_TRANSMITTER_TOOLBAR_BUTTON);
    g_data->m_Devices[0].Transmitter.Clear(true);
    m_answerer.asked.clear();
    Page().OnCommand(CPageTransmitter::ID_TO_DOCUMENT_FULL);
    ASSERT_EQ(m_answerer.asked.size(), 1);
    EXPECT_EQ(m_answerer.asked[0].text, QStringLiteral("Beim Datenaustausch ist folgender Fehler aufgetreten:\n\n"
                                                       "Es sind keine Transmitterdaten vorhanden!"));
    EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("MIRENTOL: Fehler"));

    // Values that name the second device of order 4711.
    CTqsTransmitterData& values = g_data->m_Devices[0].Transmitter;
    values.Clear(false);
    values.SetString(QStringLiteral("TavorDX.Device.SerialNo"), QStringLiteral("4711.0023"));
    values.SetString(QStringLiteral("TavorDX.PocessConditions.Tag"), QStringLiteral("FT-7"));
    values.SetString(QStringLiteral("TavorDX.Linearization.Q_00"), QStringLiteral("40"));
    values.SetString(QStringLiteral("TavorDX.Linearization.SKT_00"), QStringLiteral("20"));
    values.SetString(QStringLiteral("TavorDX.Linearization.SKT_01"), QStringLiteral("100"));
    const QString paNo = g_data->m_Commission.PaNo;

    m_answerer.asked.clear();
    Page().OnCommand(CPageTransmitter::ID_TO_DOCUMENT);
    EXPECT_EQ(g_data->m_Commission.PaNo, paNo);
    EXPECT_EQ(g_data->m_CurrentDevice, 0);
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].SktValues, QList<double>({20}));
    EXPECT_EQ(g_data->m_Devices[0].Scale.Variables.value(QStringLiteral("_RP1_SKT_")), QStringLiteral("100"));
    EXPECT_EQ(g_data->m_Devices[0].TagNo, QString());
    ASSERT_EQ(m_answerer.asked.size(), 1);
    EXPECT_EQ(m_answerer.asked[0].text, QStringLiteral("Die Transmitterdaten wurden nach MIRENTOL kopiert."));
    EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("MIRENTOL: Daten senden"));

    Page().OnCommand(CPageTransmitter::ID_TO_DOCUMENT_FULL);
    EXPECT_EQ(g_data->m_Commission.PaNo, QStringLiteral("4711"));
    EXPECT_EQ(g_data->m_Commission.RevisionIndex, 3);
    EXPECT_EQ(g_data->m_CurrentDevice, 1);
    EXPECT_EQ(g_data->m_Devices[1].TagNo, QStringLiteral("FT-7"));
    EXPECT_EQ(g_data->m_Devices[1].Scale.ScaleData[0].FlowValues, QList<double>({40}));
    ASSERT_EQ(g_data->m_Calculations[g_data->m_CurrentCalculation].Results.ResultData.size(), 1);
}

TEST_F(TransmitterPage, OffersToConvertAnotherModulesValuesAfterARead)
{
    ChooseModule(kTavorDXModule);
    ASSERT_NE(Protocol().GetModule(), nullptr);
    ProcessPosted();
    const struct
    {
        QStringList others;
        uint32_t answer;
        const char* question; // part of the question; none asked when empty
        const char* converted; // whose values became TavorDX's; none when empty
    } cases[] = {
        {{"TavorB"}, IDYES, "Die geladenen Transmitterdaten (TavorB) passen nicht zu dem aktuell gew\u00e4hlten "
                            "Transmittermodul 'TavorDX'.\nSollen die Transmitterdaten f\u00fcr das Modul 'TavorDX' "
                            "konvertiert werden?",
         "TavorB"},
        {{"TavorB"}, IDNO, "Sollen die Transmitterdaten", ""},
        {{"TavorB", "Lumo"}, IDCUSTOM3, "Die geladenen Transmitterdaten passen nicht zu dem aktuell gew\u00e4hlten "
                                        "Transmittermodul 'TavorDX'.\nW\u00e4hlen Sie die Transmitterdaten, die in das "
                                        "aktuelle Modul 'TavorDX' konvertiert werden sollen.",
         "Lumo"},
        {{"TavorB", "Lumo"}, IDCUSTOM1, "W\u00e4hlen Sie die Transmitterdaten", ""},
        // The predecessor's values are no other module's.
        {{"TavorD"}, IDYES, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.others.join(',').toStdString() + " " + std::to_string(c.answer));
        CTqsTransmitterData& values = g_data->m_Devices[0].Transmitter;
        values.Clear(true);
        for (const QString& other : c.others)
        {
            values.SetString(other + QStringLiteral(".Device.Notiz"), QStringLiteral("von ") + other);
            values.SetString(other + QStringLiteral(".Factory.SerialNo"), QStringLiteral("S-") + other);
        }
        m_answerer.asked.clear();
        m_answerer.rule = [&c](const Platform::PromptRequest& r) {
            return r.caption == QStringLiteral("Transmitterdaten konvertieren") ? c.answer : uint32_t(IDNO);
        };
        Page().OnCommand(CPageTransmitter::ID_READ);
        const bool asked = *c.question;
        ASSERT_EQ(m_answerer.Asked(QStringLiteral("Transmitterdaten konvertieren")) ||
                      m_answerer.Asked(QStringLiteral("konvertiert werden")),
                  asked);
        if (asked)
        {
            EXPECT_TRUE(m_answerer.Asked(QString::fromUtf8(c.question)));
        }
        const QString converted = values.GetText(QStringLiteral("TavorDX.Device.Notiz"));
        EXPECT_EQ(converted, *c.converted ? QStringLiteral("von ") + QLatin1String(c.converted) : QString());
        TransmitterVariable unused;
        if (*c.converted)
        {
            // The old module's values are gone, its serial number is not carried over, the rest stays.
            EXPECT_FALSE(values.Find(QLatin1String(c.converted) + QStringLiteral(".Device.Notiz"), unused));
            EXPECT_FALSE(values.Find(QStringLiteral("TavorDX.Factory.SerialNo"), unused) &&
                         values.GetText(QStringLiteral("TavorDX.Factory.SerialNo")).startsWith(QStringLiteral("S-")));
            for (const QString& other : c.others)
                if (other != QLatin1String(c.converted))
                {
                    EXPECT_TRUE(values.Find(other + QStringLiteral(".Device.Notiz"), unused));
                }
        }
        // After a conversion the page does not offer to write the document into the transmitter.
        EXPECT_EQ(m_answerer.Asked(QStringLiteral("Daten aus MIRENTOL in den Transmitter")), !*c.converted);
    }
}

TEST_F(TransmitterPage, ASecondModuleTakesItsOwnDevicesAndReadsOnlyItsOwnValues)
{
    ChooseModule(kTavorDXModule);
    CTransmitterHartModule* tavor = Protocol().GetModule();
    ASSERT_NE(tavor, nullptr);
    ProcessPosted();
    const int tavorButtons = static_cast<int>(ToolBarCommands().size());

    // A device of the other family: TavorDX refuses it, the detection changes to its module.
    SetDeviceType(kPrismaDeviceType);
    m_answerer.asked.clear();
    Page().OnCommand(CPageTransmitter::ID_HART_INIT);
    EXPECT_FALSE(Protocol().IsConnected());
    EXPECT_FALSE(ButtonEnabled(32773));
    Protocol().OnAutoDetect();
    CTransmitterHartModule* prisma = Protocol().GetModule();
    ASSERT_NE(prisma, nullptr);
    EXPECT_EQ(Modules()->currentText(), QStringLiteral("Prisma"));
    EXPECT_EQ(Protocol().GetDeviceType(), QStringLiteral("TRANSMITTER-HART-Prisma"));
    EXPECT_TRUE(Protocol().IsConnected());
    EXPECT_TRUE(ButtonEnabled(32773));
    // Its tool bar: the fixed buttons and its one page.
    const std::vector<int> ids = ToolBarCommands();
    ASSERT_EQ(static_cast<int>(ids.size()), 6 + prisma->GetPageCount());
    EXPECT_NE(static_cast<int>(ids.size()), tavorButtons);
    ProcessPosted();

    // TavorDX values in the document are not offered to this module; the transfer reads only its own.
    CTqsTransmitterData& values = g_data->m_Devices[0].Transmitter;
    values.Clear(true);
    values.SetString(QStringLiteral("TavorDX.PocessConditions.Tag"), QStringLiteral("TAVOR"));
    values.SetString(QStringLiteral("Prisma.PocessConditions.Tag"), QStringLiteral("PRISMA"));
    m_answerer.asked.clear();
    Page().OnCommand(CPageTransmitter::ID_READ);
    EXPECT_FALSE(m_answerer.Asked(QStringLiteral("konvertiert")));
    Page().OnCommand(CPageTransmitter::IDC_TRANSMITTER_TOOLBAR_BUTTON);
    Page().OnCommand(CPageTransmitter::ID_TO_DOCUMENT_FULL);
    EXPECT_EQ(g_data->m_Devices[0].TagNo, QStringLiteral("PRISMA"));

    // Back to a TavorDX device: the detection changes back.
    SetDeviceType(0xBE);
    Protocol().OnAutoDetect();
    ASSERT_NE(Protocol().GetModule(), nullptr);
    EXPECT_EQ(Modules()->currentText(), kTavorDXModule);
    EXPECT_EQ(static_cast<int>(ToolBarCommands().size()), tavorButtons);
}

TEST_F(TransmitterPage, StartsTheLinkOnALineKeptTo1200Baud)
{
    UseTheBenchsLine();
    ChooseModule(kTavorDXModule);
    ASSERT_NE(Protocol().GetModule(), nullptr);
    EXPECT_TRUE(Protocol().IsConnected());
    EXPECT_EQ(m_status.LastReplaced(), DeviceFound(0xBE));
    EXPECT_FALSE(m_answerer.Asked(QStringLiteral("wurde kein Ger\u00e4t gefunden")));
    const std::vector<int> commands = m_simulator.ReceivedCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), 0);
    EXPECT_TRUE(ButtonEnabled(32773));
}

TEST_F(TransmitterPage, TheSearchAndTheLinkStartHaveTheLineToThemselves)
{
    ChooseModule(kTavorDXModule);
    ASSERT_TRUE(Protocol().IsConnected());
    ProcessPosted();
    // The module's polling thread talks to the device between the operator's commands.
    m_simulator.ResetStatistics();
    ASSERT_TRUE(m_simulator.WaitForRequests(2, 3000));
    // The device moves to address 5: the link start searches for it over the other addresses,
    // while a polling frame (long address) would still reach it.
    SetDeviceAddress(5);
    m_answerer.rule = [](const Platform::PromptRequest& r) {
        return r.text.contains(QStringLiteral("Soll nach einem Ger\u00e4t gesucht werden")) ? IDYES : IDNO;
    };
    m_simulator.ResetStatistics();
    Page().OnCommand(CPageTransmitter::ID_HART_INIT);
    ASSERT_TRUE(Protocol().IsConnected());
    EXPECT_EQ(Protocol().m_pollingAddress, 5);
    // The device's log: from the search's answer (0) to the link start's last frame (166) no poll
    // (3) comes between.
    const std::vector<int> commands = m_simulator.ReceivedCommands();
    QStringList log;
    for (int c : commands)
        log << QString::number(c);
    const auto found = std::find(commands.begin(), commands.end(), 0);
    ASSERT_NE(found, commands.end()) << log.join(',').toStdString();
    const auto linkStarted = std::find(commands.rbegin(), commands.rend(), 166).base();
    ASSERT_TRUE(linkStarted - found >= 3) << log.join(',').toStdString();
    EXPECT_EQ(std::count(found, linkStarted, 3), 0) << log.join(',').toStdString();
    EXPECT_EQ(std::vector<int>(found, found + 3), (std::vector<int>{0, 144, 179})) << log.join(',').toStdString();
}

TEST_F(TransmitterPage, ADeviceThatDropsOffTheLineAndReturnsGetsItsLinkBackWithoutARead)
{
    ChooseModule(kTavorDXModule);
    ASSERT_TRUE(Protocol().IsConnected());
    ProcessPosted();
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    };
    // The polling thread finds the device gone: the status says so and read and write are off.
    m_simulator.Unplug();
    const QString lost = QStringLiteral("Kein HART\u00ae-Ger\u00e4t vorhanden an COM%1").arg(kTransmitterTestPort);
    ASSERT_TRUE(waitFor([&] { return m_status.LastReplaced() == lost; })) << m_status.LastReplaced().toStdString();
    EXPECT_FALSE(ButtonEnabled(32773));
    // It comes back: the link starts again by itself, without the read and its offer.
    m_answerer.asked.clear();
    ASSERT_TRUE(m_simulator.Replug());
    ASSERT_TRUE(waitFor([&] { return ButtonEnabled(32773) && m_status.LastReplaced() == DeviceFound(0xBE); }))
        << m_status.LastReplaced().toStdString();
    EXPECT_TRUE(Protocol().IsConnected());
    ProcessPosted();
    EXPECT_FALSE(m_answerer.Asked(QStringLiteral("Daten aus MIRENTOL in den Transmitter")));
}

// A linearisation started and not written leaves the device not linearised: leaving the page
// (as the exit does, with flag 2) asks the operator, who goes back to the page ("Ja") or has the
// device's table closed as it was before the start ("Nein", also where nobody answers).
TEST_F(TransmitterPage, LeavingAStartedUnwrittenTableAsksAndClosesItAsItWasBefore)
{
    ChooseModule(kTavorDXModule);
    CTransmitterHartModule* module = Protocol().GetModule();
    ASSERT_NE(module, nullptr);
    ProcessPosted();
    ASSERT_TRUE(Page().HasReadSinceLoad());
    const std::string before = HeldTable(m_profile);
    ASSERT_TRUE(module->StartLinearization(FALSE));
    ASSERT_TRUE(m_profile.IsTableConfigurationOpen());
    const QString question = QStringLiteral("Zur\u00fcck zur Seite?");
    m_answerer.rule = [&question](const Platform::PromptRequest& request) -> uint32_t {
        return request.text.contains(question) ? IDYES : IDNO;
    };
    for (LPARAM flags : {LPARAM(0), LPARAM(2)})
    {
        SCOPED_TRACE(flags);
        m_answerer.asked.clear();
        EXPECT_EQ(Platform::SendMessage(&Page(), PageMessage::Leave(), 0, flags), 1) << "back to the page";
        EXPECT_TRUE(m_answerer.Asked(question));
        EXPECT_TRUE(m_profile.IsTableConfigurationOpen());
    }
    m_answerer.rule = {};
    m_answerer.asked.clear();
    EXPECT_EQ(Platform::SendMessage(&Page(), PageMessage::Leave(), 0, 2), 0);
    EXPECT_TRUE(m_answerer.Asked(question));
    EXPECT_FALSE(m_profile.IsTableConfigurationOpen());
    EXPECT_EQ(HeldTable(m_profile), before) << "the table as before the start, valid as it came";
    // Closed, the device is no question any more.
    m_answerer.asked.clear();
    EXPECT_EQ(Platform::SendMessage(&Page(), PageMessage::Leave(), 0, 0), 0);
    EXPECT_FALSE(m_answerer.Asked(question));
}

// "Nein" promises the table as before the start: a device that does not answer the closing (it
// dropped off the line) is said in a box, the road goes on, and the device keeps its table open.
TEST_F(TransmitterPage, AClosingTheDeviceDoesNotAnswerIsSaidAndTheRoadGoesOn)
{
    ChooseModule(kTavorDXModule);
    CTransmitterHartModule* module = Protocol().GetModule();
    ASSERT_NE(module, nullptr);
    ProcessPosted();
    ASSERT_TRUE(module->StartLinearization(FALSE));
    ASSERT_TRUE(m_profile.IsTableConfigurationOpen());
    const QString notClosed = QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) konnte nicht geschlossen werden");

    m_simulator.Unplug();
    m_answerer.asked.clear();
    EXPECT_EQ(Platform::SendMessage(&Page(), PageMessage::Leave(), 0, 2), 0) << "the road goes on";
    EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Zur\u00fcck zur Seite?")));
    EXPECT_TRUE(m_answerer.Asked(notClosed));
    ASSERT_TRUE(m_simulator.Replug());
    EXPECT_TRUE(m_profile.IsTableConfigurationOpen()) << "the device got no closing";
}

// Every road that leaves the loaded module with a started, unwritten table passes the same
// question: "Ja" stops the road with the module and the device's opened table as they were;
// "Nein" closes the device's table as it was before the start, and the road goes on.
TEST_F(TransmitterPage, EveryRoadLeavingTheModuleAsksAboutAStartedTableAndClosesItAsItWasBefore)
{
    const QString question = QStringLiteral("Zur\u00fcck zur Seite?");
    struct Road
    {
        const char* name;
        std::function<void()> take;
    };
    const std::vector<Road> roads = {
        {"leaving the page", [this] { Platform::SendMessage(&Page(), PageMessage::Leave(), 0, 2); }},
        {"another module chosen", [this] { ChooseModule(QStringLiteral("Zeta")); }},
        {"automatic detection", [this] { Protocol().OnAutoDetect(); }},
        {"the document or the program goes", [this] { Protocol().AgreeToModuleGoing(); }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        if (!Protocol().GetModule() || Modules()->currentText() != kTavorDXModule)
            ChooseModule(kTavorDXModule);
        CTransmitterHartModule* module = Protocol().GetModule();
        ASSERT_NE(module, nullptr);
        ProcessPosted();
        const std::string before = HeldTable(m_profile);
        ASSERT_TRUE(module->StartLinearization(FALSE));
        ASSERT_TRUE(m_profile.IsTableConfigurationOpen());

        m_answerer.rule = [&question](const Platform::PromptRequest& request) -> uint32_t {
            return request.text.contains(question) ? IDYES : IDNO;
        };
        m_answerer.asked.clear();
        road.take();
        ProcessPosted();
        EXPECT_TRUE(m_answerer.Asked(question));
        EXPECT_EQ(Protocol().GetModule(), module) << "the road stopped";
        EXPECT_EQ(Modules()->currentText(), kTavorDXModule);
        EXPECT_TRUE(m_profile.IsTableConfigurationOpen()) << "nothing sent";

        m_answerer.rule = {};
        m_answerer.asked.clear();
        road.take();
        ProcessPosted();
        EXPECT_TRUE(m_answerer.Asked(question));
        EXPECT_FALSE(m_profile.IsTableConfigurationOpen());
        EXPECT_EQ(HeldTable(m_profile), before) << "the table as before the start, valid as it came";
        if (Protocol().GetModule())
        {
            EXPECT_FALSE(Protocol().GetModule()->HasStartedTable());
        }
    }
}

// The exit goes on when the module's linearisation page misses its rest point: nobody can enter
// it once the program is leaving, so its check neither shows its box nor holds the exit; a table
// started and not written is still closed as it was before the start.
TEST_F(TransmitterPage, TheExitIsNotHeldByARestPointNobodyCanEnterAnyMore)
{
    ChooseModule(kTavorDXModule);
    CTransmitterHartModule* module = Protocol().GetModule();
    ASSERT_NE(module, nullptr);
    ProcessPosted();
    const std::string before = HeldTable(m_profile);
    CDialogPage* linearization = nullptr;
    for (const DynamicToolBarButton& button : Page().GetButtons())
        if (auto* page = static_cast<CDialogPage*>(button.pData);
            page && Platform::FindControl<QLineEdit>(page, kLinearizationFirstQ))
            linearization = page;
    ASSERT_NE(linearization, nullptr);
    Page().ShowPage(linearization, 0);
    ASSERT_EQ(Page().GetCurrentPage(), linearization);
    ASSERT_TRUE(module->StartLinearization(FALSE));
    // A first row and no rest point.
    Platform::FindControl<QLineEdit>(linearization, kLinearizationFirstQ)->setText(QStringLiteral("10"));
    Platform::FindControl<QLineEdit>(linearization, kLinearizationFirstCurrent)->setText(QStringLiteral("5"));
    Platform::FindControl<QLineEdit>(linearization, kLinearizationFirstQ + kRestPointRow)->setText(QString());
    Platform::FindControl<QLineEdit>(linearization, kLinearizationFirstCurrent + kRestPointRow)->setText(QString());
    // The module's own text, in the module's language.
    const auto askedForRestPoint = [this] {
        return m_answerer.Asked(QStringLiteral("Bitte geben Sie noch den Ruhepunkt ein!")) ||
               m_answerer.Asked(QStringLiteral("Please enter data for RP!"));
    };
    // While the program runs, the page asks for its rest point and stays.
    m_answerer.asked.clear();
    EXPECT_EQ(Platform::SendMessage(linearization, PageMessage::Leave(), 0, 0), 1);
    ASSERT_TRUE(askedForRestPoint());

    // The program leaves: the window goes with its pages.
    m_answerer.asked.clear();
    m_page.reset();
    EXPECT_FALSE(askedForRestPoint());
    EXPECT_FALSE(m_profile.IsTableConfigurationOpen());
    EXPECT_EQ(HeldTable(m_profile), before) << "the table as before the start, valid as it came";
}

// The device's open table outlives the polling's reconnect (which starts the link again as "HART
// Init" does, without its read), and a device that comes to the link with its table under
// configuration is asked about as a started one is. Every "Nein" closes the table and a box says
// what the device holds then; the question says before what the closing will do. The write-back
// of a cut write shows its progress, and the page then shows the table the device holds, not the
// one that did not reach it.
TEST_F(TransmitterPage, TheOpenTableOutlivesAReconnectAndEveryClosingSaysWhatTheDeviceHolds)
{
    // A device linearised before: 200 l/h, three points and the rest point.
    SetPercentTable(m_profile, {{"0", "0", "2"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}});
    m_simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("200"));
    m_simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
    m_simulator.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("1"));
    ChooseModule(kTavorDXModule);
    ProcessPosted();
    CTransmitterHartModule* module = Protocol().GetModule();
    ASSERT_NE(module, nullptr);
    const QString question = QStringLiteral("Zur\u00fcck zur Seite?");
    const QString givesBack = QStringLiteral("Nein: Die Tabelle des Transmitters wird geschlossen, wie sie vor dem Start war.");
    const QString closesNotValid = QStringLiteral("Nein: Die Tabelle des Transmitters wird als ung\u00fcltig geschlossen");
    const QString heldBefore =
        QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) wurde geschlossen, wie sie vor dem Start war: Er h\u00e4lt wieder seine "
                       "fr\u00fchere Tabelle, g\u00fcltig.");
    const QString closedNotValid = QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) wurde als ung\u00fcltig geschlossen");
    // The polling loop found the device again after it had dropped off the line: its reconnect
    // starts the link again without a read.
    const auto reconnect = [&] {
        Platform::SendMessage(&Page(), MessageId(MirentolMessage::HartDeviceReconnect), 0, 0);
        ProcessPosted();
        ASSERT_TRUE(ButtonEnabled(32773));
        ASSERT_EQ(m_status.LastReplaced(), DeviceFound(0xBE));
    };
    // The operator leaves the page and answers "Nein": what was asked, in order.
    const auto leave = [&] {
        m_answerer.asked.clear();
        EXPECT_EQ(Platform::SendMessage(&Page(), PageMessage::Leave(), 0, 2), 0) << "the road goes on";
        // (The fixture's device takes none of the plug-in's protection codes: its refusal is
        // said in a box of its own, not asserted here.)
        QStringList asked;
        for (const Platform::PromptRequest& request : std::as_const(m_answerer.asked))
            if (!request.text.contains(QStringLiteral("did not take its protection")))
                asked << request.text;
        return asked;
    };
    const auto startLinearization = [&] { ASSERT_TRUE(Protocol().GetModule()->StartLinearization(FALSE)); };

    {
        SCOPED_TRACE("the polling's reconnect after the start");
        const std::string before = HeldTable(m_profile);
        startLinearization();
        ASSERT_NO_FATAL_FAILURE(reconnect());
        const QStringList asked = leave();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].contains(givesBack)) << asked[0].toStdString();
        EXPECT_EQ(asked[1], heldBefore);
        EXPECT_EQ(HeldTable(m_profile), before);
    }
    {
        SCOPED_TRACE("a cut write: the write-back shows its progress, the page the device's table");
        CTransmitterHartModule* linked = Protocol().GetModule();
        CDialogPage* linearization = nullptr;
        for (int i = 0; i < linked->GetPageCount(); ++i)
            if (CDialogPage* page = linked->GetPage(i); page && Platform::FindControl<QLineEdit>(page, kLinearizationFirstQ))
                linearization = page;
        ASSERT_NE(linearization, nullptr);
        // (The page holds the link's first read, the device what the closing gave back.)
        Page().ShowPage(linearization, 0);
        const auto cell = [&](int id) { return Platform::FindControl<QLineEdit>(linearization, id)->text(); };
        const QString currentBefore = cell(kLinearizationFirstCurrent);
        const QString documentBefore = g_data->m_Devices[0].Transmitter.GetText(QStringLiteral("TavorDX.Linearization.I_00"));
        const std::string before = HeldTable(m_profile);
        startLinearization();
        for (int row = 0; row < 3; ++row)
            Platform::FindControl<QLineEdit>(linearization, kLinearizationFirstCurrent + row)
                ->setText(QString::number(19.25 - 4.0 * row, 'f', 2));
        std::atomic<int> written{0};
        m_simulator.SetRequestObserver([&, linked](int number) {
            if (number == 147 && ++written == 3)
                linked->StopRuns();
        });
        EXPECT_FALSE(linked->WriteAll(linearization));
        m_simulator.SetRequestObserver({});
        linked->AllowRuns();
        ASSERT_NE(HeldTable(m_profile), before);
        QStringList progress;
        QTimer look;
        look.setInterval(1);
        QObject::connect(&look, &QTimer::timeout, [&] {
            // (The plug-in's window: a class of its own copy of the framework, known by its name.)
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->inherits("svProgressDialog") && window->isVisible())
                {
                    const QString line = window->windowTitle() + QLatin1Char('|') +
                                         Platform::FindControl<QLabel>(window, 1000)->text() +
                                         (Platform::FindControl<QWidget>(window, 1003)->isVisible() ? "|cancel" : "");
                    if (!progress.contains(line))
                        progress << line;
                }
        });
        look.start();
        // (Answers that take their time, so that the look sees the window at full speed too.)
        m_simulator.SetTurnaroundMs(40);
        const QStringList asked = leave();
        m_simulator.SetTurnaroundMs(CHartSimulator::LinePacedRun() ? 20 : 0);
        look.stop();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].contains(givesBack)) << asked[0].toStdString();
        EXPECT_EQ(asked[1], heldBefore);
        EXPECT_EQ(HeldTable(m_profile), before);
        // The write's window in the module's language, without a cancel: the closing is not to be
        // cut.
        CHartDriver* driver = linked->GetDriver();
        EXPECT_EQ(progress, QStringList{driver->GetMessageText(QStringLiteral("Progress Title Write")) + QLatin1Char('|') +
                                        driver->GetMessageText(QStringLiteral("Progress Text Write"))});
        EXPECT_EQ(cell(kLinearizationFirstCurrent), currentBefore) << "the page shows the device's table";
        EXPECT_EQ(g_data->m_Devices[0].Transmitter.GetText(QStringLiteral("TavorDX.Linearization.I_00")), documentBefore);
    }
    {
        SCOPED_TRACE("a device that comes with its table under configuration");
        m_simulator.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("1"));
        m_simulator.SetValueText(142, QStringLiteral("Configuration Status"), QStringLiteral("1"));
        ASSERT_NO_FATAL_FAILURE(reconnect());
        const QStringList asked = leave();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].contains(question) && asked[0].contains(closesNotValid)) << asked[0].toStdString();
        EXPECT_TRUE(asked[1].startsWith(closedNotValid)) << asked[1].toStdString();
        EXPECT_EQ(m_simulator.ValueText(142, QStringLiteral("Table Status")), QStringLiteral("0"));
        EXPECT_EQ(m_simulator.ValueText(142, QStringLiteral("Configuration Status")), QStringLiteral("0"));
    }
}


// Two transmitters of the family on one line, put on it in turn: each keeps its own open table.
// A read of the device proves its table only while it stays on the link: a device that comes back
// after its table was written elsewhere gets back, after a cut write, the table it came back with.
// B read, started and closed while A's table is open leaves A's open table as it was: B's question
// names B and says that A's table stays under configuration; while A is away its question names
// it as not on the line; with A back, "Nein" gives A the table it held before its start, valid.
TEST_F(TransmitterPage, EachTransmitterOnTheLineKeepsItsOwnOpenTableAndAReadOnlyProvesItOnTheLink)
{
    // A: linearised before at 200 l/h, three points and the rest point.
    SetPercentTable(m_profile, {{"0", "0", "2"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}});
    m_simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("200"));
    m_simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
    m_simulator.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("1"));
    // B: another transmitter of the family with its own id and table, on the same port.
    CHartSimulator second(kTransmitterTestPort);
    CTavorDXSimulatorProfile other(second);
    ASSERT_TRUE(other.Apply());
    CHartSimulator::Identity identity = second.GetIdentity();
    const BYTE otherId[3] = {0x0A, 0x0B, 0x0C};
    std::copy(std::begin(otherId), std::end(otherId), identity.deviceId);
    second.SetIdentity(identity);
    second.SetValueText(190, QStringLiteral("Electronic Module Serial"), QStringLiteral("658188"));
    SetPercentTable(other, {{"0", "0", "5"}, {"40", "40", "45"}, {"100", "100", "95"}});
    second.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("80"));
    second.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
    second.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("1"));
    ASSERT_TRUE(second.Start());
    m_simulator.TakeThePort();
    const QString nameA = QStringLiteral("(HART ID 66051)");
    const QString nameB = QStringLiteral("(HART ID 658188)");
    const auto givenBack = [](const QString& name) {
        return QStringLiteral("Die Tabelle des Transmitters %1 wurde geschlossen, wie sie vor dem Start war: Er h\u00e4lt "
                              "wieder seine fr\u00fchere Tabelle, g\u00fcltig.")
            .arg(name);
    };
    const auto started = [](const QString& name) {
        return QStringLiteral("Die Linearisierung des Transmitters %1 wurde gestartet").arg(name);
    };
    const QString givesBack = QStringLiteral("Nein: Die Tabelle des Transmitters wird geschlossen, wie sie vor dem Start war.");
    // A device goes off the line (the polling tells its loss), one comes on it (the polling finds it
    // and starts the link again).
    const auto waitFor = [this](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000)
            ProcessPosted();
        return done();
    };
    const auto offTheLine = [&](CHartSimulator& device) {
        device.Unplug();
        ASSERT_TRUE(waitFor([&] { return !ButtonEnabled(32773); })) << "the loss told";
    };
    const auto onTheLine = [&](CHartSimulator& device) {
        ASSERT_TRUE(device.Replug());
        device.TakeThePort();
        ASSERT_TRUE(waitFor([&] { return ButtonEnabled(32773) && m_status.LastReplaced() == DeviceFound(0xBE); }))
            << "found again";
    };
    const auto putOnTheLine = [&](CHartSimulator& on, CHartSimulator& off) {
        ASSERT_NO_FATAL_FAILURE(offTheLine(off));
        ASSERT_NO_FATAL_FAILURE(onTheLine(on));
    };
    ChooseModule(kTavorDXModule);
    ProcessPosted();
    ASSERT_TRUE(Page().HasReadSinceLoad());
    CTransmitterHartModule* module = Protocol().GetModule();
    ASSERT_NE(module, nullptr);
    CDialogPage* linearization = LinearizationPage();
    ASSERT_NE(linearization, nullptr);
    Page().ShowPage(linearization, 0);

    {
        SCOPED_TRACE("A read, away while another program writes its table, back, started, a write cut");
        ASSERT_NO_FATAL_FAILURE(offTheLine(m_simulator));
        SetPercentTable(m_profile, {{"0", "1", "2"}, {"25", "27.5", "20"}, {"50", "52.5", "55"}, {"100", "99", "98"}});
        const std::string cameWith = HeldTable(m_profile);
        ASSERT_NO_FATAL_FAILURE(onTheLine(m_simulator));
        ASSERT_TRUE(module->StartLinearization(FALSE));
        for (int row = 0; row < 3; ++row)
            Platform::FindControl<QLineEdit>(linearization, kLinearizationFirstCurrent + row)
                ->setText(QString::number(19.25 - 4.0 * row, 'f', 2));
        std::atomic<int> written{0};
        m_simulator.SetRequestObserver([&, module](int number) {
            if (number == 147 && ++written == 3)
                module->StopRuns();
        });
        EXPECT_FALSE(module->WriteAll(linearization));
        m_simulator.SetRequestObserver({});
        module->AllowRuns();
        ASSERT_NE(HeldTable(m_profile), cameWith);
        const QStringList asked = Leave();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].contains(started(nameA)) && asked[0].contains(givesBack)) << asked[0].toStdString();
        EXPECT_EQ(asked[1], givenBack(nameA));
        EXPECT_EQ(HeldTable(m_profile), cameWith) << "the table A came back with, valid";
    }
    const std::string heldByA = HeldTable(m_profile);
    const std::string heldByB = HeldTable(other);
    ASSERT_TRUE(module->StartLinearization(FALSE));
    ASSERT_TRUE(m_profile.IsTableConfigurationOpen());
    {
        SCOPED_TRACE("B on the line, read, started and closed");
        ASSERT_NO_FATAL_FAILURE(putOnTheLine(second, m_simulator));
        ASSERT_TRUE(module->ReadAll(linearization));
        ASSERT_TRUE(module->StartLinearization(FALSE));
        ASSERT_TRUE(other.IsTableConfigurationOpen());
        const QStringList asked = Leave();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].contains(started(nameB)) && asked[0].contains(givesBack)) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(QStringLiteral("Die Tabelle des Transmitters %1 ist ebenfalls noch in Konfiguration, "
                                                     "aber er ist nicht an der Leitung")
                                          .arg(nameA)))
            << asked[0].toStdString();
        EXPECT_EQ(asked[1], givenBack(nameB));
        EXPECT_EQ(HeldTable(other), heldByB);
    }
    {
        SCOPED_TRACE("A not on the line");
        const QStringList asked = Leave(IDYES);
        ASSERT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].startsWith(
            QStringLiteral("Die Tabelle des Transmitters %1 ist noch in Konfiguration, aber er ist nicht an der Leitung").arg(nameA)))
            << asked[0].toStdString();
    }
    {
        SCOPED_TRACE("A back on the line");
        ASSERT_NO_FATAL_FAILURE(putOnTheLine(m_simulator, second));
        const QStringList asked = Leave();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].contains(started(nameA)) && asked[0].contains(givesBack)) << asked[0].toStdString();
        EXPECT_FALSE(asked[0].contains(QStringLiteral("ebenfalls"))) << asked[0].toStdString();
        EXPECT_EQ(asked[1], givenBack(nameA));
    }
    EXPECT_EQ(HeldTable(m_profile), heldByA);
    EXPECT_EQ(HeldTable(other), heldByB);
    EXPECT_EQ(m_profile.UnlockedLevel(), 0);
    EXPECT_EQ(other.UnlockedLevel(), 0);
    EXPECT_FALSE(module->HasStartedTable());
    second.Stop();
}

// A device that the link finds with its table under configuration (opened by another program) is
// told at once, naming it; after an earlier closing, with no run of the module since (the plug-in
// lacks its protection codes, so the link's start sends none), "Nein" closes its table as not valid
// and the box says so, not the words of the earlier closing.
TEST_F(TransmitterPage, ADeviceFoundUnderConfigurationIsToldAndGetsAClosingOfItsOwnAfterAnEarlierOne)
{
    ASSERT_TRUE(QFile::remove(m_folder.ExtensionsFolder() + QStringLiteral("TavorDX.Protection.xml")));
    SetPercentTable(m_profile, {{"0", "0", "2"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}});
    m_simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("200"));
    m_simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
    m_simulator.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("1"));
    ChooseModule(kTavorDXModule);
    ProcessPosted();
    CTransmitterHartModule* module = Protocol().GetModule();
    ASSERT_NE(module, nullptr);
    const std::string before = HeldTable(m_profile);
    ASSERT_TRUE(module->StartLinearization(FALSE));
    QStringList asked = Leave();
    ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
    ASSERT_TRUE(asked[1].startsWith(QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) wurde geschlossen, wie sie "
                                                   "vor dem Start war")))
        << asked[1].toStdString();
    ASSERT_EQ(HeldTable(m_profile), before);

    // Another program opens the device's table while it is off the line; the polling finds it.
    m_simulator.SetValueText(142, QStringLiteral("Configuration Status"), QStringLiteral("1"));
    m_answerer.asked.clear();
    ASSERT_NO_FATAL_FAILURE(Reconnect());
    // (The module's own text, in the module's language.)
    EXPECT_TRUE(m_answerer.Asked(QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) ist in Konfiguration: Seine "
                                                "Linearisierung wurde gestartet und nicht beendet")) ||
                m_answerer.Asked(QStringLiteral("The table of the transmitter (HART ID 66051) is under configuration: its "
                                                "linearization was started and not finished")));
    asked = Leave();
    ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) ist in Konfiguration")) &&
                asked[0].contains(QStringLiteral("Nein: Die Tabelle des Transmitters wird als ung\u00fcltig geschlossen")))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) wurde als ung\u00fcltig "
                                                   "geschlossen")))
        << asked[1].toStdString();
    EXPECT_EQ(m_simulator.ValueText(142, QStringLiteral("Configuration Status")), QStringLiteral("0"));
    EXPECT_EQ(m_simulator.ValueText(142, QStringLiteral("Table Status")), QStringLiteral("0"));
    EXPECT_EQ(m_simulator.ValueText(144, QStringLiteral("Table Index")), QStringLiteral("3")) << "its rows as they were";
}

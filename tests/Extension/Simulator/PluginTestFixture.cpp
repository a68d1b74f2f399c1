/*
 * Drives a transmitter plug-in against a simulated HART device and gathers what goes wrong as
 * lines of text, so that a test can compare the list with an empty one. SetUp opens the databases,
 * connects the simulator and loads the plug-in into a host; CreateModule then builds the module
 * and its pages, usually once per case of a check. From there a check reads, loads a record, types
 * or writes through the module, and judges the outcome by the requests the simulator received, the
 * values it holds and the prompts a scoped answerer recorded. TakeRequests keeps a position in the
 * request list, so a check calls it once before the step it looks at to drop earlier traffic. The
 * language is shared by fixture, host and extension and is changed through UseLanguage.
 */
#include "PluginTestFixture.h"

#include "DialogLayoutCheck.h"
#include "HartCommandHolder.h"
#include "HartPageCheck.h"
#include "Prompt.h"
#include "SimulatedLink.h"

#include "RecordingAnswerer.h"
#include "XMessageBox.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

// The setup is kept as an own copy because UseLanguage changes its language during a test.
PluginTestFixture::PluginTestFixture(const PluginTestSetup& setup)
    : simulator(setup.simulatorNumber), m_setup(setup)
{
}

QString PluginTestFixture::BinFolder()
{
    // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral(MIRENTOL_BIN_DIR);
}

QString PluginTestFixture::ExtensionsFolder()
{
    return BinFolder() + QStringLiteral("/Extensions");
}

// The order matters: the device is prepared before the link connects to it, and the host gets its
// databases and language before it loads the plug-in. A failed ASSERT leaves the rest undone,
// which is why TearDown tests for a missing host and port.
void PluginTestFixture::SetUp()
{
    QString error;
    ASSERT_EQ(
        programDb.GetDataSource()->OpenFromInitializationString(
            QStringLiteral("Provider=SQLite;Data Source=") + BinFolder() + QStringLiteral("/TQS32DB.mdb")),
        S_OK);
    ASSERT_EQ(programDb.GetSession()->Open(*programDb.GetDataSource()), S_OK);
    ASSERT_TRUE(substanceDb.Open(BinFolder() + QStringLiteral("/Messstoffdatenbank.mdb"), false, &error))
        << error.toStdString();

    // A fatal failure inside PrepareDevice returns only from that function; without this wrapper
    // SetUp would go on and connect a half-prepared device.
    ASSERT_NO_FATAL_FAILURE(PrepareDevice());
    port = SimulatedLink::Connect(simulator, BaseTable(), &error);
    ASSERT_TRUE(port) << error.toStdString();

    // The host gets plain pointers to the fixture's databases, so it has to go before they are
    // closed; TearDown keeps to that order.
    host = std::make_unique<CExtensionTestHost>();
    host->resize(m_setup.pageSize);
    host->m_programDb = &programDb;
    host->m_substanceDb = &substanceDb;
    host->m_language = m_setup.language;
    host->m_data.m_UserName = QStringLiteral("tester");
    ASSERT_TRUE(
        host->Load(ExtensionsFolder() + QLatin1Char('/') + m_setup.plugin + QStringLiteral(".so"), &error))
        << error.toStdString();
    // An empty module name in the setup means that the module is called like the plug-in's
    // library.
    extension = host->FindHartExtension(m_setup.moduleName.isEmpty() ? m_setup.plugin : m_setup.moduleName);
    ASSERT_NE(extension, nullptr);
}

// Takes things down in the reverse order of their use. GoogleTest calls this after a failed SetUp
// too, so it has to cope with a fixture that is only partly built.
void PluginTestFixture::TearDown()
{
    // Has to come before UnloadAll: destroying the module calls through the extension, whose code
    // lives in the loaded plug-in.
    DestroyModule();
    if (host)
        host->UnloadAll();
    host.reset();
    if (port)
        port->CleanUpPort();
    port.reset();
    simulator.Stop();
    programDb.Close();
}

// Replaces the current module, so a test may call it again for each case and start with fresh
// pages. An ASSERT that fails here returns only from this function, so callers look at the module
// pointer before they go on.
void PluginTestFixture::CreateModule(int userLevel, bool initHart)
{
    DestroyModule();
    host->m_data.m_UserName = QStringLiteral("tester");
    host->m_data.m_AccessLevel = userLevel;
    module = extension->CreateModule(0);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->CreatePages(host.get(), QRect(QPoint(0, 0), m_setup.pageSize)));
    // This hook runs once the pages exist but before the link starts, the last moment to change
    // something that InitHart should already find.
    ModuleCreated();
    if (initHart)
    {
        ASSERT_TRUE(module->InitHart(port.get()));
    }
    // Runs without InitHart too, so an override cannot take a started link for granted when
    // initHart is false.
    LinkStarted();
}

void PluginTestFixture::DestroyModule()
{
    // CreateModule, TearDown and the checks all call this, often with no module left; then there
    // is nothing to do.
    if (!module)
        return;
    // The pages go before the module that created them, and the pointer is cleared last so that a
    // further call finds nothing to destroy.
    module->SetProtectionLevel();
    module->DestroyPages();
    extension->DestroyModule(module);
    module = nullptr;
}

// Gives the page the setup's size and lets Qt settle it, so that geometry, focus and simulated
// input work on a page as an operator has it.
void PluginTestFixture::ShowPage(CDialogPage* page)
{
    ASSERT_NE(page, nullptr);
    // A child widget becomes visible only together with its parent, so the host is shown first.
    host->show();
    page->setGeometry(QRect(QPoint(0, 0), m_setup.pageSize));
    page->show();
    QApplication::processEvents();
    // The first round of events delivers the show; activating the layout then places the controls
    // at once, and the second round delivers the resizes this causes.
    if (page->layout())
        page->layout()->activate();
    QApplication::processEvents();
}

// Stops a running write from within, at the moment the device receives the given number of
// requests 147. With rows = 2 the first request raises the counter to 1, the second to 2 and calls
// StopRuns; later ones no longer equal rows, so the stop is given once. With rows = 0 it is not
// given, since the counter is raised before the comparison. The result is what WriteAll returned.
BOOL PluginTestFixture::WriteStoppedAfterRows(CDialogPage* page, int rows)
{
    std::atomic<int> received{0};
    CTransmitterHartModule* running = module;
    simulator.SetRequestObserver([&received, running, rows](int number) {
        if (number == 147 && ++received == rows)
            running->StopRuns();
    });
    const BOOL written = module->WriteAll(page);
    // The observer holds a reference to the local counter, so it must be taken off before this
    // function returns. AllowRuns then lifts the stop for whatever the test runs next.
    simulator.SetRequestObserver({});
    module->AllowRuns();
    return written;
}

// Returns the requests received since the previous call and moves the position to the end. With 5
// seen and 8 received it returns the last three. Should the simulator's list have become shorter
// than the position, the minimum keeps the start inside the list and the result is empty.
std::vector<int> PluginTestFixture::TakeRequests()
{
    const std::vector<int> all = simulator.ReceivedCommands();
    std::vector<int> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen, all.size())),
                           all.end());
    m_seen = all.size();
    return fresh;
}

// Checks what the extension reports about itself and which device types its module supports. The
// types are compared as a whole vector, so their order counts as well.
void PluginTestFixture::ExpectIdentity(const QString& type, const QString& editionType,
                                       const std::vector<BYTE>& deviceTypes)
{
    // Flag 0 comes twice: the second time shows that the edition's type goes away again, and
    // leaves the extension with flag 0 for the module created below.
    const struct
    {
        int flag;
        const QString& type;
    } editions[] = {{0, type}, {1, editionType}, {0, type}};
    for (const auto& e : editions)
    {
        extension->SetEditionFlag(e.flag);
        EXPECT_EQ(extension->GetDeviceType(0), e.type) << e.flag;
    }
    EXPECT_EQ(extension->GetInterfaceVersion(0), QStringLiteral("0.1.0.0"));
    EXPECT_EQ(extension->GetVersion(0), QStringLiteral("0.1.0.0"));
    // The supported types are asked of the module without a started link, so InitHart is left out.
    CreateModule(1, false);
    const BYTE* types = nullptr;
    int count = 0;
    ASSERT_TRUE(module->GetSupportedDeviceTypes(&types, &count));
    EXPECT_EQ(std::vector<BYTE>(types, types + count), deviceTypes);
}

// Checks in two passes over the pages. The first compares the bound controls with the device's
// answers while no page has been entered; the second enters and shows one page after the other,
// checks its layout and saves a picture. Problems carry the page's name in front, as both passes
// fill one list.
QStringList PluginTestFixture::EveryPageAfterARead(int userLevel, const QString& shotPrefix,
                                                   const std::map<int, QList<int>>& converted)
{
    QStringList problems;
    CreateModule(userLevel);
    // Starting the link may already have brought answers; dropping them leaves those of the
    // ReadAll below to compare with.
    simulator.ForgetAnswers();
    if (!module || !module->ReadAll(module->GetPage(0)))
        return {QStringLiteral("the read failed")};
    // The values, before a page polls anything.
    const HartPageCheck::DeviceAnswers answers = [this](int command, const QByteArray& request) {
        return simulator.Answers(command, request);
    };
    for (int i = 0; i < module->GetPageCount(); ++i)
    {
        CDialogPage* page = module->GetPage(i);
        // The exemptions are keyed by dialog id, not by page index; a page without an entry is
        // compared in full.
        const auto exempt = converted.find(page->GetDialogId());
        for (const QString& problem : HartPageCheck::ReadValueProblems(
                 page, answers, exempt == converted.end() ? QList<int>() : exempt->second))
            problems << page->GetPageName(m_setup.language) + QStringLiteral(": ") + problem;
    }
    // The pages are made larger than they were created, for instance 800 x 600 becomes 960 x 680,
    // so that the layout check also sees what resizing does to the controls.
    const QSize grown = m_setup.pageSize + QSize(160, 80);
    host->resize(grown);
    host->show();
    for (int i = 0; i < module->GetPageCount(); ++i)
        module->GetPage(i)->setGeometry(QRect(QPoint(0, 0), grown));
    QApplication::processEvents();
    for (int i = 0; i < module->GetPageCount(); ++i)
    {
        // As the host's transmitter page switches to it: entered, then shown.
        CDialogPage* page = module->GetPage(i);
        page->OnEnterDialog(0, 0);
        page->show();
        QApplication::processEvents();
        const QString name = page->GetPageName(m_setup.language);
        for (const QString& problem : HartPageCheck::BoundControlProblems(page))
            problems << name + QStringLiteral(": ") + problem;
        // The number part is put together before it is appended, so a percent sign in the prefix
        // is not taken for a placeholder. User level 3 and page 0 give the prefix followed by
        // "3_0".
        TestSupport::SaveScreenshot(page, shotPrefix + QStringLiteral("%1_%2").arg(userLevel).arg(i));
        // Left and hidden before the next page comes, so that one page at a time is entered and
        // visible.
        page->OnLeaveDialog(0, 0);
        page->hide();
    }
    return problems;
}

// Walks the pages until GetPage gives null, which ends the search; without a module the first step
// already does. The result is null when no page has the id, and callers have to expect that.
CDialogPage* PluginTestFixture::PageOfDialog(int dialogId) const
{
    for (int i = 0; CDialogPage* page = module ? module->GetPage(i) : nullptr; ++i)
        if (page->GetDialogId() == dialogId)
            return page;
    return nullptr;
}

// Puts values into the current device's transmitter record and then tells each page that data was
// loaded, as after opening a record. The pairs are set in the order given. Without a valid current
// device it returns silently and the pages are not told; without a module only the record changes.
void PluginTestFixture::LoadRecord(const std::vector<std::pair<QString, QString>>& values)
{
    CTqsData& data = host->m_data;
    if (data.m_CurrentDevice < 0 || data.m_CurrentDevice >= data.m_Devices.size())
        return;
    CTqsTransmitterData& transmitter = data.m_Devices[data.m_CurrentDevice].Transmitter;
    for (const auto& [key, value] : values)
        transmitter.SetString(key, value);
    for (int i = 0; CDialogPage* page = module ? module->GetPage(i) : nullptr; ++i)
        page->OnAfterDataLoaded(0, 0);
}

// Counts, case by case, how many commands 155 the factory page would hand to a write after a load,
// a read or an edit. The list is only counted and not sent. The result has one entry per case in
// the table's order, or is empty when the module or the page is missing.
std::vector<int> PluginTestFixture::IdentityWritesAroundALoad(const QString& model)
{
    const QString key = model + QStringLiteral(".Factory.");
    const std::vector<std::pair<QString, QString>> otherIdentity = {
        {key + QStringLiteral("SerialNo"), QStringLiteral("424242")},
        {key + QStringLiteral("LearningPhase"), QStringLiteral("1")},
        {key + QStringLiteral("TemperatureCoefficient"), QStringLiteral("0.0035")},
        {key + QStringLiteral("SILMode"), QStringLiteral("1")},
        {key + QStringLiteral("MagneticField"), QStringLiteral("1")}};
    enum Before
    {
        NoRead,
        RefusedRead,
        Read
    };
    // Each row says what came before, whether the foreign record is loaded and whether a
    // coefficient is entered afterwards. Callers match the results by position, so a new row
    // belongs at the end or changes their expected values.
    const struct
    {
        Before before;
        bool load;
        bool typed;
    } cases[] = {{NoRead, true, false}, {RefusedRead, true, false}, {Read, true, false},
                 {Read, false, true},   {Read, true, true},          {NoRead, true, true}};
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    std::vector<int> counts;
    for (const auto& c : cases)
    {
        CreateModule(3);
        if (!module)
            return {};
        // The handler that closes the dialog is set up before the read, because a modal dialog
        // holds up ReadAll until it is closed.
        if (c.before == RefusedRead)
        {
            simulator.SetResponseCode(190, 16); // "Access Restricted"
            TestSupport::OnceModalShown([](QDialog* dialog) { dialog->reject(); });
        }
        if (c.before != NoRead)
            module->ReadAll(module->GetPage(0));
        // Put back in each case, so that the refusal does not reach into the next module's link
        // start.
        simulator.SetResponseCode(190, 0);
        if (c.load)
            LoadRecord(otherIdentity);
        CDialogPage* factory = PageOfDialog(2001);
        // setText emits textChanged but not textEdited, unlike the simulated keys in
        // TypedFactoryValueProblems.
        if (c.typed)
            if (auto* coefficient = Platform::FindControl<QLineEdit>(factory, 1382))
                coefficient->setText(QStringLiteral("0.0042"));
        // What the page hands the module's write (the other pages' parts of it do not matter here:
        // they may refuse a record that has no linearisation started).
        auto* holder = dynamic_cast<CHartCommandHolder*>(factory);
        std::vector<CHartCommand*> list;
        if (!holder)
            return {};
        if (!holder->UpdateBeforeWrite(list))
        {
            // A refusal counts as -1, to tell it from 0, a list that was put together without a
            // command 155.
            counts.push_back(-1);
            continue;
        }
        counts.push_back(static_cast<int>(std::count_if(
            list.begin(), list.end(), [](const CHartCommand* command) { return command->number == 155; })));
    }
    return counts;
}

// Writes a record with another serial number in three ways: refused in German, agreed to in
// English, and loaded before a read that replaces its values. Each case compares the question
// asked, the requests sent and what the device holds afterwards.
QStringList PluginTestFixture::SerialNumberWriteProblems(const SerialNumberRoad& road)
{
    // The two dampings differ so that the device's value shows whether the rest of the record went
    // along with the serial number or stayed behind with it.
    const QString heldDamping = QStringLiteral("2.5");
    const QString recordDamping = QStringLiteral("7.5");
    std::vector<std::pair<QString, QString>> record = {{m_setup.plugin + QStringLiteral(".Device.SerialNo"), road.record}};
    if (!road.dampingKey.isEmpty())
        record.emplace_back(road.dampingKey, recordDamping);
    // The questions as the plug-in words them, with both numbers.
    const QString german = QStringLiteral("Dieses Schreiben \u00E4ndert die Seriennummer des Transmitters:\nEr h\u00E4lt "
                                          "\u201E%1\u201C, er bek\u00E4me \u201E%2\u201C.\nDer Datensatz geh\u00F6rt "
                                          "wom\u00F6glich zu einem anderen Transmitter.\n\nSeriennummer \u00E4ndern und "
                                          "schreiben? Bei \u201ENein\u201C wird nichts geschrieben.")
                               .arg(road.held, road.record);
    const QString english = QStringLiteral("This write changes the transmitter's serial number:\nit holds \"%1\" and would "
                                           "get \"%2\".\nThe record may belong to another transmitter.\n\nChange the serial "
                                           "number and write? With \"No\" nothing is written.")
                                .arg(road.held, road.record);
    QStringList problems;
    const auto problem = [&problems](const char* where, const QString& text) {
        problems << QLatin1String(where) + QStringLiteral(": ") + text;
    };
    // What the device holds: its number and its damping.
    const auto expectHolds = [&](const char* where, const QString& serial, const QString& damping) {
        const QString number = simulator.ValueText(road.readCommand, road.readField).trimmed();
        if (number != serial)
            problem(where, QStringLiteral("the device holds the serial number '%1', not '%2'").arg(number, serial));
        // Without a damping key the record carries no damping, and the serial number alone is
        // compared.
        if (road.dampingKey.isEmpty())
            return;
        const QString held = simulator.ValueText(15, QStringLiteral("PV Damping Value")).replace(QLatin1Char(','), QLatin1Char('.'));
        if (held.toDouble() != damping.toDouble())
            problem(where, QStringLiteral("the device holds the damping %1, not %2").arg(held, damping));
    };
    // The requests of the write but for the polling loop's reading.
    const auto written = [this] {
        std::vector<int> requests = TakeRequests();
        requests.erase(std::remove(requests.begin(), requests.end(), 3), requests.end());
        return requests;
    };
    // The agreed write leaves the record's values in the device; without this the case after it
    // would start with nothing to change.
    const auto reset = [&] {
        simulator.SetValueText(road.readCommand, road.readField, road.held);
        if (!road.dampingKey.isEmpty())
            simulator.SetValueText(15, QStringLiteral("PV Damping Value"), heldDamping);
    };
    // Where the record is loaded after the read, the expected question is chosen by the answer,
    // English for yes and German for no, so language and answer have to be changed together there.
    const struct
    {
        const char* name;
        const char* language;
        bool loadFirst;
        bool yes;
    } cases[] = {{"Nein", "de", false, false}, {"Yes", "en", false, true}, {"loaded, then read", "de", true, true}};
    for (const auto& c : cases)
    {
        reset();
        UseLanguage(QLatin1String(c.language));
        CreateModule(road.userLevel);
        if (!module)
            return {QStringLiteral("no module")};
        CDialogPage* page = module->GetDevicePage();
        // The order of load and read makes the case: a read after the load overwrites the record's
        // values, a load after the read leaves them standing against the device's.
        if (c.loadFirst)
            LoadRecord(record);
        if (!module->ReadAll(page))
            problem(c.name, QStringLiteral("the read failed"));
        if (!c.loadFirst)
            LoadRecord(record);
        // Drops the requests of the link start and the read, so that written() reports those of
        // the write. The answerer is likewise installed only now, so it records the write's
        // prompts alone.
        TakeRequests();
        TestSupport::RecordingAnswerer answers(c.yes);
        Platform::CPromptAnswererScope scope(&answers);
        // The record's other values go along (a loaded record marks every field as changed);
        // where the device refuses some of them, the list of failed commands is closed.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible())
                dialog->reject();
        });
        // WriteAll does not return while a modal dialog is open, but the dialog's own event loop
        // keeps timers running, so the closer can reject it from there.
        closer.start(20);
        const BOOL wrote = module->WriteAll(page);
        const std::vector<int> requests = written();
        QStringList texts;
        for (const Platform::PromptRequest& request : answers.asked)
            texts << request.text;
        if (c.loadFirst)
        {
            // The read replaced the record's values on the page: nothing differs from the device.
            if (wrote || !requests.empty())
                problem(c.name, QStringLiteral("the write sent %1").arg(QString::fromStdString(testing::PrintToString(requests))));
            // One prompt is still expected here, but it must not name the record's number, which
            // the page no longer holds.
            if (texts.size() != 1 || texts[0].contains(road.record))
                problem(c.name, QStringLiteral("asked: ") + texts.join(QStringLiteral(" | ")));
            expectHolds(c.name, road.held, heldDamping);
            continue;
        }
        if (texts.isEmpty() || texts[0] != (c.yes ? english : german))
            problem(c.name, QStringLiteral("asked: ") + texts.join(QStringLiteral(" | ")));
        if (c.yes)
        {
            if (texts.size() != 1)
                problem(c.name, QStringLiteral("asked more than the question"));
            expectHolds(c.name, road.record, recordDamping);
        }
        else
        {
            if (wrote || texts.size() != 1)
                problem(c.name, QStringLiteral("the write was not refused alone"));
            // Before asking, the plug-in reads the number from the device, so after a no exactly
            // this one request remains once the polling is taken out.
            if (requests != std::vector<int>{road.readCommand})
                problem(c.name, QStringLiteral("the device received %1").arg(QString::fromStdString(testing::PrintToString(requests))));
            expectHolds(c.name, road.held, heldDamping);
        }
    }
    UseLanguage(QStringLiteral("de"));
    return problems;
}

// Types a coefficient before any successful read and expects one refusal with nothing sent; then
// reads, changes only the learning phase and expects the coefficient to return to the device bit
// for bit.
QStringList PluginTestFixture::TypedFactoryValueProblems(const QString& model, const QString& coefficientField)
{
    // A coefficient next to 0.0021 that its text of seven digits turns into 0.0021.
    const float held = std::nextafter(0.0021f, 1.0f);
    // Floats near 0.0021 lie about 2.3e-10 apart, while the seventh digit is worth 1e-9. A write
    // that took the coefficient from its text would therefore send 0.0021f instead of this
    // neighbour, which the memcmp at the end notices.
    if (!simulator.SetFloat(190, coefficientField, held))
        return {QStringLiteral("the device has no field '%1' in 190").arg(coefficientField)};
    const QString key = model + QStringLiteral(".Factory.");
    QStringList problems;
    // At the line's pace one language shows the road (a dozen whole reads of the device take
    // minutes there); the texts of both are checked at full speed.
    const std::vector<const char*> languages =
        CHartSimulator::LinePacedRun() ? std::vector<const char*>{"de"} : std::vector<const char*>{"de", "en"};
    for (const char* language : languages)
    {
        const auto problem = [&problems, language](const QString& text) {
            problems << QLatin1String(language) + QStringLiteral(": ") + text;
        };
        UseLanguage(QLatin1String(language));
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        CreateModule(3);
        CDialogPage* factory = PageOfDialog(2001);
        auto* coefficient = Platform::FindControl<QLineEdit>(factory, 1382);
        auto* learningPhase = Platform::FindControl<QComboBox>(factory, 1255);
        if (!module || !coefficient || !learningPhase)
            return {QStringLiteral("no factory page with coefficient and learning phase")};
        ShowPage(factory);
        // The read at the link start finds the identity locked ("Access Restricted").
        simulator.SetResponseCode(190, 16);
        TestSupport::OnceModalShown([](QDialog* dialog) { dialog->reject(); });
        module->ReadAll(factory);
        simulator.SetResponseCode(190, 0);

        // A corrected coefficient typed, and the write.
        const QString typed = QStringLiteral("0.0042");
        // The edit may show a decimal comma, so its text is brought to a point before it is
        // compared.
        const auto shows = [coefficient](const QString& text) {
            return coefficient->text().replace(QLatin1Char(','), QLatin1Char('.')) == text;
        };
        // Click, select everything, then type: the keys replace the old text. The point is typed
        // as the default locale's separator, so under a German locale the keys are "0,0042".
        QTest::mouseClick(coefficient, Qt::LeftButton);
        QTest::keyClick(coefficient, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(coefficient, QString(typed).replace(QLatin1Char('.'), QLocale().decimalPoint()));
        if (!shows(typed))
            problem(QStringLiteral("the coefficient cannot be typed: it shows '%1'").arg(coefficient->text()));
        TakeRequests();
        if (module->WriteAll(factory))
            problem(QStringLiteral("the write of a value typed before a read is reported as done"));
        const std::vector<int> sent = TakeRequests();
        // Only these two commands count here; other requests, such as the polling loop's, may
        // arrive in the meantime.
        for (int number : {155, 166})
            if (std::count(sent.begin(), sent.end(), number))
                problem(QStringLiteral("command %1 went to the device before it was read").arg(number));
        if (answers.asked.size() != 1)
            problem(QStringLiteral("%1 boxes in place of one refusal").arg(answers.asked.size()));
        else if (answers.asked[0].owner != factory || !(answers.asked[0].style & MB_ICONERROR) ||
                 answers.asked[0].text.trimmed().isEmpty())
            problem(QStringLiteral("not the factory page's refusal: '%1'").arg(answers.asked[0].text));
        problems << PluginTexts(QLatin1String(language)).ForeignPrompts(answers.asked, m_setup.plugin);
        // The refusal must leave the operator's entry in the edit rather than put an older value
        // back.
        if (!shows(typed))
            problem(QStringLiteral("the typed coefficient is gone: '%1'").arg(coefficient->text()));

        // Read, then the learning phase changed with a key: the coefficient left as read goes back
        // as the device held it.
        answers.asked.clear();
        if (!module->ReadAll(factory))
            problem(QStringLiteral("the read failed"));
        learningPhase->setFocus(Qt::TabFocusReason);
        const int phase = learningPhase->currentIndex();
        // The key goes towards a neighbour that exists: Down from index 0, Up from any other, so
        // the first and last entries work too.
        QTest::keyClick(learningPhase, phase == 0 ? Qt::Key_Down : Qt::Key_Up);
        if (learningPhase->currentIndex() == phase)
            problem(QStringLiteral("the learning phase cannot be changed with a key"));
        if (!module->WriteAll(factory))
            problem(QStringLiteral("the write after the read failed"));
        for (const Platform::PromptRequest& asked : answers.asked)
            problem(QStringLiteral("a box during the write after the read: '%1'").arg(asked.text));
        const std::vector<int> written = TakeRequests();
        if (!std::count(written.begin(), written.end(), 155))
            problem(QStringLiteral("the changed learning phase was not written"));
        auto* holder = dynamic_cast<CHartCommandHolder*>(factory);
        // Takes the coefficient from the page's own read command, not from the edit, because the
        // shown text cannot tell the two neighbouring floats apart.
        CHartCommand* read = holder ? holder->FindCommand(190, TRUE) : nullptr;
        float coefficientRead = 0;
        if (!read || !read->GetFloat(coefficientField, &coefficientRead))
            problem(QStringLiteral("no coefficient read back"));
        else if (std::memcmp(&coefficientRead, &held, sizeof held) != 0)
            problem(QStringLiteral("the device's coefficient %1 came back as %2")
                        .arg(double(held), 0, 'g', 12)
                        .arg(double(coefficientRead), 0, 'g', 12));
        DestroyModule();
    }
    return problems;
}

// Repeats the typed-before-read check on a page filled from a complete saved record. A first
// module reads the device to produce that record; a second one gets it loaded without reading.
QStringList PluginTestFixture::LoadedRecordFactoryWriteProblems(const QString& model)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // The record as a bench saved it: every value a read of the device gave, with the table the
    // calibration wrote (the rest point last).
    CreateModule(3);
    if (!module || !module->ReadAll(module->GetPage(0)))
        return {QStringLiteral("the read failed")};
    std::vector<std::pair<QString, QString>> record;
    const CTqsData& read = host->m_data;
    for (const TransmitterVariable& v : read.m_Devices[read.m_CurrentDevice].Transmitter.GetVariables())
        record.emplace_back(v.name, v.value);
    const QString table = model + QStringLiteral(".Linearization.");
    const char* const points[][3] = {{"100.0", "95.0", "20.0"}, {"50.0", "50.0", "12.0"}, {"0.0", "3.0", "4.0"}};
    // Adds the 13 rows of three columns, the first three filled and the others empty. Row 1,
    // column 1 gives the key ending in "SKT_01" with "50.0"; row 3 and beyond give empty strings.
    // They stand behind the values read, so LoadRecord sets them later.
    for (int k = 0; k < 13; ++k)
        for (int column = 0; column < 3; ++column)
            record.emplace_back(table + QString::asprintf("%s_%02d", column == 0 ? "Q" : column == 1 ? "SKT" : "I", k),
                                k < 3 ? QLatin1String(points[k][column]) : QString());
    // Destroying the module takes away the commands it read, so that the next one knows the values
    // from the record only. Prompts of the first part are cleared for the same reason.
    DestroyModule();
    answers.asked.clear();

    // A new link: the record loaded, no read.
    CreateModule(3);
    if (!module)
        return {QStringLiteral("no module")};
    CDialogPage* factory = PageOfDialog(2001);
    auto* coefficient = Platform::FindControl<QLineEdit>(factory, 1382);
    if (!coefficient)
        return {QStringLiteral("no factory page with a coefficient")};
    // Loaded before the typing, since the load makes each page take notice of the record and would
    // come after the operator's entry otherwise.
    LoadRecord(record);
    ShowPage(factory);
    QTest::mouseClick(coefficient, Qt::LeftButton);
    QTest::keyClick(coefficient, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(coefficient, QStringLiteral("0.0042").replace(QLatin1Char('.'), QLocale().decimalPoint()));
    TakeRequests();
    QStringList problems;
    if (module->WriteAll(factory))
        problems << QStringLiteral("the write of a value typed before a read is reported as done");
    // Stricter than in TypedFactoryValueProblems: apart from the polling's command 3 no request at
    // all may appear.
    for (int number : TakeRequests())
        if (number != 3)
            problems << QStringLiteral("command %1 went to the device before it was read").arg(number);
    if (answers.asked.size() != 1)
        problems << QStringLiteral("%1 boxes in place of one refusal").arg(answers.asked.size());
    for (const Platform::PromptRequest& asked : answers.asked)
        if (asked.owner != factory)
            problems << QStringLiteral("a box of another page: '%1'").arg(asked.text);
    DestroyModule();
    return problems;
}

// Returns the coefficient as the page shows it and as the record stores it, for the caller to
// compare. Two empty strings mean that the module, the edit, the read or the current device was
// missing.
std::pair<QString, QString> PluginTestFixture::TemperatureCoefficientAfterARead(const QString& model)
{
    CreateModule(3);
    CDialogPage* factory = PageOfDialog(2001);
    auto* coefficient = Platform::FindControl<QLineEdit>(factory, 1382);
    if (!module || !coefficient || !module->ReadAll(factory))
        return {};
    const CTqsData& data = host->m_data;
    if (data.m_CurrentDevice < 0 || data.m_CurrentDevice >= data.m_Devices.size())
        return {};
    const QString key = model + QStringLiteral(".Factory.TemperatureCoefficient");
    // Only the shown text has its comma turned into a point; the stored text is returned as it is,
    // so a comma in the record stays visible to the caller.
    return {coefficient->text().replace(QLatin1Char(','), QLatin1Char('.')),
            data.m_Devices[data.m_CurrentDevice].Transmitter.GetText(key)};
}

// Gives the exemptions in the form EveryPageAfterARead takes, with page 2002 as the key.
std::map<int, QList<int>> PluginTestFixture::LinearizationTableCells()
{
    // Scale, flow and current of the 13 rows.
    QList<int> cells;
    // Each column has consecutive ids from its first cell: 1361 to 1373, 1317 to 1329 and 1213 to
    // 1225, 39 in total.
    for (int first : {1361, 1317, 1213})
        for (int row = 0; row < 13; ++row)
            cells << first + row;
    return {{2002, cells}};
}

// Needs the host and extension from SetUp. The checks call it before CreateModule, so that the
// pages are built in the new language.
void PluginTestFixture::UseLanguage(const QString& language)
{
    m_setup.language = language;
    host->m_language = language;
    extension->SetLanguage(language);
}

// Takes the texts from the plug-in's resources in the source tree, not from the loaded library, so
// the comparison has a source of its own.
TestSupport::LanguageTexts PluginTestFixture::PluginTexts(const QString& language) const
{
    return TestSupport::LanguageTexts::OfPlugin(
        language, QStringLiteral(MIRENTOL_SOURCE_DIR "/Transmitter/") + m_setup.plugin + QStringLiteral("/resources"));
}

// Shows each page in turn and gathers problems with its title, its texts and its icon. The module
// must already have been created in the language of texts.
QStringList PluginTestFixture::PageLanguageProblems(const TestSupport::LanguageTexts& texts)
{
    QStringList problems;
    if (!module)
        return {QStringLiteral("no module")};
    for (int i = 0; CDialogPage* page = module->GetPage(i); ++i)
    {
        ShowPage(page);
        const QString name = QStringLiteral("%1_%2_%3").arg(m_setup.plugin).arg(page->GetDialogId()).arg(texts.Language());
        const QString title = page->GetPageName(texts.Language());
        // An empty title is reported even if texts finds nothing wrong with it, since an empty
        // string has no foreign words to object to.
        if (const QString problem = texts.Problem(title); !problem.isEmpty() || title.isEmpty())
            problems << QStringLiteral("%1: title '%2' %3").arg(name, title, title.isEmpty() ? QStringLiteral("is empty") : problem);
        problems << TestSupport::LanguageProblems(page, texts, name);
        // The host's button for the page shows the page's icon.
        if (page->GetPageInfo().hIcon.isNull())
            problems << QStringLiteral("%1: no icon for its button").arg(name);
        page->hide();
    }
    return problems;
}

// Checks one language from the pages to the prompts. The answerer is declared outside the inner
// block because its recorded prompts are examined after the scope has ended.
QStringList PluginTestFixture::ModuleLanguageProblems(const QString& language)
{
    const TestSupport::LanguageTexts texts = PluginTexts(language);
    UseLanguage(language);
    Platform::CDefaultButtonAnswerer answerer;
    QStringList problems;
    {
        Platform::CPromptAnswererScope answering(&answerer);
        CreateModule(3);
        if (!module)
            return {QStringLiteral("no module")};
        problems = PageLanguageProblems(texts);
        // Run while the answerer is still installed: the refusal it provokes is recorded and then
        // checked for its language together with the other prompts.
        problems << TrimRefusalProblems(answerer);
    }
    problems << texts.ForeignPrompts(answerer.asked, m_setup.plugin);
    return problems;
}

// Presses the trim button with an empty measured value on the first page that has both controls,
// and expects a prompt with text. A plug-in without such a page is reported as a problem too.
QStringList PluginTestFixture::TrimRefusalProblems(Platform::CDefaultButtonAnswerer& answerer)
{
    // The test page's trim of the 4 mA point (edit 1104, button 1105), with nothing measured.
    for (int i = 0; CDialogPage* page = module ? module->GetPage(i) : nullptr; ++i)
    {
        auto* measured = Platform::FindControl<QLineEdit>(page, 1104);
        auto* execute = Platform::FindControl<QAbstractButton>(page, 1105);
        if (!measured || !execute)
            continue;
        // The answerer may already hold prompts from showing the pages, so the refusal is
        // recognised by the list growing and is read from its end.
        const qsizetype before = answerer.asked.size();
        measured->clear();
        execute->click();
        const QString where =
            QStringLiteral("%1_%2: trim without a measured current").arg(m_setup.plugin).arg(page->GetDialogId());
        if (answerer.asked.size() == before)
            return {where + QStringLiteral(" is not refused")};
        if (answerer.asked.last().text.trimmed().isEmpty())
            return {where + QStringLiteral(": the refusal has no text")};
        return {};
    }
    return {QStringLiteral("%1: no page trims the current").arg(m_setup.plugin)};
}

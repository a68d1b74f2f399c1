// The device and process-conditions pages of the framework as the TavorDX plug-in configures them,
// against the simulated transmitter and the embedded catalogues: what a read shows and stores,
// the level meter's defaults and hidden fluid data, the partner edition's device name, the
// protection commands around the writes that need them, the factory values below access level 3.
#include "TavorDXPagesFixture.h"

#include "DialogLayoutCheck.h"
#include "HartComboBox.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "Prompt.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>

#include <algorithm>

using namespace ExtensionTest;

namespace
{
// Keeps the order and the length of the event list, so an index into the numbers is also the index
// of the same event. The tests rely on this when they find a command here and then check the
// protection level or response code of its neighbours in the events.
std::vector<int> PagesTestCommands(const std::vector<CTavorDXSimulatorProfile::Event>& events)
{
    std::vector<int> numbers;
    for (const auto& e : events)
        numbers.push_back(e.command);
    return numbers;
}
} // namespace

class TavorDXDevicePage : public TavorDXPagesFixture
{
protected:
    // A refused command is logged, not shown in a list that waits for a click.
    void UnattendedWrites()
    {
        // Copies the services in use, replaces one callback and hands the copy back, so the others
        // stay as they were. It works on the current module, so call it after CreatePagesModule
        // and again for a new module.
        HartModuleServices services = module->GetServices();
        services.unattended = [] { return true; };
        module->SetServices(services);
    }
};

TEST_F(TavorDXDevicePage, AReadShowsTheDeviceAndItsLinkAndStoresTheNamedValues)
{
    simulator.SetValueText(172, QStringLiteral("Serial Number"), QStringLiteral("SN-20261214"));
    simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("4711.001"));
    // Type 4 is the entry the list shows as "VX70". The page shows the text while the named value
    // stores the number, which is why "VX70" and "4" are both expected below. The values are
    // planted before the module exists, so the read finds them.
    simulator.SetValueText(163, QStringLiteral("Meter Type"), QStringLiteral("4"));
    simulator.SetValueText(163, QStringLiteral("Indicator Type"), QStringLiteral("4"));
    simulator.SetValueText(179, QStringLiteral("Firmware Version"), QStringLiteral("IO 1.07"));
    CreatePagesModule(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageDevice* page = DevicePage();
    EXPECT_EQ(page->m_serialNo->GetGuiValue(), QStringLiteral("SN-20261214"));
    EXPECT_EQ(page->m_productionOrder->GetGuiValue(), QStringLiteral("4711.001"));
    EXPECT_EQ(page->m_manufacturer->currentText(), QStringLiteral("Tervan"));
    EXPECT_EQ(page->m_transmitterType->currentText(), QStringLiteral("TavorDX"));
    EXPECT_EQ(page->m_deviceType->currentText(), QStringLiteral("VX70"));
    EXPECT_EQ(page->m_ioSwVersion->GetGuiValue(), QStringLiteral("IO 1.07"));
    // The link fields show the port's values, at which the device answered: nothing failed, so
    // nothing is marked red.
    for (CHartEdit* edit : {page->m_pollingAddress, page->m_preambles})
    {
        EXPECT_EQ(edit->GetState(), CHartControlTexts::StateNormal);
        EXPECT_TRUE(edit->GetStateText().isEmpty()) << edit->GetStateText().toStdString();
    }
    EXPECT_EQ(page->m_pollingAddress->GetGuiValue(), QString::number(port->m_pollingAddress));
    EXPECT_EQ(page->m_preambles->GetGuiValue(), QString::number(port->m_preambleCount));
    // The named values reached the host; the I/O module's flag is stored by getData.
    const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Device.SerialNo")), QStringLiteral("SN-20261214"));
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Device.DeviceType")), QStringLiteral("4"));
    ASSERT_TRUE(page->getData());
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.HasIoModule")), QStringLiteral("true"));
    // Again after a second read: a link field the operator changed shows the link's value again.
    page->m_pollingAddress->setText(QStringLiteral("7"));
    page->m_pollingAddress->IsModified(TRUE);
    // Proves the field really was marked as changed; otherwise the normal state after the second
    // read would show nothing.
    ASSERT_EQ(page->m_pollingAddress->GetState(), CHartControlTexts::StateChanged);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    EXPECT_EQ(page->m_pollingAddress->GetState(), CHartControlTexts::StateNormal);
    EXPECT_EQ(page->m_pollingAddress->GetGuiValue(), QString::number(port->m_pollingAddress));

    ShowPage(page);
    EXPECT_TRUE(TestSupport::DialogLayoutProblems(page).isEmpty()) << TestSupport::DialogLayoutProblems(page).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(SaveScreenshot(page, QStringLiteral("TavorDXDevicePage")));
    // A level meter at level 2: the rod in place of cone and float, the defaults shown.
    module->SetLevelMeter(1);
    // No new read takes place here: the page is told directly to follow the switched level meter
    // flag.
    page->UpdateControls(0);
    QApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(page, QStringLiteral("TavorDXDevicePageLevel")));
}

// Runs the same read at levels 1 to 3 and compares the controls with either the default values or
// the values read. The unit system is set before the module is created because IsLevelMeter is
// expected to hold as soon as the link is open, ahead of ReadAll.
TEST_F(TavorDXDevicePage, ALevelMeterGetsItsDefaultsFromLevelTwoOn)
{
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("3"));
    const struct
    {
        int userLevel;
        bool defaults;
    } cases[] = {{1, false}, {2, true}, {3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userLevel);
        // Planted afresh in each round, with numbers that differ from the defaults, so a default
        // that replaced a value read can be told from one that did not.
        simulator.SetValueText(163, QStringLiteral("Meter Size"), QStringLiteral("4"));
        simulator.SetValueText(163, QStringLiteral("Meter Type"), QStringLiteral("4"));
        simulator.SetValueText(163, QStringLiteral("Indicator Type"), QStringLiteral("4"));
        simulator.SetValueText(170, QStringLiteral("Rod Length"), QStringLiteral("800"));
        CreatePagesModule(c.userLevel);
        ASSERT_EQ(module->IsLevelMeter(), 1);
        module->ReadAll(module->GetDevicePage());
        CPageDevice* page = DevicePage();
        EXPECT_TRUE(page->GetLastConfigurationError().isEmpty()) << page->GetLastConfigurationError().toStdString();
        // The cone and float groups give way to the level group.
        EXPECT_TRUE(Platform::FindControl(page, CPageDevice::IDC_CONE_GROUP)->isHidden());
        EXPECT_FALSE(Platform::FindControl(page, CPageDevice::IDC_LEVEL_GROUP)->isHidden());
        // A default is checked by its number and by its text, since a combo box can hold a number
        // for which its list has no entry. At level 1 it is enough that the number differs from
        // the default.
        const struct
        {
            CHartComboBox* combo;
            const char* value;
        } defaults[] = {{page->m_coneSize, "250"}, {page->m_coneType, "65530"}, {page->m_floatShape, "65530"},
                        {page->m_floatMaterial, "250"}};
        for (const auto& d : defaults)
            if (c.defaults)
            {
                EXPECT_EQ(d.combo->GetGuiValue(), QLatin1String(d.value));
                EXPECT_EQ(d.combo->currentText(), QStringLiteral("Not used"));
            }
            else
                EXPECT_NE(d.combo->GetGuiValue(), QLatin1String(d.value));
        // The device type read stays on a plain read; a change of the flow type overwrites it.
        EXPECT_EQ(page->m_deviceType->GetGuiValue(), QStringLiteral("4"));
        // The stub's end value is the source of the rod length default. At level 1 the update
        // changes nothing: type 4, display 4 and the rod length read as 800, shown as "800.0". At
        // levels 2 and 3 the type becomes 15, the display 22 and the rod length "1250", taken over
        // from the stub.
        LinearizationStub()->SetEndValue(QStringLiteral("1250"));
        page->UpdateControls(1);
        EXPECT_EQ(page->m_deviceType->GetGuiValue(), c.defaults ? QStringLiteral("15") : QStringLiteral("4"));
        EXPECT_EQ(page->m_display->GetGuiValue(), c.defaults ? QStringLiteral("22") : QStringLiteral("4"));
        EXPECT_EQ(page->m_rodLength->GetGuiValue(), c.defaults ? QStringLiteral("1250") : QStringLiteral("800.0"));
        if (c.defaults)
        {
            EXPECT_EQ(page->m_deviceType->currentText(), QStringLiteral("Klemo"));
            EXPECT_EQ(page->m_display->currentText(), QStringLiteral("Halvin"));
        }
        module.reset();
    }
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("1"));
}

TEST_F(TavorDXDevicePage, MissingCatalogueEntriesAreReportedTogether)
{
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("3"));
    // CreatePagesModule looks at this flag while it builds the module, so it has to be cleared
    // before that call.
    withCatalogue = false;
    Platform::CDefaultButtonAnswerer answers;
    // The scope is declared after the answerer and so is destroyed before it; the installed
    // answerer outlives its use. It also keeps the questions asked, which the checks below read.
    Platform::CPromptAnswererScope scope(&answers);
    CreatePagesModule(2);
    module->ReadAll(module->GetDevicePage());
    CPageDevice* page = DevicePage();
    // Without the catalogue only the "not used" entries exist: type and indicator fail.
    EXPECT_EQ(page->GetLastConfigurationError(),
              QStringLiteral("Could not set deviceType to 'Klemo' [15]\nCould not set display to 'Halvin' [22]"));
    ASSERT_FALSE(answers.asked.empty());
    // The prompt is one heading followed by the page's own error text, so both failed fields
    // appear in a single question, one on each line.
    EXPECT_EQ(answers.asked.back().text, QStringLiteral("The Database is not properly configured:\n") +
                                             page->GetLastConfigurationError());
    // Nothing to choose, but the type the default asks for stays the value: never written as "-1".
    EXPECT_FALSE(page->m_deviceType->HasSelection());
    EXPECT_EQ(page->m_deviceType->GetGuiValue(), QStringLiteral("15"));
    EXPECT_EQ(page->m_coneSize->GetGuiValue(), QStringLiteral("250"));
}

TEST_F(TavorDXDevicePage, ThePartnerEditionShowsVX70AsBR3100)
{
    for (int edition : {0, 1})
    {
        // The flag is set before the pages are created, because the device type list is checked as
        // it stands right after creation, without a read.
        App().SetEditionFlag(edition);
        CreatePagesModule(3);
        CHartComboBox* types = DevicePage()->m_deviceType;
        // Looks the entry up by its number, 4, since its text is what changes with the edition.
        // The text search below then shows that "VX70" is gone from the whole list in edition 1,
        // and not merely joined by a second entry.
        const int index = types->findData(4);
        ASSERT_GE(index, 0);
        EXPECT_EQ(types->itemText(index), edition ? QStringLiteral("BR3100") : QStringLiteral("VX70"));
        EXPECT_EQ(types->findText(QStringLiteral("VX70")) >= 0, edition == 0);
        module.reset();
    }
    // The flag lives in the application object, so resetting the module does not clear it.
    App().SetEditionFlag(0);
}

TEST_F(TavorDXDevicePage, WritesThatNeedTheUnlockTravelBetweenProtectionCommandsAtLevelTwoOnly)
{
    // The first case sends 166, 150, 166: unlock, write the production order, lock again. The
    // second changes the serial number at the same level and sends 172 and 173 with no protection
    // command. The third writes the order at level 3, where 150 goes alone.
    const struct
    {
        int userLevel;
        bool changeOrder;
        int unlocks; // protection commands sent around the write
    } cases[] = {{2, true, 2}, {2, false, 0}, {3, true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.userLevel << (c.changeOrder ? " order" : " serial"));
        CreatePagesModule(c.userLevel);
        ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
        CPageDevice* page = DevicePage();
        // A value the device does not hold yet.
        const QString value = QStringLiteral("0815.%1").arg(c.userLevel * 10 + (c.changeOrder ? 1 : 2));
        (c.changeOrder ? page->m_productionOrder : page->m_serialNo)->setText(value);
        // Drops what creating and reading the module logged, so the list starts with the write.
        // The values typed are 0815.21, 0815.22 and 0815.31, different in each round, so one left
        // in the simulator by an earlier round does not make the field look unchanged.
        profile.ClearEvents();
        module->WriteAll(module->GetDevicePage());
        std::vector<CTavorDXSimulatorProfile::Event> events = profile.Events();
        // The write part of the run: up to the read that follows it (it starts with the unit system).
        const auto read = std::find_if(events.begin(), events.end(),
                                       [](const CTavorDXSimulatorProfile::Event& e) { return e.command == 144; });
        // If no command 144 was sent, the search returns the end of the list and nothing is
        // erased.
        events.erase(read, events.end());
        const std::vector<int> sent = PagesTestCommands(events);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 166), c.unlocks);
        if (c.unlocks)
        {
            // Fatal on purpose: the lines below index up to element 2, which a shorter list would
            // not have.
            ASSERT_EQ(sent.size(), 3u) << testing::PrintToString(sent);
            EXPECT_EQ(sent[1], 150);
            // The unlock carries the level of the second code pair and the closing command that of
            // the first, so the device is back at the lower entry after the write. Response code 0
            // on the middle event shows that the device accepted the write while it was open.
            EXPECT_EQ(events[0].protectionLevel, codes[1].protectionLevel);
            EXPECT_EQ(events[1].responseCode, 0);
            EXPECT_EQ(events[2].protectionLevel, codes[0].protectionLevel);
        }
        else
            // A serial number goes after the device said which one it holds (none here: no question).
            EXPECT_EQ(sent, (c.changeOrder ? std::vector<int>{150} : std::vector<int>{172, 173}));
        module.reset();
    }
}

// Looks for the typed digits in the two places where they could surface: the state text of the
// field and the named values that getData stores for the host.
TEST_F(TavorDXDevicePage, TheProtectionPasswordIsTypedBlindAndNeverStored)
{
    CreatePagesModule(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageDevice* page = DevicePage();
    EXPECT_EQ(page->m_password->echoMode(), QLineEdit::Password);
    page->m_password->setText(QStringLiteral("98765"));
    EXPECT_EQ(page->m_password->GetState(), CHartControlTexts::StateChanged);
    EXPECT_FALSE(page->m_password->GetStateText().contains(QStringLiteral("98765")));
    ASSERT_TRUE(page->getData());
    // Without a single stored variable the loop below would pass without having checked anything.
    ASSERT_FALSE(host->m_data.m_Devices[0].Transmitter.GetVariables().isEmpty());
    for (const TransmitterVariable& variable : host->m_data.m_Devices[0].Transmitter.GetVariables())
        EXPECT_FALSE(variable.value.contains(QStringLiteral("98765"))) << variable.name.toStdString();
}

TEST_F(TavorDXDevicePage, ATypedPasswordGoesWithOneWriteOnly)
{
    CreatePagesModule(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageDevice* page = DevicePage();
    // The device's own level-2 pair: the device takes it.
    page->m_writeProtection->SetGuiValue(QString::number(codes[1].protectionLevel));
    // The level and the password come from the same entry of the code table; the pair has to match
    // for the device to accept it.
    page->m_password->setText(QString::number(codes[1].password));
    profile.ClearEvents();
    EXPECT_TRUE(module->WriteAll(module->GetDevicePage()));
    EXPECT_EQ(profile.EventsOf(166).size(), 1u);
    // After a successful write the password no longer counts as modified. The second write then
    // changes the production order alone and is expected to send 150 once and 166 not at all.
    EXPECT_FALSE(page->m_password->IsModified(FALSE));

    // A later write of something else leaves the protection alone.
    page->m_productionOrder->setText(QStringLiteral("0815.77"));
    profile.ClearEvents();
    EXPECT_TRUE(module->WriteAll(module->GetDevicePage()));
    EXPECT_EQ(profile.EventsOf(150).size(), 1u);
    EXPECT_TRUE(profile.EventsOf(166).empty());
}

// A record opened after the device was read: what the record does not hold (the write protection
// and its password, the link's polling address and preambles) stays the device's, so the write
// sends the record's values (its production order among them) and none of those, and the device
// keeps its protection.
TEST_F(TavorDXDevicePage, ARecordOpenedAfterAReadLeavesTheDevicesOwnValuesUnsent)
{
    CreatePagesModule(3);
    UnattendedWrites();
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageDevice* page = DevicePage();
    // Remembered before the record is opened, to be compared after the write: the protection level
    // must come through unchanged.
    const int unlocked = profile.UnlockedLevel();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // Stands for opening a record: the value is put into the host's data and OnAfterDataLoaded
    // brings it to the page. The order number differs from the device's, so this one field has
    // something to send.
    host->m_data.m_Devices[0].Transmitter.SetString(QStringLiteral("TavorDX.Device.ProductionOrder"),
                                                    QStringLiteral("0815.66"));
    page->OnAfterDataLoaded(0, 0);
    ASSERT_EQ(page->m_productionOrder->GetGuiValue(), QStringLiteral("0815.66"));
    profile.ClearEvents();
    EXPECT_TRUE(module->WriteAll(module->GetDevicePage()));
    std::vector<CTavorDXSimulatorProfile::Event> events = profile.Events();
    // Cuts the list at the first command 144, where the read that follows the write begins.
    // Commands of that read would otherwise be counted as sent by the write.
    events.erase(std::find_if(events.begin(), events.end(),
                              [](const CTavorDXSimulatorProfile::Event& e) { return e.command == 144; }),
                 events.end());
    const std::vector<int> sent = PagesTestCommands(events);
    // In HART, command 6 writes the polling address and 59 the number of response preambles; 166
    // is the protection command. They belong to the fields a record does not hold, so the count of
    // each must be zero, while 150 for the production order is counted once.
    for (int number : {166, 59, 6})
        EXPECT_EQ(std::count(sent.begin(), sent.end(), number), 0) << number << ": " << testing::PrintToString(sent);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 150), 1) << testing::PrintToString(sent);
    EXPECT_EQ(profile.UnlockedLevel(), unlocked);
    // Read back from the simulator, which proves the value arrived and was not merely sent.
    // Trimming leaves blanks around the text out of the comparison.
    EXPECT_EQ(simulator.ValueText(149, QStringLiteral("Production Order")).trimmed(), QStringLiteral("0815.66"));
}

// A protection level chosen without a password: the device is sent no password nobody typed, it
// keeps its protection, and the password field says the command was not carried out.
TEST_F(TavorDXDevicePage, AProtectionLevelWithoutAPasswordIsNotSent)
{
    CreatePagesModule(3);
    UnattendedWrites();
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageDevice* page = DevicePage();
    const int unlocked = profile.UnlockedLevel();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    page->m_writeProtection->SetGuiValue(QString::number(codes[1].protectionLevel));
    // The new level has to be pending as a change. Otherwise the missing command 166 could just
    // mean that there was nothing to write, and not that the password was lacking.
    ASSERT_TRUE(page->m_writeProtection->IsModified(FALSE));
    profile.ClearEvents();
    module->WriteAll(module->GetDevicePage());
    EXPECT_TRUE(profile.EventsOf(166).empty());
    EXPECT_EQ(profile.UnlockedLevel(), unlocked);
    EXPECT_EQ(page->m_password->GetState(), CHartControlTexts::StateError);
}

// Adds nothing to the fixture; it gives the process-conditions tests a suite name of their own.
class TavorDXProcessConditionsPage : public TavorDXPagesFixture
{
};

TEST_F(TavorDXProcessConditionsPage, BelowLevelThreeItReadsAndForwardsTheFactoryValues)
{
    simulator.SetValueText(190, QStringLiteral("Electronic Module Serial"), QStringLiteral("123456"));
    simulator.SetValueText(190, QStringLiteral("Expanded Device Type"), QStringLiteral("17854"));
    simulator.SetValueText(190, QStringLiteral("Flag"), QStringLiteral("5"));
    for (int userLevel : {0, 1, 2, 3})
    {
        SCOPED_TRACE(userLevel);
        // Starts each round with empty transmitter data. Level 3 runs last and expects the factory
        // values to be absent, so those forwarded at level 2 would make it fail if they were still
        // there.
        host->m_data.m_Devices[0].Transmitter = CTqsTransmitterData();
        CreatePagesModule(userLevel);
        CPageProcessConditions* page = ProcessPage();
        std::vector<int> reads;
        for (const HartCommandEntry& entry : page->GetReadEntries())
            reads.push_back(entry.number);
        // Compared as a vector, so the order counts as well: the eight common commands come first,
        // and below level 3 the commands 0 and 190 follow at the end.
        std::vector<int> expected = {12, 13, 20, 144, 151, 156, 188, 192};
        if (userLevel < 3)
            expected.insert(expected.end(), {0, 190});
        EXPECT_EQ(reads, expected);
        module->ReadAll(module->GetDevicePage());
        const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
        // A null value means that only the presence of the name is checked. DeviceType and
        // SerialNo are the numbers planted for command 190 at the top of the test.
        const struct
        {
            const char* name;
            const char* value;
        } forwarded[] = {{"Manufacturer", "69"},   {"DeviceType", "17854"},  {"SerialNo", "123456"},
                         {"LearningPhase", "1"},   {"SILMode", "1"},         {"TemperatureCoefficient", nullptr}};
        for (const auto& f : forwarded)
        {
            const QString key = QStringLiteral("TavorDX.Factory.") + QLatin1String(f.name);
            QString text;
            // GetString reports whether the name exists. One comparison therefore covers both
            // directions: present at levels 0 to 2, absent at level 3.
            EXPECT_EQ(values.GetString(key, text), userLevel < 3) << f.name;
            if (userLevel < 3 && f.value)
            {
                EXPECT_EQ(text, QLatin1String(f.value)) << f.name;
            }
        }
        module.reset();
    }
}

// Reads once successfully, replaces the forwarded serial number with a marker and reads again
// while command 190 fails. If the old copy were forwarded a second time, the marker would turn
// back into "111".
TEST_F(TavorDXProcessConditionsPage, AFailedFactoryReadForwardsNothingOld)
{
    simulator.SetValueText(190, QStringLiteral("Electronic Module Serial"), QStringLiteral("111"));
    CreatePagesModule(2);
    module->ReadAll(module->GetDevicePage());
    CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Factory.SerialNo")), QStringLiteral("111"));
    // The device stops answering command 190: its copy keeps "111", which must not be sent again.
    values.SetString(QStringLiteral("TavorDX.Factory.SerialNo"), QStringLiteral("from another device"));
    simulator.SetResponseCode(190, 16);
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // This test does not switch to unattended mode, so the refused command can open a list that
    // waits for a click. The handler has to be in place before ReadAll, because a modal dialog
    // keeps that call from returning.
    OnNextModal([](QDialog*) {});
    EXPECT_FALSE(module->ReadAll(module->GetDevicePage()));
    // The marker survives, so nothing was forwarded from the failed command, while the
    // manufacturer still reads 69.
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Factory.SerialNo")), QStringLiteral("from another device"));
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Factory.Manufacturer")), QStringLiteral("69"));
    simulator.SetResponseCode(190, 0);
}

TEST_F(TavorDXProcessConditionsPage, ALevelMeterHidesTheFluidAndMovesTheFlowTypeRowUp)
{
    CreatePagesModule(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageProcessConditions* page = ProcessPage();
    ShowPage(page);
    EXPECT_TRUE(TestSupport::DialogLayoutProblems(page).isEmpty()) << TestSupport::DialogLayoutProblems(page).join(QLatin1Char('\n')).toStdString();
    QLabel* flowTypeLabel = Platform::FindControl<QLabel>(page, CPageProcessConditions::IDC_FLOW_TYPE_LABEL);
    const QWidget* fluidName = page->m_substanceName;
    // Settles pending events and the layout before it measures, then converts the label's origin
    // to page coordinates. The three measurements can thus be compared even if the label sits
    // inside a nested widget.
    auto top = [&] {
        QApplication::processEvents();
        page->layout()->activate();
        return flowTypeLabel->mapTo(page, QPoint(0, 0)).y();
    };
    const int shownTop = top();
    EXPECT_TRUE(page->m_temperature->isVisible());
    // A combo box may be represented on screen by its read-only edit, so the unit counts as shown
    // when either of the two is visible, and as hidden further down only when neither is.
    EXPECT_TRUE(page->m_ioVolumeFlowUnit->isVisible() || page->m_ioVolumeFlowUnit->GetReadOnlyEdit()->isVisible());
    EXPECT_TRUE(SaveScreenshot(page, QStringLiteral("TavorDXProcessConditionsPage")));

    module->SetLevelMeter(1);
    // Setting the flag on the module is followed by an explicit update of the page; the
    // measurement after it relies on both having happened.
    page->UpdateReferenceControls();
    const int hiddenTop = top();
    EXPECT_FALSE(page->m_temperature->isVisible());
    EXPECT_FALSE(page->m_temperatureUnit->isVisible());
    EXPECT_FALSE(page->m_pressureReference->GetReadOnlyEdit()->isVisible());
    EXPECT_FALSE(page->m_ioMassFlowUnit->isVisible() || page->m_ioMassFlowUnit->GetReadOnlyEdit()->isVisible());
    EXPECT_TRUE(page->m_tag->isVisible());
    EXPECT_TRUE(page->m_substanceName->isVisible());
    EXPECT_TRUE(page->m_flowType->isVisible() || page->m_flowType->GetReadOnlyEdit()->isVisible());
    // The row sits right under the fluid name.
    const int fluidBottom = fluidName->mapTo(page, QPoint(0, fluidName->height())).y();
    // The row must have moved up, must not overlap the fluid name and must leave a gap smaller
    // than the height of that field. With a lower edge at 100 and a height of 22, tops from 100 to
    // 121 pass.
    EXPECT_LT(hiddenTop, shownTop);
    EXPECT_GE(hiddenTop, fluidBottom);
    EXPECT_LT(hiddenTop - fluidBottom, fluidName->height());
    EXPECT_TRUE(SaveScreenshot(page, QStringLiteral("TavorDXProcessConditionsPageLevel")));

    module->SetLevelMeter(0);
    page->UpdateReferenceControls();
    // Going back must restore the exact first position, so hiding and showing leaves no lasting
    // shift in the layout.
    EXPECT_EQ(top(), shownTop);
    EXPECT_TRUE(page->m_temperature->isVisible());
}

TEST_F(TavorDXProcessConditionsPage, AccessLevelsShowThePdTagAndOpenTheConversion)
{
    // The two rights start at different levels: the PD tag appears from level 2 on, while the
    // conversion factor and its unit open for editing at level 3.
    const struct
    {
        int userLevel;
        bool pdTag;
        bool conversion;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userLevel);
        CreatePagesModule(c.userLevel);
        CPageProcessConditions* page = ProcessPage();
        page->setData();
        // Asks isHidden because the page is not shown in this test: in Qt, isVisible is false for
        // a child as long as its window is not on screen, whatever the access level.
        EXPECT_EQ(!page->m_pdTag->isHidden(), c.pdTag);
        EXPECT_EQ(!Platform::FindControl(page, CPageProcessConditions::IDC_PD_TAG_LABEL)->isHidden(), c.pdTag);
        // The comparison with FALSE turns the result into a bool, so it can be compared with the
        // expected one.
        EXPECT_EQ(page->m_ioConversionFactor->IsEditable() != FALSE, c.conversion);
        EXPECT_EQ(page->m_ioVolumeFlowUnit->IsEditable() != FALSE, c.conversion);
        module.reset();
    }
}

TEST_F(TavorDXProcessConditionsPage, WithoutAFlowTypeItShowsTheLinearisationPagesChoice)
{
    CreatePagesModule(3);
    CPageProcessConditions* page = ProcessPage();
    // "-1" is the value of a flow type that is not chosen. With 2 on the stub, the update takes
    // over 2. When the stub then changes to 3, the page already has a choice of its own and keeps
    // 2.
    page->m_flowType->SetGuiValue(QStringLiteral("-1"));
    LinearizationStub()->m_flowType->SetGuiValue(QStringLiteral("2"));
    page->UpdateReferenceControls();
    EXPECT_EQ(page->m_flowType->GetGuiValue(), QStringLiteral("2"));
    // A flow type of its own stays.
    LinearizationStub()->m_flowType->SetGuiValue(QStringLiteral("3"));
    page->UpdateReferenceControls();
    EXPECT_EQ(page->m_flowType->GetGuiValue(), QStringLiteral("2"));
}

TEST_F(TavorDXProcessConditionsPage, AFluidNameOpenedToLevelTwoTravelsBetweenUnlockAndRelock)
{
    // A level meter: the fluid name (157, table level 2) is open to a level-2 operator, whose
    // link opens the device to level 1 only.
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("3"));
    // Makes the simulator demand level 2 for command 157, so a write sent without the unlock would
    // be refused and the response code below would show it.
    profile.SetProtectedCommand(157, 2);
    CreatePagesModule(2);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageProcessConditions* page = ProcessPage();
    // Checked first, because text set by code would not prove that the operator may edit the
    // field.
    ASSERT_TRUE(page->m_substanceName->IsEditable());
    page->m_substanceName->setText(QStringLiteral("HEATING OIL"));
    profile.ClearEvents();
    EXPECT_TRUE(module->WriteAll(module->GetDevicePage()));
    std::vector<CTavorDXSimulatorProfile::Event> events = profile.Events();
    events.erase(std::find_if(events.begin(), events.end(), [](const auto& e) { return e.command == 144; }), events.end());
    const std::vector<int> sent = PagesTestCommands(events);
    const auto fluid = std::find(sent.begin(), sent.end(), 157);
    ASSERT_NE(fluid, sent.end());
    const size_t at = static_cast<size_t>(fluid - sent.begin());
    // The command needs a neighbour on both sides, as the next checks read the events before and
    // after it. In a list such as 166, 157, 166 the position is 1 and both neighbours exist.
    ASSERT_TRUE(at > 0 && at + 1 < sent.size()) << testing::PrintToString(sent);
    EXPECT_EQ(events[at - 1].protectionLevel, codes[1].protectionLevel);
    EXPECT_EQ(events[at].responseCode, 0);
    EXPECT_EQ(events[at + 1].protectionLevel, codes[0].protectionLevel);
    // The name is written with command 157 but read back from the field of command 156, so the
    // check shows that the simulator took the new name over.
    EXPECT_EQ(simulator.ValueText(156, QStringLiteral("Operating Fluid")).trimmed(), QStringLiteral("HEATING OIL"));
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("1"));
}

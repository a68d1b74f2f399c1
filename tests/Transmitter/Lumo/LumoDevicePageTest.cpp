// The Lumo device page in the real plug-in against the simulated Lumo: the serial number's parts,
// the serial-number rule of every write, a write followed by a full read, nothing to write, the link
// settings after a read, and who may change what.
#include "LumoTestSupport.h"

#include "DialogLayoutCheck.h"
#include "PageDevice.h"
#include "RecordingAnswerer.h"
#include "ControlId.h"
#include "RegisteredMessages.h"
#include "Prompt.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>

namespace LumoTest
{
class LumoDevicePage : public LumoFixture
{
protected:
    QLineEdit* Edit(int id) const { return Platform::FindControl<QLineEdit>(Page(0), id); }
    // Types into the edit as an operator would (the change notifications run).
    void Type(int id, const QString& text)
    {
        QLineEdit* edit = Edit(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
    }
};

TEST(LumoSerialNumber, SplitsIntoOrderPositionAndRevision)
{
    const struct
    {
        const char* serial;
        const char* order;
        const char* position;
        const char* revision;
    } cases[] = {
        {"12/3456789.0105", "3456789", "010", "5"}, {"1234567.0012", "1234567", "001", "2"},
        {"1234567.001", "1234567", "001", ""},      {"1234567", "", "123456", "7"},
        {"4711.1", "4711", "001", ""},              {"/.", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases)
    {
        const CPageDevice::SerialParts parts = CPageDevice::SplitSerialNumber(QLatin1String(c.serial));
        EXPECT_EQ(parts.order, QLatin1String(c.order)) << c.serial;
        EXPECT_EQ(parts.position, QLatin1String(c.position)) << c.serial;
        EXPECT_EQ(parts.revision, QLatin1String(c.revision)) << c.serial;
    }
}

TEST_F(LumoDevicePage, TypingTheSerialNumberShowsItsPartsAndANewDocumentEmptiesThem)
{
    CreateModule(3);
    Type(CPageDevice::IDC_SERIAL_NO, QStringLiteral("12/3456789.0105"));
    EXPECT_EQ(Edit(CPageDevice::IDC_PRODUCTION_ORDER)->text(), QStringLiteral("3456789"));
    EXPECT_EQ(Edit(CPageDevice::IDC_POSITION)->text(), QStringLiteral("010"));
    EXPECT_EQ(Edit(CPageDevice::IDC_REVISION)->text(), QStringLiteral("5"));
    // The parts are shown only: nobody types into them.
    for (int id : {CPageDevice::IDC_PRODUCTION_ORDER, CPageDevice::IDC_POSITION, CPageDevice::IDC_REVISION})
        EXPECT_TRUE(Edit(id)->isReadOnly()) << id;
    // Only digits, slash and point get into the serial number.
    Edit(CPageDevice::IDC_SERIAL_NO)->clear();
    QTest::keyClicks(Edit(CPageDevice::IDC_SERIAL_NO), QStringLiteral("4a7/1x1.0-2"));
    EXPECT_EQ(Edit(CPageDevice::IDC_SERIAL_NO)->text(), QStringLiteral("47/11.02"));
    Platform::SendMessage(Page(0), Platform::RegisterWindowMessage(QStringLiteral("DIALOG_DATA_NEW")), 0, 0);
    for (int id : {CPageDevice::IDC_SERIAL_NO, CPageDevice::IDC_PRODUCTION_ORDER, CPageDevice::IDC_POSITION,
                   CPageDevice::IDC_REVISION})
        EXPECT_EQ(Edit(id)->text(), QString()) << id;
}

TEST_F(LumoDevicePage, AReadShowsTheDeviceAndTheLinkItIsReachedOver)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Page(0)));
    // Sorted as the run sends them: command 0 first, then by descending number.
    const std::vector<int> requests = TakeRequests();
    EXPECT_TRUE(InOrder(requests, {0, 163, 158, 149, 148, 15}));
    EXPECT_EQ(Edit(CPageDevice::IDC_SERIAL_NO)->text(), QStringLiteral("12/3456789.0105"));
    EXPECT_EQ(Edit(CPageDevice::IDC_POSITION)->text(), QStringLiteral("010"));
    EXPECT_EQ(Edit(CPageDevice::IDC_SW_VERSION)->text(), QStringLiteral("LUMO 2.10"));
    EXPECT_EQ(Edit(CPageDevice::IDC_SW_VERSION_MIN)->text(), QStringLiteral("3"));
    EXPECT_EQ(Edit(CPageDevice::IDC_HART_ID)->text(), QStringLiteral("12345"));
    EXPECT_EQ(Edit(CPageDevice::IDC_TYPE_CODE)->text(), QStringLiteral("LUMO-E DN25"));
    // Polling address and preambles come from the link, not from a command of the page.
    EXPECT_EQ(Edit(CPageDevice::IDC_POLLING_ADDRESS)->text(), QStringLiteral("0"));
    EXPECT_EQ(Edit(CPageDevice::IDC_PREAMBLES)->text(), QString::number(port->m_preambleCount));
    // What the page stores: the Lumo keys of the device group, never the link or the password.
    const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    EXPECT_EQ(values.GetText(QStringLiteral("Lumo.Device.SerialNo")), QStringLiteral("12/3456789.0105"));
    EXPECT_EQ(values.GetText(QStringLiteral("Lumo.Device.HartSwVersion")), QStringLiteral("LUMO 2.10"));
    for (const TransmitterVariable& v : values.GetVariables())
    {
        EXPECT_TRUE(v.name.startsWith(QStringLiteral("Lumo."))) << v.name.toStdString();
        for (const char* absent : {"Password", "Polling", "Preamble", "ProductionOrder", "IOModule", "RodLength"})
            EXPECT_FALSE(v.name.contains(QLatin1String(absent))) << v.name.toStdString();
    }
}

TEST_F(LumoDevicePage, EveryWriteNeedsAValidSerialNumberAndIsFollowedByAFullRead)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Page(0)));
    TakeRequests();
    {
        // Nothing changed: nothing is sent, and the operator is told so.
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(Page(0)));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Da keine \u00C4nderungen gefunden wurden")));
        EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Hinweis"));
        EXPECT_TRUE(TakeRequests().empty());
    }
    // A changed type code with a serial number that is no number, or zero: refused, nothing sent.
    Type(CPageDevice::IDC_TYPE_CODE, QStringLiteral("LUMO-E DN50"));
    for (const char* serial : {"0", "/.", "", "00/0.0"})
    {
        SCOPED_TRACE(serial);
        Type(CPageDevice::IDC_SERIAL_NO, QLatin1String(serial));
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(Page(0)));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("Bitte geben Sie eine g\u00FCltige Seriennummer ein."));
        EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Fehler"));
        EXPECT_TRUE(TakeRequests().empty());
    }
    // A valid one: the device is asked which number it holds, the operator agrees to the change,
    // the changed commands go, then the whole device once more.
    const QString held = simulator.ValueText(149, QStringLiteral("Serial Number")).trimmed();
    ASSERT_FALSE(held.isEmpty());
    Type(CPageDevice::IDC_SERIAL_NO, QStringLiteral("12/3456789.0106"));
    TestSupport::RecordingAnswerer answers(true);
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_TRUE(module->WriteAll(Page(0)));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("\u201E%1\u201C, er bek\u00E4me \u201E12/3456789.0106\u201C").arg(held)))
        << answers.asked[0].text.toStdString();
    const std::vector<int> requests = TakeRequests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(std::vector<int>(requests.begin(), requests.begin() + 3), (std::vector<int>{149, 159, 150}));
    EXPECT_TRUE(InOrder(requests, {149, 159, 150, 0, 163, 158, 149, 148, 15}));
    EXPECT_EQ(simulator.ValueText(149, QStringLiteral("Serial Number")).trimmed(), QStringLiteral("12/3456789.0106"));
    EXPECT_EQ(Edit(CPageDevice::IDC_REVISION)->text(), QStringLiteral("6"));
}

TEST_F(LumoDevicePage, WhoMayChangeWhatFollowsTheCommandsAccessClasses)
{
    // Serial number (150, class 1), preambles (59, class 2), polling address (6, class 1); the
    // transmitter's own serial number, and the order, position and revision taken from the serial
    // number, are read only.
    const struct
    {
        int login;
        bool readOnlyDocument;
        bool serial;
        bool preambles;
        bool pollingAddress;
    } cases[] = {
        {0, false, false, false, false}, {1, false, true, false, true}, {2, false, true, false, true},
        {3, false, true, true, true},    {3, true, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.login << (c.readOnlyDocument ? " read-only" : ""));
        host->m_data.m_Commission.WriteProtected = c.readOnlyDocument ? 1 : 0;
        CreateModule(c.login, false);
        ASSERT_TRUE(module->InitHart(port.get()));
        Platform::SendMessage(Page(0), Platform::RegisterWindowMessage(QStringLiteral("DIALOG_PAGE_ENTER")), 0, 0);
        EXPECT_EQ(!Edit(CPageDevice::IDC_SERIAL_NO)->isReadOnly(), c.serial);
        EXPECT_EQ(!Edit(CPageDevice::IDC_PREAMBLES)->isReadOnly(), c.preambles);
        EXPECT_EQ(!Edit(CPageDevice::IDC_POLLING_ADDRESS)->isReadOnly(), c.pollingAddress);
        for (int shown : {CPageDevice::IDC_HART_ID, CPageDevice::IDC_PRODUCTION_ORDER, CPageDevice::IDC_POSITION,
                          CPageDevice::IDC_REVISION})
            EXPECT_TRUE(Edit(shown)->isReadOnly()) << shown;
        Platform::SendMessage(Page(0), Platform::RegisterWindowMessage(QStringLiteral("DIALOG_PAGE_LEAVE")), 0, 0);
        module->SetProtectionLevel();
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
}
TEST_F(LumoDevicePage, TheHeadingsStandAboveTheIdentificationAndTheMeterInEitherLanguage)
{
    const struct
    {
        const char* language;
        const char* identification;
        const char* meter;
    } cases[] = {
        {"de", "Hersteller Identifikation", "Ger\u00E4teausf\u00FChrung"},
        {"en", "Manufacturer identification", "Meter type"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        extension->SetLanguage(QLatin1String(c.language));
        CreateModule(3, false);
        QWidget* page = Page(0);
        page->setGeometry(0, 0, 760, 600);
        page->show();
        QApplication::processEvents();
        page->layout()->activate();
        const auto* identification = Platform::FindControl<QLabel>(page, CPageDevice::IDC_IDENTIFICATION_HEADING);
        const auto* meter = Platform::FindControl<QLabel>(page, CPageDevice::IDC_METER_HEADING);
        ASSERT_NE(identification, nullptr);
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(identification->text(), QString::fromUtf8(c.identification));
        EXPECT_EQ(meter->text(), QString::fromUtf8(c.meter));
        // Each heads its part: the serial number below the first, the separator line between the
        // two, the meter's make-up below the second.
        const QWidget* separator = Platform::FindControl(page, CHartPage::IDC_SEPARATOR_1);
        ASSERT_NE(separator, nullptr);
        EXPECT_LE(identification->geometry().bottom(), Edit(CPageDevice::IDC_SERIAL_NO)->geometry().top());
        EXPECT_LE(Edit(CPageDevice::IDC_SERIAL_NO)->geometry().bottom(), separator->geometry().top());
        EXPECT_LE(separator->geometry().bottom(), meter->geometry().top());
        EXPECT_LE(meter->geometry().bottom(),
                  Platform::FindControl(page, CPageDevice::IDC_MANUFACTURER)->mapTo(page, QPoint(0, 0)).y());
        // Before any read: no level meter's rod.
        EXPECT_FALSE(Platform::FindControl(page, CPageDevice::IDC_LEVEL_GROUP)->isVisible());
        EXPECT_EQ(TestSupport::DialogLayoutProblems(page), QStringList());
        EXPECT_TRUE(TestSupport::SaveScreenshot(page, QStringLiteral("LumoDevice-%1").arg(QLatin1String(c.language))));
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
}
} // namespace LumoTest

// The TavorB device page against the simulated transmitter: the serial number composed from the
// device information and split again as it is typed, the device-variant code looked up both ways
// in a program database whose variants carry TavorB codes, the polling-address bounds, the write
// of the device information with the year digit, and the write protection written back with the
// rest of the linearisation information.
#include "TavorBFixture.h"

#include "DialogLayoutCheck.h"
#include "DynamicRecordSetOleDb.h"
#include "PageDevice.h"
#include "Tqs32Db.h"
#include "TransmitterHartModule.h"

#include <QComboBox>
#include <QLineEdit>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>


using namespace TavorBTest;

namespace TavorBDevicePageTest
{
// Catalogue ids of a meter the TavorB catalogue lists, and its code in the test database.
constexpr int kType = 4, kIndicator = 4, kConeSize = 4, kCone = 20, kFloat = 10, kFloatMaterial = 1;
const char* const kCode = "TBAAAC";
// Controls of the page.
constexpr int kVariantCode = 1235;
constexpr int kWriteProtection = CPageDevice::IDC_WRITE_PROTECTION;
const int kVariantCombos[] = {CPageDevice::IDC_DEVICE_TYPE, CPageDevice::IDC_DISPLAY,    CPageDevice::IDC_CONE_SIZE,
                              CPageDevice::IDC_CONE_TYPE,   CPageDevice::IDC_FLOAT_SHAPE, CPageDevice::IDC_FLOAT_MATERIAL};
const int kVariantIds[] = {kType, kIndicator, kConeSize, kCone, kFloat, kFloatMaterial};
} // namespace TavorBDevicePageTest

using namespace TavorBDevicePageTest;

class TavorBDevicePage : public TavorBPlugin
{
protected:
    void SetUp() override
    {
        TavorBPlugin::SetUp();
        if (HasFatalFailure())
            return;
        // The program database as a copy whose one variant of the meter above has a TavorB code.
        ASSERT_TRUE(folder.isValid());
        const QString copy = folder.filePath(QStringLiteral("TQS32DB.mdb"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/../TQS32DB.mdb"), copy));
        programDb.Close();
        ASSERT_EQ(programDb.GetDataSource()->OpenFromInitializationString(QStringLiteral("Provider=SQLite;Data Source=") + copy),
                  S_OK);
        ASSERT_EQ(programDb.GetSession()->Open(*programDb.GetDataSource()), S_OK);
        CDynamicRecordSetOleDb clear;
        ASSERT_TRUE(clear.Open(*programDb.GetSession(), QStringLiteral("UPDATE TQS_DEVICE_VARIANTS SET TavorIICode=''")));
        CDynamicRecordSetOleDb set;
        ASSERT_TRUE(set.Open(*programDb.GetSession(),
                             QStringLiteral("UPDATE TQS_DEVICE_VARIANTS SET TavorIICode=? WHERE rowid=(SELECT MIN(rowid) "
                                            "FROM TQS_DEVICE_VARIANTS WHERE TypeId=? AND IndicatorId=? AND ConeSizeId=? "
                                            "AND ConeId=? AND FloatId=? AND FloatMaterialId=?)"),
                             {QLatin1String(kCode), kType, kIndicator, kConeSize, kCone, kFloat, kFloatMaterial}));
    }

    CDialogPage* Device() { return module ? module->GetPage(0) : nullptr; }
    // The plug-in's controls by their Qt classes (the plug-in has its own copy of the framework).
    QLineEdit* Edit(int id) { return Platform::FindControl<QLineEdit>(Device(), id); }
    QComboBox* Combo(int id) { return Platform::FindControl<QComboBox>(Device(), id); }
    // The item data of the selection; "-1" without one.
    QString Selected(int id)
    {
        QComboBox* combo = Combo(id);
        return combo && combo->currentIndex() >= 0 ? QString::number(combo->currentData().toInt()) : QStringLiteral("-1");
    }
    QString Text(int id)
    {
        QLineEdit* edit = Edit(id);
        return edit ? edit->text() : QStringLiteral("<none>");
    }
    // Types the text as the operator does, into an emptied edit.
    void Type(int id, const QString& text)
    {
        QLineEdit* edit = Edit(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setReadOnly(false);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Picks the entry with that item data as the operator does.
    void Pick(int id, int data) { TavorBPlugin::Pick(Device(), id, data); }
    // The request of the last transaction of that command; empty without one.
    std::map<QString, QByteArray> LastRequest(int command) const { return profile.LastRequest(command); }

    QTemporaryDir folder;
};

TEST_F(TavorBDevicePage, ComposesTheSerialNumberAndFindsTheSelectionsOfTheVariantCode)
{
    ASSERT_TRUE(simulator.SetValueText(201, QStringLiteral("Year of Production"), QStringLiteral("15")));
    ASSERT_TRUE(simulator.SetValueText(204, QStringLiteral("Device Selection"), QLatin1String(kCode)));
    CreateModule(1);
    ASSERT_TRUE(module->ReadAll(Device()));
    EXPECT_EQ(Text(CPageDevice::IDC_SERIAL_NO), QStringLiteral("5/123456.0073"));
    const struct
    {
        int id;
        const char* text;
    } parts[] = {{CPageDevice::IDC_PRODUCTION_ORDER, "123456"}, {CPageDevice::IDC_POSITION, "007"},
                 {CPageDevice::IDC_REVISION, "3"}, {kVariantCode, kCode}};
    for (const auto& p : parts)
        EXPECT_EQ(Text(p.id), QLatin1String(p.text)) << p.id;
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Selected(kVariantCombos[i]), QString::number(kVariantIds[i])) << kVariantCombos[i];
    // The link fields show the port's values, at which the device answered, not marked as failed.
    for (int id : {CPageDevice::IDC_POLLING_ADDRESS, CPageDevice::IDC_PREAMBLES})
        for (const QColor& failed : {QColor(255, 200, 200), QColor(155, 100, 100)})
            EXPECT_NE(Edit(id)->palette().color(QPalette::Base), failed) << id;
    // The read went into the document at once.
    QString stored;
    ASSERT_TRUE(host->m_data.m_Devices[0].Transmitter.GetString(QStringLiteral("TavorB.Device.SerialNo"), stored));
    EXPECT_EQ(stored, QStringLiteral("5/123456.0073"));
    ShowPage(Device());
    TestSupport::SaveScreenshot(Device(), QStringLiteral("TavorBDevicePageRead"));

    // A code no variant has, and one shaped like SQL, leave every selection empty.
    for (const char* code : {"ZZZZZZ", "X'OR'1"})
    {
        ASSERT_TRUE(simulator.SetValueText(204, QStringLiteral("Device Selection"), QLatin1String(code)));
        ASSERT_TRUE(module->ReadAll(Device()));
        for (int id : kVariantCombos)
            EXPECT_EQ(Selected(id), QStringLiteral("-1")) << code << " " << id;
    }
}

TEST_F(TavorBDevicePage, TheVariantCodeFollowsTheSelections)
{
    CreateModule(1);
    ASSERT_TRUE(module->ReadAll(Device()));
    for (size_t i = 0; i < 6; ++i)
        Pick(kVariantCombos[i], kVariantIds[i]);
    EXPECT_EQ(Text(kVariantCode), QLatin1String(kCode));
    // Another device type, for which no variant has the other five: no code.
    QComboBox* type = Combo(CPageDevice::IDC_DEVICE_TYPE);
    int other = -1;
    for (int i = 0; i < type->count() && other < 0; ++i)
        if (type->itemData(i).toInt() != kType)
            other = type->itemData(i).toInt();
    ASSERT_GE(other, 0);
    Pick(CPageDevice::IDC_DEVICE_TYPE, other);
    EXPECT_EQ(Text(kVariantCode), QString());
}

TEST_F(TavorBDevicePage, SplitsTheTypedSerialNumberAndComposesItFromTheParts)
{
    CreateModule(1);
    ASSERT_TRUE(module->ReadAll(Device()));
    const struct
    {
        const char* typed;
        const char* order;
        const char* position;
        const char* revision;
    } cases[] = {{"7/123456.0052", "123456", "005", "2"}, {"7/123456.52", "123456", "052", ""}, {"7/", "", "", ""}};
    for (const auto& c : cases)
    {
        Type(CPageDevice::IDC_SERIAL_NO, QLatin1String(c.typed));
        EXPECT_EQ(Text(CPageDevice::IDC_PRODUCTION_ORDER), QLatin1String(c.order)) << c.typed;
        EXPECT_EQ(Text(CPageDevice::IDC_POSITION), QLatin1String(c.position)) << c.typed;
        EXPECT_EQ(Text(CPageDevice::IDC_REVISION), QLatin1String(c.revision)) << c.typed;
    }
    Type(CPageDevice::IDC_SERIAL_NO, QStringLiteral("7/123456.0052"));
    Type(CPageDevice::IDC_POSITION, QStringLiteral("12"));
    EXPECT_EQ(Text(CPageDevice::IDC_SERIAL_NO), QStringLiteral("7/123456.122"));
    // A document's serial number (as the production defaults write it) is split when it is shown.
    host->m_data.m_Devices[0].Transmitter.SetString(QStringLiteral("TavorB.Device.SerialNo"), QStringLiteral("123456.012"));
    Device()->setData();
    EXPECT_EQ(Text(CPageDevice::IDC_PRODUCTION_ORDER), QStringLiteral("123456"));
    EXPECT_EQ(Text(CPageDevice::IDC_POSITION), QStringLiteral("012"));
    EXPECT_EQ(Text(CPageDevice::IDC_REVISION), QString());
}

TEST_F(TavorBDevicePage, WritesTheDeviceInformationWithTheYearDigitAndABoundedPollingAddress)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Device()));
    // The simulator's year of production is "19": a new order under year digit 6 gives "16".
    Type(CPageDevice::IDC_SERIAL_NO, QStringLiteral("6/654321.0073"));
    Type(CPageDevice::IDC_POLLING_ADDRESS, QStringLiteral("20"));
    profile.ClearEvents();
    {
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_TRUE(module->WriteAll(Device()));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Die eingegebene Pollingadresse ist zu gro\u00DF.")));
        EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Achtung"));
    }
    const auto info = LastRequest(209);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.at(QStringLiteral("Year of Production")), QByteArray("16"));
    EXPECT_EQ(static_cast<int>(info.at(QStringLiteral("Polling Address")).at(0)), 15);
    const auto address = LastRequest(6);
    ASSERT_FALSE(address.empty());
    EXPECT_EQ(static_cast<int>(address.at(QStringLiteral("PollingAddress")).at(0)), 15);
    // The read-back shows the new order.
    EXPECT_EQ(Text(CPageDevice::IDC_PRODUCTION_ORDER), QStringLiteral("654321"));
    EXPECT_EQ(Text(CPageDevice::IDC_SERIAL_NO), QStringLiteral("6/654321.0073"));

    // The year digit alone is bound to no command: nothing to write.
    Type(CPageDevice::IDC_SERIAL_NO, QStringLiteral("8/654321.0073"));
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_FALSE(module->WriteAll(Device()));
    EXPECT_TRUE(profile.Events().empty());
}

TEST_F(TavorBDevicePage, WritesTheProtectionBitWithTheLinearisationInformationAsRead)
{
    CreateModule(3);
    QComboBox* protection = Combo(kWriteProtection);
    ASSERT_NE(protection, nullptr);
    {
        // Without a read of the linearisation information nothing is written for the bit.
        protection->setCurrentIndex(protection->findData(1));
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(Device()));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Die Werte des Ger\u00E4ts wurden nicht gelesen.")));
        EXPECT_TRUE(LastRequest(210).empty());
    }
    ASSERT_TRUE(simulator.SetValueText(202, QStringLiteral("Low Flow Cutoff"), QStringLiteral("1638")));
    ASSERT_TRUE(module->ReadAll(Device()));
    const char* const kept[] = {"Scale Factor Q", "Low Flow Cutoff", "Number of Calibration Points"};
    const auto readInformation = [this, &kept] {
        CHartCommand read;
        std::map<QString, QString> texts;
        if (!module->GetDriver()->GetCommand(202, read) || !module->GetDriver()->SendCommand(&read, FALSE, -1, 3))
            return texts;
        for (const char* field : kept)
            read.GetValueText(QLatin1String(field), texts[QLatin1String(field)]);
        read.GetValueText(QStringLiteral("Linearization Flag.Bit0"), texts[QStringLiteral("bit")]);
        return texts;
    };
    const auto before = readInformation();
    ASSERT_EQ(before.at(QStringLiteral("Low Flow Cutoff")), QStringLiteral("1638"));
    ASSERT_EQ(before.at(QStringLiteral("bit")), QStringLiteral("0"));
    profile.ClearEvents();
    protection->setCurrentIndex(protection->findData(1));
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_TRUE(module->WriteAll(Device()));
    const auto written = LastRequest(210);
    ASSERT_FALSE(written.empty());
    // The device holds its linearisation information as before, with the bit set.
    const auto after = readInformation();
    for (const char* field : kept)
        EXPECT_EQ(after.at(QLatin1String(field)), before.at(QLatin1String(field))) << field;
    EXPECT_EQ(after.at(QStringLiteral("bit")), QStringLiteral("1"));
    EXPECT_EQ(static_cast<int>(written.at(QStringLiteral("Linearization Flag")).at(0)) & 1, 1);
    const std::vector<int> commands = profile.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + 2), (std::vector<int>{210, 200}));
}

TEST_F(TavorBDevicePage, TheDeviceKeepsItsYearOfProductionThroughTheDefaultsAndAnAddressChange)
{
    // A meter of 2015.
    ASSERT_TRUE(simulator.SetValueText(201, QStringLiteral("Year of Production"), QStringLiteral("15")));
    host->m_data.m_Commission.PaNo = QStringLiteral("4711");
    host->m_data.m_CurrentDevice = 0;
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Device()));
    {
        // The production defaults give order and position only ("4711.001"): shown with the
        // device's year digit, not one read from the order.
        QString error;
        ASSERT_TRUE(module->LoadProductionDefaults(0, error, nullptr)) << error.toStdString();
        EXPECT_EQ(Text(CPageDevice::IDC_SERIAL_NO), QStringLiteral("5/4711.001"));
    }
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    const struct
    {
        const char* name;
        int control;
        const char* text;
    } cases[] = {
        // A serial number typed without year digit, as the defaults give it.
        {"serial without year digit", CPageDevice::IDC_SERIAL_NO, "654321.0073"},
        // Only the polling address: 209 goes for its address field.
        {"polling address", CPageDevice::IDC_POLLING_ADDRESS, "2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CreateModule(3);
        ASSERT_TRUE(module->ReadAll(Device()));
        Type(c.control, QLatin1String(c.text));
        profile.ClearEvents();
        answers.asked.clear();
        module->WriteAll(Device());
        for (const auto& asked : answers.asked)
            ADD_FAILURE() << asked.text.toStdString();
        const auto info = LastRequest(209);
        ASSERT_FALSE(info.empty());
        EXPECT_EQ(info.at(QStringLiteral("Year of Production")), QByteArray("15"));
        EXPECT_EQ(simulator.ValueText(201, QStringLiteral("Year of Production")), QStringLiteral("15"));
    }
}

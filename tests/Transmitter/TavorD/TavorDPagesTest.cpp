// The TavorD output values and test pages on the simulated transmitter: the unit lists by the
// device's flow type without user-defined units, the HART 5 status of command 48 in the test page's
// boxes, and the acknowledgement of the device's errors; every page of a level-3 user pictured.
#include "TavorDFixture.h"

#include "ControlId.h"
#include "DialogLayoutCheck.h"
#include "RecordingAnswerer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>

using namespace TavorDTest;

namespace
{
constexpr int kTavorDOutputPage = 2;
constexpr int kTavorDTestPage = 4;

QStringList TavorDComboTexts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}
} // namespace

TEST_F(TavorDFixture, OutputUnitsFollowTheDevicesFlowTypeWithoutUserUnits)
{
    const struct
    {
        const char* unitSystem;
        const char* offered;
        const char* notOffered;
        const char* counter;
        const char* notCounter;
    } cases[] = {{"1", "l/h", "kg/h", "m\u00B3", "kg"}, {"2", "kg/h", "l/h", "kg", "m\u00B3"}};
    for (const auto& c : cases)
    {
        simulator.SetValueText(144, QStringLiteral("Unit System"), QLatin1String(c.unitSystem));
        CreateModule(2);
        TakeRequests();
        ASSERT_TRUE(module->ReadAll(Page(kTavorDOutputPage)));
        const QStringList flowUnits = TavorDComboTexts(Combo(kTavorDOutputPage, 1332));
        EXPECT_TRUE(flowUnits.contains(QString::fromUtf8(c.offered))) << c.unitSystem;
        EXPECT_FALSE(flowUnits.contains(QString::fromUtf8(c.notOffered))) << c.unitSystem;
        const QStringList counterUnits = TavorDComboTexts(Combo(kTavorDOutputPage, 1140));
        EXPECT_TRUE(counterUnits.contains(QString::fromUtf8(c.counter))) << c.unitSystem;
        EXPECT_FALSE(counterUnits.contains(QString::fromUtf8(c.notCounter))) << c.unitSystem;
        // The calibration and range units offer every flow unit the transmitter knows.
        const QStringList allUnits = TavorDComboTexts(Combo(kTavorDOutputPage, 1337));
        EXPECT_TRUE(allUnits.contains(QStringLiteral("l/h")) && allUnits.contains(QStringLiteral("kg/h")));
        const std::vector<int> requests = TakeRequests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), 247), 0);
        EXPECT_EQ(Stored(QStringLiteral("TavorD.Linearization.UserUnitName")), QStringLiteral("<none>"));
    }
    ShowPage(kTavorDOutputPage);
    EXPECT_FALSE(Control(kTavorDOutputPage, 1538)->isVisible());
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(kTavorDOutputPage), QStringLiteral("TavorD_OutputValues")));
}

TEST_F(TavorDFixture, TheTestPageTellsTheHart5StatusInItsThreeBoxes)
{
    CreateModule(1);
    const struct
    {
        const char* name;
        const char* field;
        const char* value;
        BYTE responseCode;
        const char* infos;
        const char* warnings;
        const char* errors;
    } cases[] = {
        {"all clear", nullptr, nullptr, 0, "", "All tests were successful", ""},
        {"restart", "StatusByte 3", "8", 0, "", "restart of device\n", ""},
        {"both switch points", "Reserved 0", "34", 0, "PV >= PV switch point limit\nPV >= PV switch point limit\n",
         "All tests were successful", ""},
        {"sensor", "StatusByte 0", "32", 0, "", "", "Sensor A failure\n"},
        // Bits TavorD does not have, and its own module names.
        {"no range bit", "StatusByte 1", "128", 0, "", "All tests were successful", ""},
        {"I/O module", "Reserved 1", "4", 0, "extended module TavorD-IO detected\n", "All tests were successful", ""},
        {"no firmware bit", "Reserved 1", "16", 0, "", "All tests were successful", ""},
        // No success from a status the device did not give.
        {"refused", nullptr, nullptr, 16, "", "", "Access Restricted\n\n"},
    };
    const QStringList fields = {"StatusByte 0", "StatusByte 1", "StatusByte 3", "Reserved 0", "Reserved 1"};
    for (const auto& c : cases)
    {
        for (const QString& field : fields)
            simulator.SetValueText(48, field, QStringLiteral("0"));
        if (c.field)
            simulator.SetValueText(48, QLatin1String(c.field), QLatin1String(c.value));
        simulator.SetResponseCode(48, c.responseCode);
        qobject_cast<QAbstractButton*>(Control(kTavorDTestPage, 1352))->click();
        auto box = [this](int id) { return qobject_cast<QPlainTextEdit*>(Control(kTavorDTestPage, id))->toPlainText(); };
        EXPECT_EQ(box(1442), QString::fromUtf8(c.infos)) << c.name;
        EXPECT_EQ(box(1440), QString::fromUtf8(c.warnings)) << c.name;
        EXPECT_TRUE(box(1157).startsWith(QString::fromUtf8(c.errors))) << c.name << ": " << box(1157).toStdString();
    }
    simulator.SetResponseCode(48, 0);
    ShowPage(kTavorDTestPage);
    EXPECT_FALSE(Control(kTavorDTestPage, 1354)->isVisible());
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(kTavorDTestPage), QStringLiteral("TavorD_Test")));
}

TEST_F(TavorDFixture, AcknowledgingSendsTheResetThenTheFlagAndReadsTheStatusEvenAfterAFailure)
{
    CreateModule(1);
    for (const BYTE refused : {BYTE(0), BYTE(16)})
    {
        simulator.SetResponseCode(167, refused);
        TestSupport::RecordingAnswerer answerer;
        Platform::CPromptAnswererScope scope(&answerer);
        TakeRequests();
        qobject_cast<QAbstractButton*>(Control(kTavorDTestPage, 1110))->click();
        // The driver tries a refused command again; the status is read in any case.
        std::vector<int> requests = TakeRequests();
        requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
        EXPECT_EQ(requests, (std::vector<int>{167, 38, 48})) << int(refused);
        ASSERT_EQ(answerer.asked.size(), refused ? 1 : 0);
        if (refused)
        {
            EXPECT_TRUE(answerer.asked.front().text.contains(QStringLiteral("Access Restricted")));
        }
    }
}

TEST_F(TavorDFixture, EveryPageShowsEachOfItsValuesAtLevelsZeroAndThree)
{
    // Level 3 has all nine pages: device, process conditions, output values and limits, test,
    // linearisation, factory, log and debug.
    const std::map<int, QList<int>> tableCells = LinearizationTableCells();
    for (int level : {0, 3})
        EXPECT_EQ(EveryPageAfterARead(level, QStringLiteral("TavorD_Level"), tableCells), QStringList()) << level;
    ASSERT_EQ(module->GetPageCount(), 9);
    // The catalogue lists end in the entry for a value the device does not use, named (the
    // host's language is English).
    for (const auto& [id, code] : {std::pair{1115, 250}, std::pair{1117, 65530}, std::pair{1168, 65530}, std::pair{1166, 250}})
    {
        auto* combo = Platform::FindControl<QComboBox>(Page(0), id);
        ASSERT_NE(combo, nullptr) << id;
        ASSERT_GE(combo->findData(code), 0) << id;
        EXPECT_EQ(combo->itemText(combo->findData(code)), QStringLiteral("Not used")) << id;
    }
}

// The TavorD linearisation page against the simulated transmitter: the start box from the device's
// table status, the view direction by the page's own I/O-module read, a table written only when it
// changed and only after the start, the frames of a table write by access level (stamp, reset of the
// extended status, device date) and the magnetic field written between the protection commands.
#include "TavorDFixture.h"

#include "DialogLayoutCheck.h"
#include "RecordingAnswerer.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include <array>

using namespace TavorDTest;

namespace TavorDTest
{
class TavorDLinearization : public TavorDFixture
{
protected:
    static constexpr int LinPage = 5;
    
    // The device's table: points (flow percent, current percent, SKT) from index 0 (the rest point)
    // on, the other indices unused; end value 200 l/h.
    void SetDeviceTable(const std::vector<std::array<const char*, 3>>& points)
    {
        simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("200"));
        simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
        for (int index = 0; index < 13; ++index)
        {
            const bool used = index < static_cast<int>(points.size());
            const auto text = [&](int column, const char* unused) {
                return used ? QLatin1String(points[index][column]) : QLatin1String(unused);
            };
            profile.SetIndexedValueText(146, index, QStringLiteral("x Value"), text(0, "-1"));
            profile.SetIndexedValueText(146, index, QStringLiteral("y Value"), text(1, "0"));
            profile.SetIndexedValueText(168, index, QStringLiteral("x Value"), text(0, "-1"));
            profile.SetIndexedValueText(168, index, QStringLiteral("y Value"), text(2, "0"));
        }
        simulator.SetValueText(144, QStringLiteral("Table Index"),
                               QString::number(points.empty() ? 0 : static_cast<int>(points.size()) - 1));
    }
    // Rest point and four points: device indices 0 to 4.
    void SetFivePointTable()
    {
        SetDeviceTable({{"0", "0", "0"}, {"25", "25", "20"}, {"50", "50", "45"}, {"75", "75", "70"}, {"100", "100", "98"}});
    }
    void SetTableStatus(const char* table, const char* configuration)
    {
        simulator.SetValueText(142, QStringLiteral("Table Status"), QLatin1String(table));
        simulator.SetValueText(142, QStringLiteral("Configuration Status"), QLatin1String(configuration));
    }
    QCheckBox* StartBox() const { return qobject_cast<QCheckBox*>(Control(LinPage, 1375)); }
    QLineEdit* Current(int row) const { return Edit(LinPage, 1213 + row); }
    // The requests of the last run, up to the read that follows a write (it starts with 144).
    std::vector<int> WrittenFrames() const
    {
        std::vector<int> frames;
        for (const auto& e : profile.Events())
        {
            if (e.command == 144)
                break;
            frames.push_back(e.command);
        }
        return frames;
    }
    // Accepts the module's error dialog whenever one comes.
    static void AcceptErrorDialog(bool* shown)
    {
        TestSupport::OnceModalShown([shown](QDialog* dialog) {
            *shown = true;
            dialog->done(QDialog::Accepted);
        });
    }
};
} // namespace TavorDTest

TEST_F(TavorDLinearization, TheStartBoxShowsOnlyATableOpenedForConfiguration)
{
    const struct
    {
        const char* name;
        const char* table;
        const char* configuration;
        BYTE responseCode;
        bool ticked;
    } cases[] = {
        {"opened by the start", "0", "1", 0, true},
        {"written and closed", "1", "0", 0, false},
        {"valid, not under configuration", "1", "1", 0, false},
        {"unknown table status", "2", "1", 0, false},
        {"refused read", "0", "1", 16, false},
    };
    CreateModule(2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetTableStatus(c.table, c.configuration);
        simulator.SetResponseCode(142, c.responseCode);
        bool errorShown = false;
        if (c.responseCode)
            AcceptErrorDialog(&errorShown);
        StartBox()->setChecked(!c.ticked);
        EXPECT_EQ(module->ReadAll(Page(LinPage)), c.responseCode ? FALSE : TRUE);
        EXPECT_EQ(errorShown, c.responseCode != 0);
        EXPECT_EQ(StartBox()->isChecked(), c.ticked);
    }
    simulator.SetResponseCode(142, 0);
    // The start opens the table, and the next read shows it so.
    SetTableStatus("1", "0");
    ASSERT_TRUE(module->ReadAll(Page(LinPage)));
    ASSERT_TRUE(module->StartLinearization(FALSE));
    ASSERT_TRUE(module->ReadAll(Page(LinPage)));
    EXPECT_TRUE(StartBox()->isChecked());
}

TEST_F(TavorDLinearization, ThePagesOwnIoModuleReadDecidesTheViewDirection)
{
    CreateModule(2);
    ShowPage(LinPage);
    for (const char* status : {"1", "0"})
    {
        SCOPED_TRACE(status);
        SetFivePointTable();
        simulator.SetValueText(179, QStringLiteral("Status"), QLatin1String(status));
        simulator.SetValueText(183, QStringLiteral("View Direction"), QStringLiteral("0"));
        SetTableStatus("1", "0");
        ASSERT_TRUE(module->ReadAll(Page(LinPage)));
        const bool io = QLatin1String(status) == QLatin1String("1");
        EXPECT_EQ(Control(LinPage, 1190)->isVisible(), io);
        EXPECT_EQ(Control(LinPage, 1457)->isVisible(), io);
        // A table write with a changed view direction sends it only with the I/O module.
        ASSERT_TRUE(module->StartLinearization(FALSE));
        ASSERT_TRUE(module->ReadAll(Page(LinPage)));
        Combo(LinPage, 1190)->setCurrentIndex(2);
        Current(1)->setText(QStringLiteral("16.10"));
        profile.ClearEvents();
        ASSERT_TRUE(module->WriteAll(Page(LinPage)));
        const std::vector<int> frames = WrittenFrames();
        EXPECT_EQ(std::count(frames.begin(), frames.end(), 182), io ? 1 : 0) << testing::PrintToString(frames);
        EXPECT_EQ(simulator.ValueText(183, QStringLiteral("View Direction")), io ? QStringLiteral("2") : QStringLiteral("0"));
    }
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(LinPage), QStringLiteral("TavorD_Linearization_NoIoModule")));
}

TEST_F(TavorDLinearization, OnlyAChangedTableIsWrittenAndOnlyAfterTheStart)
{
    SetFivePointTable();
    TestSupport::RecordingAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    CreateModule(2);
    const struct
    {
        const char* name;
        bool started;
        bool changeTable;
        bool written;
        const char* message; // part of the one message box, empty for none
    } cases[] = {
        // A ticked box alone sends nothing of this page: the module has nothing to send.
        {"started, unchanged", true, false, false, "no data will be written"},
        {"not started, unchanged", false, false, false, "no data will be written"},
        {"not started, changed", false, true, false, "Start linearization"},
        {"started, changed", true, true, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetTableStatus("1", "0");
        ASSERT_TRUE(module->ReadAll(Page(LinPage)));
        if (c.started)
        {
            ASSERT_TRUE(module->StartLinearization(FALSE));
            ASSERT_TRUE(module->ReadAll(Page(LinPage)));
            ASSERT_TRUE(StartBox()->isChecked());
        }
        if (c.changeTable)
            Current(1)->setText(QStringLiteral("16.20"));
        answerer.asked.clear();
        profile.ClearEvents();
        EXPECT_EQ(module->WriteAll(Page(LinPage)), c.written ? TRUE : FALSE);
        const std::vector<int> frames = WrittenFrames();
        EXPECT_EQ(std::count(frames.begin(), frames.end(), 145), c.written ? 1 : 0) << testing::PrintToString(frames);
        EXPECT_EQ(std::count(frames.begin(), frames.end(), 147), c.written ? 5 : 0);
        // One message names the reason; a write that went out asks nothing.
        const bool told = std::any_of(answerer.asked.begin(), answerer.asked.end(), [&](const auto& asked) {
            return asked.text.contains(QLatin1String(c.message));
        });
        EXPECT_EQ(told, *c.message != 0);
        EXPECT_EQ(answerer.asked.isEmpty(), *c.message == 0);
        // A refused table stays on the page as edited; the device's configuration stays open.
        if (c.changeTable && !c.written)
        {
            EXPECT_EQ(Current(1)->text(), QStringLiteral("16.20"));
        }
        if (c.started && !c.written)
        {
            EXPECT_TRUE(profile.IsTableConfigurationOpen());
        }
    }
}

TEST_F(TavorDLinearization, ATableWriteIsClosedStampedAndDatedByAccessLevel)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const struct
    {
        int userLevel;
        std::vector<int> tail; // after the status that closes the table and its check (48)
        int stampRead;
    } cases[] = {
        {1, {203, 18}, 202},
        {2, {167, 201, 18}, 200},
        {3, {201, 18}, 200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userLevel);
        SetFivePointTable();
        CreateModule(c.userLevel);
        SetTableStatus("1", "0");
        simulator.SetValueText(13, QStringLiteral("Date"), QStringLiteral("14.03.2019"));
        simulator.SetValueText(c.stampRead, QStringLiteral("Calibrator ID"), QStringLiteral("FACTORY"));
        ASSERT_TRUE(module->ReadAll(Page(LinPage)));
        ASSERT_TRUE(module->StartLinearization(FALSE));
        ASSERT_TRUE(module->ReadAll(Page(LinPage)));
        Current(1)->setText(QStringLiteral("16.10"));
        profile.ClearEvents();
        ASSERT_TRUE(module->WriteAll(Page(LinPage)));
        std::vector<int> expected = {145};
        for (int row = 0; row < 5; ++row)
            expected.insert(expected.end(), {147, 169});
        expected.insert(expected.end(), {143, 48});
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(WrittenFrames(), expected);
        // The highest point of the table, the closed configuration, the stamp and the device date.
        const auto conditions = profile.EventsOf(145);
        ASSERT_EQ(conditions.size(), 1u);
        EXPECT_EQ(conditions.front().request.at(QStringLiteral("Table Index")), QStringLiteral("4"));
        EXPECT_FALSE(profile.IsTableConfigurationOpen());
        EXPECT_EQ(simulator.ValueText(c.stampRead, QStringLiteral("Calibrator ID")), QStringLiteral("tester"));
        EXPECT_EQ(simulator.ValueText(c.stampRead, QStringLiteral("Date")), today);
        EXPECT_EQ(simulator.ValueText(13, QStringLiteral("Date")), today);
        EXPECT_EQ(simulator.ValueText(13, QStringLiteral("Tag")), QStringLiteral("FT-1001"));
        // The rows went to the device in its order, in percent: row 1 (75 percent) at index 3.
        const auto rows = profile.EventsOf(147);
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[3].request.at(QStringLiteral("Index")), QStringLiteral("3"));
        EXPECT_EQ(rows[3].request.at(QStringLiteral("x Value")).toDouble(), 75.0);
        EXPECT_NEAR(rows[3].request.at(QStringLiteral("y Value")).toDouble(), (16.10 - 4.0) / 16.0 * 100.0, 1e-3);
        EXPECT_FALSE(StartBox()->isChecked());
    }
}

TEST_F(TavorDLinearization, TheMagneticFieldIsWrittenBetweenUnlockAndRestoreFromTheReadIdentity)
{
    simulator.SetValueText(190, QStringLiteral("Flag"), QStringLiteral("1"));
    simulator.SetValueText(190, QStringLiteral("Device Type"), QStringLiteral("214"));
    simulator.SetValueText(190, QStringLiteral("Manufacturer ID"), QStringLiteral("69"));
    TestSupport::RecordingAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    const struct
    {
        int userLevel;
        int restoreClass;
        int radio;
        const char* flag; // the whole byte after the write
    } cases[] = {{1, 1, 1460, "3"}, {3, 2, 1459, "1"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userLevel);
        CreateModule(c.userLevel);
        ASSERT_TRUE(module->ReadAll(Page(LinPage)));
        profile.ClearEvents();
        qobject_cast<QRadioButton*>(Control(LinPage, c.radio))->click();
        std::vector<std::pair<int, int>> frames;
        for (const auto& e : profile.Events())
            frames.emplace_back(e.command, e.protectionLevel);
        const std::vector<std::pair<int, int>> expected = {
            {190, -1}, {166, codes[1].protectionLevel}, {155, -1}, {166, codes[c.restoreClass - 1].protectionLevel}};
        EXPECT_EQ(frames, expected);
        const auto writes = profile.EventsOf(155);
        ASSERT_EQ(writes.size(), 1u);
        // Every identity field of 190 goes back as read; only the field bit changes.
        const std::map<QString, QString>& request = writes.front().request;
        EXPECT_EQ(request.at(QStringLiteral("Manufacturer ID")), QStringLiteral("69"));
        EXPECT_EQ(request.at(QStringLiteral("Device Type")), QStringLiteral("214"));
        EXPECT_EQ(request.at(QStringLiteral("Electronic Module Serial")), QStringLiteral("66051"));
        EXPECT_EQ(request.at(QStringLiteral("Flag")), QLatin1String(c.flag));
        EXPECT_EQ(simulator.ValueText(190, QStringLiteral("Flag")), QLatin1String(c.flag));
        EXPECT_TRUE(answerer.asked.isEmpty());
        simulator.SetValueText(190, QStringLiteral("Flag"), QStringLiteral("1"));
    }
}

TEST_F(TavorDLinearization, ARefusedUnlockLeavesTheMagneticFieldAsItWas)
{
    TestSupport::RecordingAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    simulator.SetValueText(190, QStringLiteral("Flag"), QStringLiteral("1"));
    // The write needs the factory class; the device does not take the shipped code for it.
    profile.SetProtectedCommand(155, 2);
    CreateModule(1);
    ASSERT_TRUE(module->ReadAll(Page(LinPage)));
    CTavorDXSimulatorProfile::ProtectionCode wrong = codes[1];
    wrong.password ^= 0x5A5A;
    profile.SetProtectionCodes(codes[0], wrong, codes[2]);
    profile.ClearEvents();
    qobject_cast<QRadioButton*>(Control(LinPage, 1460))->click();
    const auto unlocks = profile.EventsOf(166);
    ASSERT_FALSE(unlocks.empty());
    EXPECT_EQ(unlocks.front().responseCode, CTavorDXSimulatorProfile::AccessRestricted);
    for (const auto& write : profile.EventsOf(155))
        EXPECT_EQ(write.responseCode, CTavorDXSimulatorProfile::AccessRestricted);
    EXPECT_EQ(simulator.ValueText(190, QStringLiteral("Flag")), QStringLiteral("1"));
    ASSERT_EQ(answerer.asked.size(), 1);
    EXPECT_TRUE(answerer.asked.front().text.contains(QStringLiteral("Access Restricted")))
        << answerer.asked.front().text.toStdString();
    profile.SetProtectionCodes(codes[0], codes[1], codes[2]);
}

TEST_F(TavorDLinearization, AFlowTypeChangeKeepsTheUnitListAndDropsTheChosenUnit)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Page(LinPage)));
    QComboBox* units = Combo(LinPage, 1339);
    const int count = units->count();
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << units->itemText(i);
    // Every flow-rate unit with a TavorD code, whatever the flow type.
    EXPECT_TRUE(texts.contains(QStringLiteral("l/h")) && texts.contains(QStringLiteral("kg/h")))
        << texts.join(QLatin1Char(',')).toStdString();
    QComboBox* flowType = Combo(LinPage, 1188);
    for (int kind : {2, 3})
    {
        SCOPED_TRACE(kind);
        const int index = flowType->findData(kind);
        ASSERT_GE(index, 0);
        flowType->setCurrentIndex(index);
        emit flowType->activated(index);
        EXPECT_EQ(units->count(), count);
        // Code 49 (a level unit) is none of TavorD's: no unit of the old kind stays chosen.
        EXPECT_EQ(units->currentIndex(), -1);
        // Level measurement has no references.
        EXPECT_EQ(Control(LinPage, 1312)->isHidden(), kind == 3);
    }
    ShowPage(LinPage);
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(LinPage), QStringLiteral("TavorD_Linearization")));
}

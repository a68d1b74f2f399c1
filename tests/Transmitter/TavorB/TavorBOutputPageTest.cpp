// The TavorB output-values page against the simulated transmitter: the ranges and limits as the
// device reports them, the live flow while the page is shown, and the low-flow cut-off in percent,
// written with the rest of the linearisation information as the device gave it; together with the
// device page's write protection the record goes out once with both changes.
#include "TavorBFixture.h"

#include "DialogLayoutCheck.h"
#include "PageDevice.h"
#include "PageOutputValues.h"
#include "TransmitterHartModule.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

using namespace TavorBTest;

namespace TavorBOutputPageTest
{
// The cut-off edit of the page.
constexpr int kCutoff = 1293;
constexpr int kDate = 1142;
const QString kTitle = QStringLiteral("Ausgangsgr\u00F6\u00DFen");
// The fields of the linearisation information the cut-off travels with.
const char* const kRecord[] = {"Scale Factor Q", "Linearization Flag", "Number of Calibration Points"};
} // namespace TavorBOutputPageTest

using namespace TavorBOutputPageTest;

class TavorBOutputPage : public TavorBPlugin
{
protected:
    CDialogPage* Output() const { return Page(kTitle); }
    CDialogPage* Device() const { return module ? module->GetPage(0) : nullptr; }
    QLineEdit* Edit(CDialogPage* page, int id) const { return Platform::FindControl<QLineEdit>(page, id); }
    // The text of an edit with a decimal point for the operator's separator.
    QString Text(CDialogPage* page, int id) const
    {
        QLineEdit* edit = Edit(page, id);
        return edit ? QString(edit->text()).replace(QLatin1Char(','), QLatin1Char('.')) : QStringLiteral("<none>");
    }
    QString Selected(CDialogPage* page, int id) const
    {
        auto* combo = Platform::FindControl<QComboBox>(page, id);
        return combo && combo->currentIndex() >= 0 ? QString::number(combo->currentData().toInt()) : QStringLiteral("-1");
    }
    // Types the text as the operator does, into an emptied edit.
    void Type(CDialogPage* page, int id, const QString& text)
    {
        QLineEdit* edit = Edit(page, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The requests of a command, raw, in order.
    std::vector<std::map<QString, QByteArray>> Requests(int command) const
    {
        std::vector<std::map<QString, QByteArray>> requests;
        for (const auto& event : profile.Events())
            if (event.command == command)
                requests.push_back(event.request);
        return requests;
    }
    // The linearisation information as the device now gives it, raw by field.
    std::map<QString, QByteArray> DeviceRecord()
    {
        std::map<QString, QByteArray> record;
        CHartCommand read;
        if (!module->GetDriver()->GetCommand(202, read) || !module->GetDriver()->SendCommand(&read, FALSE, -1, 3))
            return record;
        for (const char* name : {"Scale Factor Q", "Linearization Flag", "Low Flow Cutoff", "Number of Calibration Points"})
        {
            BYTE* data = nullptr;
            int size = 0;
            if (read.GetFieldData(QLatin1String(name), &data, &size) && data)
                record[QLatin1String(name)] = QByteArray(reinterpret_cast<const char*>(data), size);
        }
        return record;
    }
    static QByteArray LeastSignificantFirst(int value)
    {
        return QByteArray(1, static_cast<char>(value & 0xFF)) + QByteArray(1, static_cast<char>(value >> 8 & 0xFF));
    }
};

TEST_F(TavorBOutputPage, ShowsTheDevicesRangesAndFollowsTheLiveFlowWhileShown)
{
    const struct
    {
        int command;
        const char* field;
        const char* value;
    } values[] = {{203, "Upper Flow Range", "250"}, {203, "Flow Unit Code", "19"},
                  {14, "PV Lower Sensor Limit", "0"}, {14, "PV Upper Sensor Limit", "300"},
                  {15, "PV Lower Range Value", "0"},  {15, "PV Upper Range Value", "250"},
                  {15, "PV Unit Code", "19"},         {15, "PV Damping Value", "2"},
                  {202, "Low Flow Cutoff", "3277"},   {3, "PV Value", "125.5"},
                  {3, "PV Unit Code", "19"}};
    for (const auto& v : values)
        ASSERT_TRUE(simulator.SetValueText(v.command, QLatin1String(v.field), QLatin1String(v.value))) << v.field;
    CreateModule(1);
    CDialogPage* page = Output();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(module->ReadAll(page));
    const struct
    {
        int id;
        const char* text;
    } shown[] = {{CPageOutputValues::IDC_CALIBRATION_VALUE, "250"}, {CPageOutputValues::IDC_LOWER_LIMIT, "0"},
                 {CPageOutputValues::IDC_UPPER_LIMIT, "300"},      {CPageOutputValues::IDC_LOWER_RANGE, "0"},
                 {CPageOutputValues::IDC_UPPER_RANGE, "250"},      {CPageOutputValues::IDC_DAMPING, "2"}};
    for (const auto& s : shown)
        EXPECT_EQ(Text(page, s.id).toDouble(), QString::fromLatin1(s.text).toDouble()) << s.id;
    EXPECT_EQ(Text(page, kCutoff), QStringLiteral("10.0"));
    for (int id : {CPageOutputValues::IDC_CALIBRATION_UNIT, CPageOutputValues::IDC_LIMITS_UNIT})
        EXPECT_EQ(Selected(page, id), QStringLiteral("19")) << id;
    // The cut-off is the one value of the page the document keeps.
    QString stored;
    ASSERT_TRUE(host->m_data.m_Devices[0].Transmitter.GetString(QStringLiteral("TavorB.OutputValues.SmuValue"), stored));
    EXPECT_EQ(stored.replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("10.0"));

    // Shown, the page polls the flow; left, it stops.
    ASSERT_TRUE(page->setData());
    ShowPage(page);
    // Entered, the page lets only the cut-off be typed; the live flow and its unit are the device's.
    for (int id : {CPageOutputValues::IDC_CALIBRATION_VALUE, CPageOutputValues::IDC_FLOW, CPageOutputValues::IDC_DAMPING})
        EXPECT_TRUE(qobject_cast<QLineEdit*>(Platform::FindControl(page, id))->isReadOnly()) << id;
    EXPECT_FALSE(qobject_cast<QLineEdit*>(Platform::FindControl(page, kCutoff))->isReadOnly());
    EXPECT_FALSE(Platform::FindControl(page, CPageOutputValues::IDC_FLOW_UNIT)->isEnabled());
    ASSERT_EQ(page->OnEnterDialog(0, 0), 0);
    QElapsedTimer wait;
    wait.start();
    while (Text(page, CPageOutputValues::IDC_FLOW).isEmpty() && wait.elapsed() < 30000)
        QTest::qWait(20);
    EXPECT_EQ(Text(page, CPageOutputValues::IDC_FLOW).toDouble(), 125.5);
    EXPECT_EQ(Selected(page, CPageOutputValues::IDC_FLOW_UNIT), QStringLiteral("19"));
    TestSupport::SaveScreenshot(page, QStringLiteral("TavorBOutputPage"));
    page->OnLeaveDialog(0, 0);
    // A poll already on the line may still end; then the line stays quiet.
    QTest::qWait(500);
    const int polled = simulator.RequestCount();
    QTest::qWait(1000);
    EXPECT_EQ(simulator.RequestCount(), polled);
}

TEST_F(TavorBOutputPage, WritesTheCutoffWithTheLinearisationInformationAsTheDeviceGaveIt)
{
    ASSERT_TRUE(simulator.SetValueText(202, QStringLiteral("Low Flow Cutoff"), QStringLiteral("3277")));
    ASSERT_TRUE(simulator.SetValueText(202, QStringLiteral("Linearization Flag"), QStringLiteral("6")));
    CreateModule(1);
    CDialogPage* page = Output();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(module->ReadAll(page));
    ASSERT_EQ(Text(page, kCutoff), QStringLiteral("10.0"));
    const auto before = DeviceRecord();
    ASSERT_FALSE(before.empty());

    // Typed percentage -> cut-off sent; both decimal separators.
    const struct
    {
        const char* typed;
        int cutoff;
        const char* shownAfter;
    } cases[] = {{"2,5", 819, "2.5"}, {"10", 3277, "10.0"}, {"2.5", 819, "2.5"}, {"0", 0, "0.0"}};
    for (const auto& c : cases)
    {
        profile.ClearEvents();
        Type(page, kCutoff, QLatin1String(c.typed));
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_TRUE(module->WriteAll(page)) << c.typed;
        EXPECT_TRUE(answers.asked.empty()) << c.typed;
        const auto written = Requests(210);
        ASSERT_EQ(written.size(), 1u) << c.typed;
        EXPECT_EQ(written[0].at(QStringLiteral("Low Flow Cutoff")), LeastSignificantFirst(c.cutoff)) << c.typed;
        // The rest of the record is the device's, byte for byte; the device stores it with 200.
        for (const char* field : kRecord)
            EXPECT_EQ(written[0].at(QLatin1String(field)), before.at(QLatin1String(field))) << c.typed << " " << field;
        const std::vector<int> commands = profile.Commands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + 2), (std::vector<int>{210, 200})) << c.typed;
        EXPECT_EQ(DeviceRecord().at(QStringLiteral("Low Flow Cutoff")), LeastSignificantFirst(c.cutoff)) << c.typed;
        // The write reads the page again.
        EXPECT_EQ(Text(page, kCutoff), QLatin1String(c.shownAfter)) << c.typed;
    }

    // Unchanged, the page sends nothing.
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_FALSE(module->WriteAll(page));
    EXPECT_TRUE(Requests(210).empty());
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Da keine \u00C4nderungen gefunden wurden")));
}

TEST_F(TavorBOutputPage, RefusesACutoffTheDeviceCannotHoldAndOneOverUnreadValues)
{
    CreateModule(1);
    CDialogPage* page = Output();
    ASSERT_NE(page, nullptr);
    {
        // Before a read of the linearisation information nothing of it is written (the process
        // page gets a date it can check).
        Edit(Page(QStringLiteral("Prozessbedingungen")), kDate)->setText(QStringLiteral("01.02.2020"));
        Type(page, kCutoff, QStringLiteral("5"));
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(page));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Die Werte des Ger\u00E4ts wurden nicht gelesen.")));
        EXPECT_TRUE(Requests(210).empty());
    }
    ASSERT_TRUE(module->ReadAll(page));
    const auto before = DeviceRecord();
    // Beyond the 16-bit field, below zero, no number at all.
    for (const char* typed : {"200", "-1", "+", ""})
    {
        profile.ClearEvents();
        Type(page, kCutoff, QLatin1String(typed));
        ASSERT_EQ(Text(page, kCutoff), QLatin1String(typed));
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(page)) << typed;
        ASSERT_EQ(answers.asked.size(), 1) << typed;
        EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("Die Schleichmenge \"%1\"").arg(QLatin1String(typed))))
            << answers.asked[0].text.toStdString();
        EXPECT_TRUE(Requests(210).empty()) << typed;
    }
    EXPECT_EQ(DeviceRecord(), before);
}

TEST_F(TavorBOutputPage, OneWriteKeepsTheDevicePagesProtectionAndThisPagesCutoff)
{
    ASSERT_TRUE(simulator.SetValueText(202, QStringLiteral("Low Flow Cutoff"), QStringLiteral("1638")));
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Device()));
    const auto before = DeviceRecord();
    ASSERT_EQ(before.at(QStringLiteral("Linearization Flag")).at(0) & 1, 0);
    auto* protection = Platform::FindControl<QComboBox>(Device(), CPageDevice::IDC_WRITE_PROTECTION);
    ASSERT_NE(protection, nullptr);
    protection->setCurrentIndex(protection->findData(1));
    Type(Output(), kCutoff, QStringLiteral("2,5"));
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_TRUE(module->WriteAll(Device()));
    EXPECT_TRUE(answers.asked.empty());
    // One record went out with both changes; the device holds both.
    EXPECT_EQ(Requests(210).size(), 1u);
    const auto after = DeviceRecord();
    EXPECT_EQ(after.at(QStringLiteral("Linearization Flag")).at(0) & 1, 1);
    EXPECT_EQ(after.at(QStringLiteral("Low Flow Cutoff")), LeastSignificantFirst(819));
    for (const char* field : {"Scale Factor Q", "Number of Calibration Points"})
        EXPECT_EQ(after.at(QLatin1String(field)), before.at(QLatin1String(field))) << field;
}

TEST_F(TavorBOutputPage, TheRecordRunsAtItsOwnPriorityAgainAfterAnotherPageMovedIt)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Device()));
    // A page that carried its fields in the device page's record gave it a place of its own run.
    IHartCommandHolder* holder = module->GetPageInfo(0);
    ASSERT_NE(holder, nullptr);
    CHartCommand* record = nullptr;
    for (CHartCommand* command : holder->GetWriteCommands())
        if (command && command->number == 210)
            record = command;
    ASSERT_NE(record, nullptr);
    record->executionpriority = 1;
    // The protection and the polling address: the record before the address (210 above 6).
    auto* protection = Platform::FindControl<QComboBox>(Device(), CPageDevice::IDC_WRITE_PROTECTION);
    ASSERT_NE(protection, nullptr);
    protection->setCurrentIndex(protection->findData(1));
    Type(Device(), CPageDevice::IDC_POLLING_ADDRESS, QStringLiteral("0"));
    Type(Device(), CPageDevice::IDC_POLLING_ADDRESS, QStringLiteral("1"));
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    module->WriteAll(Device());
    const std::vector<int> commands = profile.Commands();
    const auto record210 = std::find(commands.begin(), commands.end(), 210);
    const auto address6 = std::find(commands.begin(), commands.end(), 6);
    ASSERT_TRUE(record210 != commands.end() && address6 != commands.end()) << ::testing::PrintToString(commands);
    EXPECT_LT(record210, address6) << ::testing::PrintToString(commands);
}

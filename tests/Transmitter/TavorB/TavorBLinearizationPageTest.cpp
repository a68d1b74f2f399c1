// The TavorB linearisation page against the simulated transmitter: the set points of the device's
// range and scale with their target currents, the table read in device order and shown with the
// rest point in the last row, the start of a linearisation, the write of the measured table with
// its segment coefficients, and the writes it refuses.
#include "TavorBFixture.h"

#include "DefaultsOrder.h"
#include "DialogLayoutCheck.h"
#include "HartDriver.h"
#include "NormValues.h"
#include "PageLinearization.h"
#include "RecordingAnswerer.h"
#include "TqsData.h"
#include "TqsTransmitterData.h"
#include "TraceLogCapture.h"
#include "TransmitterHartModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using namespace TavorBTest;

class TavorBLinearizationPage : public TavorBPlugin
{
protected:
    using Ids = CPageLinearization;
    static constexpr int kQMin = 1262;
    static constexpr int kScaleDivisions = 1302;

    CDialogPage* Linearization() { return Page(QStringLiteral("Linearisierung")); }
    QLineEdit* Edit(int id) { return Platform::FindControl<QLineEdit>(Linearization(), id); }
    QComboBox* Combo(int id) { return Platform::FindControl<QComboBox>(Linearization(), id); }
    QCheckBox* StartBox() { return Platform::FindControl<QCheckBox>(Linearization(), Ids::IDC_START); }
    // A cell text with a point for a decimal separator.
    QString Cell(int firstId, int row)
    {
        QLineEdit* edit = Edit(firstId + row);
        return edit ? edit->text().replace(QLatin1Char(','), QLatin1Char('.')) : QStringLiteral("<none>");
    }
    void SetCell(int firstId, int row, const QString& text) { Edit(firstId + row)->setText(text); }
    QString Stored(const QString& key) const { return host->Stored(key).replace(QLatin1Char(','), QLatin1Char('.')); }
    // The device: range 100 (initial value 10) in unit 19, scale "1:10", sub-graduation 2, the
    // linearisation information as given.
    void SetDevice(int flag, int cutoff)
    {
        const struct
        {
            int command;
            const char* field;
            QString value;
        } values[] = {
            {203, "Upper Flow Range", "100"},       {203, "Lower Flow Range", "10"},
            {203, "Flow Unit Code", "19"},          {204, "Scale Selection", "10"},
            {204, "Scale Graduation", "2"},         {202, "Linearization Flag", QString::number(flag)},
            {202, "Low Flow Cutoff", QString::number(cutoff)},
        };
        for (const auto& v : values)
            ASSERT_TRUE(simulator.SetValueText(v.command, QLatin1String(v.field), v.value)) << v.field;
    }
    // A measured table of ten set points in device order: scale readings 95 down to 5, currents
    // 0.1 mA below the targets, the rest point (0, 4.10 mA) after them.
    void SetDeviceTable()
    {
        for (int n = 1; n <= 13; ++n)
        {
            const QString field = QString::asprintf("%02d", n);
            const int row = n - 1;
            const double skt = row < 10 ? 95.0 - 10.0 * row : 0.0;
            const double current = row < 10 ? 20.0 - 1.6 * row - 0.1 : row == 10 ? 4.1 : 0.0;
            ASSERT_TRUE(simulator.SetFloat(206, field, static_cast<float>(skt)));
            ASSERT_TRUE(simulator.SetFloat(207, field, static_cast<float>(current)));
        }
    }
    std::vector<CTavorBSimulatorProfile::Event> WriteEvents() const
    {
        // The write's commands up to 217; the read that follows a write is left out.
        std::vector<CTavorBSimulatorProfile::Event> events;
        for (const auto& event : profile.Events())
        {
            events.push_back(event);
            if (event.command == 217)
                break;
        }
        return events;
    }
    static std::vector<int> Numbers(const std::vector<CTavorBSimulatorProfile::Event>& events)
    {
        std::vector<int> numbers;
        for (const auto& event : events)
            numbers.push_back(event.command);
        return numbers;
    }
    static QByteArray Request(const std::vector<CTavorBSimulatorProfile::Event>& events, int command, const char* field)
    {
        for (const auto& event : events)
            if (event.command == command && event.request.count(QLatin1String(field)))
                return event.request.at(QLatin1String(field));
        return QByteArray("<none>");
    }
};

TEST_F(TavorBLinearizationPage, ShowsTheSetPointsOfTheDevicesScaleAndItsTableWithTheRestPointLast)
{
    SetDevice(96, 1638);
    SetDeviceTable();
    ASSERT_TRUE(simulator.SetValueText(201, QStringLiteral("Date of Last Change"), QStringLiteral("05.06.1905")));
    CreateModule(2);
    ASSERT_NE(Linearization(), nullptr);
    ASSERT_TRUE(module->ReadAll(Linearization()));

    // "1:10" of 100: ten set points, rows 11 and 12 closed, the rest point with no flow.
    const char* q[] = {"100.0", "90.0", "80.0", "70.0", "60.0", "50.0", "40.0", "30.0", "20.0", "10.0"};
    const char* target[] = {"20.00", "18.40", "16.80", "15.20", "13.60", "12.00", "10.40", "8.80", "7.20", "5.60"};
    for (int row = 0; row < 10; ++row)
    {
        EXPECT_EQ(Cell(Ids::IDC_Q_FIRST, row), QLatin1String(q[row])) << row;
        EXPECT_EQ(Cell(Ids::IDC_ISOLL_FIRST, row), QLatin1String(target[row])) << row;
        EXPECT_EQ(Cell(Ids::IDC_SKT_FIRST, row), QString::asprintf("%.1f", 95.0 - 10.0 * row)) << row;
        EXPECT_TRUE(Edit(Ids::IDC_CURRENT_FIRST + row)->isEnabled()) << row;
    }
    for (int row : {10, 11})
    {
        EXPECT_TRUE(Cell(Ids::IDC_Q_FIRST, row).isEmpty()) << row;
        EXPECT_TRUE(Cell(Ids::IDC_SKT_FIRST, row).isEmpty()) << row;
        EXPECT_TRUE(Cell(Ids::IDC_CURRENT_FIRST, row).isEmpty()) << row;
        EXPECT_FALSE(Edit(Ids::IDC_SKT_FIRST + row)->isEnabled()) << row;
    }
    EXPECT_EQ(Cell(Ids::IDC_Q_FIRST, 12), QStringLiteral("0.0"));
    EXPECT_EQ(Cell(Ids::IDC_ISOLL_FIRST, 12), QStringLiteral("4.00"));
    EXPECT_EQ(Cell(Ids::IDC_SKT_FIRST, 12), QStringLiteral("0.0"));
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 12), QStringLiteral("4.10"));
    // The document keeps the device's order: the rest point right after the last set point.
    EXPECT_EQ(Stored(QStringLiteral("TavorB.Linearization.I_10")), QStringLiteral("4.10"));
    EXPECT_EQ(Stored(QStringLiteral("TavorB.Linearization.Q_10")), QStringLiteral("0.0"));
    EXPECT_EQ(Stored(QStringLiteral("TavorB.Linearization.I_12")), QString());
    EXPECT_EQ(Stored(QStringLiteral("TavorB.Linearization.FlowMax")).toDouble(), 100.0);
    // The device's year 05 is of this century.
    EXPECT_EQ(Edit(Ids::IDC_MANUFACTURER_DATE)->text(), QStringLiteral("05.06.2005"));
    // A linearised device: the box is clear.
    EXPECT_FALSE(StartBox()->isChecked());

    // Leaving the page and coming back shows the same table (document round trip).
    ASSERT_TRUE(Linearization()->getData());
    ASSERT_TRUE(Linearization()->setData());
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 12), QStringLiteral("4.10"));
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 9), QStringLiteral("5.50"));
    EXPECT_TRUE(Cell(Ids::IDC_CURRENT_FIRST, 10).isEmpty());
    ShowPage(Linearization());
    TestSupport::SaveScreenshot(Linearization(), QStringLiteral("TavorBLinearizationPage"));
}

TEST_F(TavorBLinearizationPage, TicksTheBoxExactlyForADeviceStartedForRecording)
{
    const struct
    {
        int flag;
        int cutoff;
        bool started;
    } cases[] = {{96, 1638, false}, {0, 0, true}, {0, 1638, false}, {96, 0, false}};
    CreateModule(2);
    for (const auto& c : cases)
    {
        SetDevice(c.flag, c.cutoff);
        ASSERT_TRUE(module->ReadAll(Linearization()));
        EXPECT_EQ(StartBox()->isChecked(), c.started) << c.flag << "/" << c.cutoff;
    }
}

TEST_F(TavorBLinearizationPage, StartSwitchesTheDeviceToItsRawOutputAndTicksTheBoxOnlyWhenThatWorked)
{
    SetDevice(96, 1638);
    CreateModule(2);
    ASSERT_TRUE(module->ReadAll(Linearization()));
    {
        // The device does not answer 202: one message, nothing written, the box stays clear.
        simulator.SetResponseCode(202, CTavorBSimulatorProfile::AccessRestricted);
        profile.ClearEvents();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        StartBox()->click();
        EXPECT_EQ(answers.asked.size(), 1);
        for (int command : profile.Commands())
            EXPECT_EQ(command, 202);
        EXPECT_FALSE(StartBox()->isChecked());
        simulator.SetResponseCode(202, 0);
    }
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    StartBox()->click();
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_TRUE(StartBox()->isChecked());
    const auto events = profile.Events();
    EXPECT_EQ(Numbers(events), (std::vector<int>{202, 210, 200, 217}));
    EXPECT_EQ(Request(events, 210, "Linearization Flag").toHex(), QByteArray("00"));
    EXPECT_EQ(Request(events, 210, "Low Flow Cutoff").toHex(), QByteArray("0000"));
    // The device's scale factor and number of points stay.
    EXPECT_EQ(simulator.ValueText(202, QStringLiteral("Number of Calibration Points")), QStringLiteral("11"));
    // The device is busy with the new curve only within the wait of 217: the next read works.
    ASSERT_TRUE(module->ReadAll(Linearization()));
    EXPECT_TRUE(StartBox()->isChecked());
}

TEST_F(TavorBLinearizationPage, WritesTheMeasuredTableWithItsSegmentsAndSwitchesTheLinearisationOn)
{
    SetDevice(0, 0);
    // (The plug-in's log goes where the host's went when the module was made.)
    CTraceLogCapture capture(LOG_TRACE);
    CreateModule(2);
    ASSERT_TRUE(module->ReadAll(Linearization()));
    ASSERT_TRUE(StartBox()->isChecked());
    for (int row = 0; row < 10; ++row)
    {
        SetCell(Ids::IDC_SKT_FIRST, row, QString::number(95 - 10 * row));
        SetCell(Ids::IDC_CURRENT_FIRST, row, QString::asprintf("%.2f", 20.0 - 1.6 * row - 0.1));
    }
    SetCell(Ids::IDC_SKT_FIRST, 12, QStringLiteral("0"));
    SetCell(Ids::IDC_CURRENT_FIRST, 12, QStringLiteral("4.10"));
    // A new initial value and sub-graduation: the range and the scale go too.
    Edit(kQMin)->setText(QStringLiteral("20"));
    QComboBox* divisions = Combo(kScaleDivisions);
    ASSERT_NE(divisions, nullptr);
    divisions->setCurrentIndex(divisions->findData(4));
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    const qsizetype mark = capture.Mark();
    ASSERT_TRUE(module->WriteAll(Linearization()));
    EXPECT_TRUE(answers.asked.isEmpty());
    // Each segment before and after its scaling for the device.
    ExpectLogLines(capture, mark,
                   {{"trace", "Lin 1\t m=1.142857\t b=-0.114286\t x=3072.000000"},
                    {"trace", "Lin 1\t m=0.071429\t b=-14.628571"}});

    const auto events = WriteEvents();
    EXPECT_EQ(Numbers(events), (std::vector<int>{214, 200, 215, 200, 216, 200, 211, 200, 212, 200, 209, 200, 210, 200, 217}));
    // The first segment, from the rest point (4.10 measured, 4.00 target) to 10 (5.50, 5.60).
    EXPECT_EQ(Request(events, 216, "x01").toHex(), QByteArray("000c"));
    EXPECT_EQ(Request(events, 216, "b01").toHex(), QByteArray("f1ff"));
    EXPECT_EQ(Request(events, 216, "m01").toHex(), QByteArray("7b1249"));
    EXPECT_EQ(Request(events, 216, "x11").toHex(), QByteArray("0000"));
    // The device holds the table in its order, the rest point after the tenth set point.
    EXPECT_NEAR(simulator.ValueText(207, QStringLiteral("11")).toDouble(), 4.1, 1e-5);
    EXPECT_EQ(simulator.ValueText(206, QStringLiteral("10")).toDouble(), 5.0);
    const struct
    {
        int command;
        const char* field;
        double value;
    } device[] = {{202, "Scale Factor Q", 0.0030517578}, {202, "Linearization Flag", 96},
                  {202, "Low Flow Cutoff", 1638},        {202, "Number of Calibration Points", 10},
                  {203, "Upper Flow Limit", 110},        {203, "Lower Flow Range", 20},
                  {204, "Scale Graduation", 4},          {204, "Scale Selection", 10}};
    for (const auto& d : device)
        EXPECT_NEAR(simulator.ValueText(d.command, QLatin1String(d.field)).toDouble(), d.value, 1e-9) << d.field;
    // The read after the write finds the linearisation on.
    EXPECT_FALSE(StartBox()->isChecked());
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 12), QStringLiteral("4.10"));
}

TEST_F(TavorBLinearizationPage, WritesWhatAChangeNeedsAndNothingElse)
{
    SetDevice(0, 0);
    SetDeviceTable();
    CreateModule(3);
    QComboBox* protection = Platform::FindControl<QComboBox>(Page(QStringLiteral("Ger\u00E4t")), 1442);
    ASSERT_NE(protection, nullptr);
    const struct
    {
        const char* name;
        std::function<void()> change;
        std::vector<int> commands;
        int flag; // the device's linearisation flag afterwards
    } cases[] = {
        {"a scale reading", [this] { SetCell(Ids::IDC_SKT_FIRST, 3, QStringLiteral("64")); },
         {214, 200, 209, 200, 210, 200, 217}, 96},
        {"the flow unit",
         [this] {
             QComboBox* unit = Combo(Ids::IDC_END_UNIT);
             ASSERT_GT(unit->count(), 1);
             unit->setCurrentIndex(unit->currentIndex() == 0 ? 1 : 0);
         },
         {216, 200, 211, 200, 209, 200, 210, 200, 217}, 96},
        // The device page's write protection goes in the same one command as the table's
        // linearisation information.
        {"a scale reading and the write protection",
         [this, protection] {
             SetCell(Ids::IDC_SKT_FIRST, 3, QStringLiteral("63"));
             protection->setCurrentIndex(protection->findData(1));
         },
         {214, 200, 209, 200, 210, 200, 217}, 97},
        {"nothing", [] {}, {}, 0},
    };
    for (const auto& c : cases)
    {
        SetDevice(0, 0);
        ASSERT_TRUE(module->ReadAll(Linearization())) << c.name;
        c.change();
        profile.ClearEvents();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        module->WriteAll(Linearization());
        EXPECT_EQ(Numbers(WriteEvents()), c.commands) << c.name;
        EXPECT_EQ(simulator.ValueText(202, QStringLiteral("Linearization Flag")).toInt(), c.flag) << c.name;
    }
}

TEST_F(TavorBLinearizationPage, RefusesWritesItCannotMakeWholeAndSaysWhy)
{
    SetDevice(0, 0);
    SetDeviceTable();
    CreateModule(2);
    const struct
    {
        const char* name;
        int flag;
        std::function<void()> change;
        const char* says;
    } cases[] = {
        {"not started", 96, [this] { SetCell(Ids::IDC_SKT_FIRST, 3, QStringLiteral("64")); }, "Linearisierung starten"},
        {"a gap in the scale readings", 0, [this] { SetCell(Ids::IDC_SKT_FIRST, 2, QString()); }, "Zeilen: 3"},
        {"equal currents of neighbours", 0,
         [this] { SetCell(Ids::IDC_CURRENT_FIRST, 4, Edit(Ids::IDC_CURRENT_FIRST + 3)->text()); }, "Zeilen: 4, 5"},
        {"a set point not measured", 0, [this] { SetCell(Ids::IDC_CURRENT_FIRST, 6, QString()); }, "Zeilen: 7"},
        // The 0.0 an earlier load filled in, and less than the loop's 4 mA, are no measured current.
        {"a set point's current of 0.0", 0, [this] { SetCell(Ids::IDC_CURRENT_FIRST, 6, QStringLiteral("0.0")); }, "Zeilen: 7"},
        {"a set point's current below 4 mA", 0, [this] { SetCell(Ids::IDC_CURRENT_FIRST, 6, QStringLiteral("3.80")); },
         "Zeilen: 7"},
    };
    for (const auto& c : cases)
    {
        SetDevice(c.flag, c.flag ? 1638 : 0);
        ASSERT_TRUE(module->ReadAll(Linearization())) << c.name;
        c.change();
        profile.ClearEvents();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(Linearization())) << c.name;
        ASSERT_EQ(answers.asked.size(), 1) << c.name;
        EXPECT_TRUE(answers.asked[0].text.contains(QLatin1String(c.says))) << c.name << ": " << answers.asked[0].text.toStdString();
        EXPECT_TRUE(profile.Commands().empty()) << c.name;
    }
    // Started but never read: nothing goes out that copies unread values.
    CreateModule(2);
    StartBox()->click();
    ASSERT_TRUE(StartBox()->isChecked());
    SetCell(Ids::IDC_SKT_FIRST, 12, QStringLiteral("1"));
    // (The process page's date given: that page refuses a write before a read on its own.)
    Platform::FindControl<QLineEdit>(Page(QStringLiteral("Prozessbedingungen")), 1142)->setText(QStringLiteral("01.02.2020"));
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_FALSE(module->WriteAll(Linearization()));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Die Werte des Ger\u00E4ts wurden nicht gelesen.")))
        << answers.asked[0].text.toStdString();
    EXPECT_TRUE(profile.Commands().empty());
}

TEST_F(TavorBLinearizationPage, MeasuresTheCurrentAndKeepsThePageUntilTheRestPointIsThere)
{
    SetDevice(0, 0);
    ASSERT_TRUE(simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("12.34")));
    CreateModule(2);
    ASSERT_TRUE(module->ReadAll(Linearization()));
    Platform::FindControl<QPushButton>(Linearization(), Ids::IDC_MEASURE_FIRST + 4)->click();
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 4), QStringLiteral("12.34"));

    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    SetCell(Ids::IDC_SKT_FIRST, 0, QStringLiteral("95"));
    SetCell(Ids::IDC_SKT_FIRST, 12, QStringLiteral("0"));
    SetCell(Ids::IDC_CURRENT_FIRST, 12, QString());
    EXPECT_EQ(Linearization()->OnLeaveDialog(0, 0), 1);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0].text, QStringLiteral("Bitte geben Sie noch den Ruhepunkt ein!"));
    // With the rest point the page is left; the started linearisation is pointed out.
    SetCell(Ids::IDC_CURRENT_FIRST, 12, QStringLiteral("4.02"));
    EXPECT_EQ(Linearization()->OnLeaveDialog(0, 0), 0);
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_TRUE(answers.asked[1].text.startsWith(QStringLiteral("Die Linearisierung wurde gestartet")));
}

TEST_F(TavorBLinearizationPage, WarnsOfScaleReadingsOutsideTheRangeItChecks)
{
    SetDevice(0, 0);
    CreateModule(2);
    ASSERT_TRUE(module->ReadAll(Linearization()));
    ShowPage(Linearization());
    ASSERT_TRUE(Linearization()->setData());
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    const struct
    {
        const char* skt;
        bool warns;
    } cases[] = {{"115", false}, {"116", true}, {"-15", false}, {"-15.5", true}};
    for (const auto& c : cases)
    {
        answers.asked.clear();
        SetCell(Ids::IDC_SKT_FIRST, 0, QLatin1String(c.skt));
        emit Edit(Ids::IDC_SKT_FIRST)->editingFinished();
        ASSERT_EQ(answers.asked.size(), c.warns ? 1 : 0) << c.skt;
        if (c.warns)
        {
            EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("-15.0 bis 115.0"))) << answers.asked[0].text.toStdString();
        }
    }
}

TEST_F(TavorBLinearizationPage, KeepsTheRecordedCurrentsWhenTheirReadFails)
{
    SetDevice(0, 0);
    SetDeviceTable();
    CreateModule(2);
    ASSERT_TRUE(module->ReadAll(Linearization()));
    SetCell(Ids::IDC_CURRENT_FIRST, 2, QStringLiteral("16.65"));
    SetCell(Ids::IDC_CURRENT_FIRST, 12, QStringLiteral("4.05"));
    ASSERT_TRUE(simulator.SetFloat(206, QStringLiteral("01"), 96.0f));
    simulator.SetResponseCode(207, CTavorBSimulatorProfile::AccessRestricted);
    // The read reports the failure in its error summary, which the operator closes.
    TestSupport::OnceModalShown([](QDialog* dialog) { dialog->accept(); });
    EXPECT_FALSE(module->ReadAll(Linearization()));
    simulator.SetResponseCode(207, 0);
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 2), QStringLiteral("16.65"));
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 12), QStringLiteral("4.05"));
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 9), QStringLiteral("5.50"));
    EXPECT_TRUE(Cell(Ids::IDC_CURRENT_FIRST, 10).isEmpty());
    // The scale readings that came are shown.
    EXPECT_EQ(Cell(Ids::IDC_SKT_FIRST, 0), QStringLiteral("96.0"));
    EXPECT_EQ(Stored(QStringLiteral("TavorB.Linearization.I_10")), QStringLiteral("4.05"));
}

TEST_F(TavorBLinearizationPage, ShowsTheDocumentsTableWithTheRestPointLast)
{
    // The production defaults leave the table in the device's order, the rest point after the
    // last set point.
    CreateModule(2, false);
    CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    const auto key = [](const QString& name) { return QStringLiteral("TavorB.Linearization.") + name; };
    // (A new name is appended; the setter answers true only for one that was there.)
    const auto set = [&](const QString& name, const QString& value) { values.SetString(key(name), value); };
    set(QStringLiteral("FlowMax"), QStringLiteral("100"));
    set(QStringLiteral("FlowMin"), QStringLiteral("10"));
    set(QStringLiteral("ScaleSelection"), QStringLiteral("10"));
    for (int row = 0; row < 10; ++row)
    {
        set(QString::asprintf("SKT_%02d", row), QString::number(95 - 10 * row));
        set(QString::asprintf("I_%02d", row), QString::asprintf("%.2f", 19.9 - 1.6 * row));
    }
    set(QStringLiteral("SKT_10"), QStringLiteral("0"));
    set(QStringLiteral("I_10"), QStringLiteral("4.1"));
    ASSERT_TRUE(Linearization()->setData());
    EXPECT_EQ(Cell(Ids::IDC_Q_FIRST, 0), QStringLiteral("100.0"));
    EXPECT_EQ(Cell(Ids::IDC_SKT_FIRST, 9), QStringLiteral("5"));
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 9), QStringLiteral("5.50"));
    for (int id : {Ids::IDC_SKT_FIRST, Ids::IDC_Q_FIRST, Ids::IDC_CURRENT_FIRST})
        EXPECT_TRUE(Cell(id, 10).isEmpty()) << id;
    EXPECT_EQ(Cell(Ids::IDC_SKT_FIRST, 12), QStringLiteral("0"));
    EXPECT_EQ(Cell(Ids::IDC_CURRENT_FIRST, 12), QStringLiteral("4.1"));
    EXPECT_EQ(Cell(Ids::IDC_ISOLL_FIRST, 9), QStringLiteral("5.60"));
    // Stored back unchanged.
    ASSERT_TRUE(Linearization()->getData());
    EXPECT_EQ(Stored(key(QStringLiteral("I_10"))), QStringLiteral("4.1"));
    EXPECT_EQ(Stored(key(QStringLiteral("I_12"))), QString());
}

// A range the calculation did not give goes to the device neither half nor whole. The device holds
// 100 (initial value 10) in its unit 19 and is started for recording; the order has no flow range
// yet (its unit l/h), or 100 ml/h, a unit the TavorB lacks, with a density that has no norm value.
// "TQS -> Transmitter" sends nothing of the range (end value, initial value, unit, flow points) and
// names it, so the page keeps the device's range whole (no l/h beside the device's 100); the write
// of the measured table, whose coefficients and range would carry that range, is refused before its
// first command, and the device keeps its range. Both boxes name every field by its name; where the
// record lacks its fluid's density, both say so and how to go on.
TEST_F(TavorBLinearizationPage, ARangeTheCalculationDidNotGiveIsNeitherSentNorWritten)
{
    const struct
    {
        const char* name;
        double maximum;
        int unit;
        double factor;
        double normDensity;
    } cases[] = {
        {"an order without a flow range yet", 0, 2, 1.0, 0.9982},
        {"100 ml/h without a norm density", 100, 10, 0.001, 0.0},
    };
    const auto expectDensityReason = [](const QString& text, bool withoutDensity) {
        for (const char* words : {"Dem Datensatz fehlt die Dichte des Messstoffs",
                                  "Geben Sie auf der Seite „Messstoff“ die Dichte ein, berechnen Sie den Datensatz neu "
                                  "und übernehmen Sie ihn mit „TQS -> Transmitter“ erneut."})
            EXPECT_EQ(text.contains(QString::fromUtf8(words)), withoutDensity) << words << " in " << text.toStdString();
    };
    const auto deviceRange = [this] {
        QStringList range;
        for (const char* field : {"Upper Flow Range", "Lower Flow Range", "Flow Unit Code", "Upper Flow Limit"})
            range << simulator.ValueText(203, QLatin1String(field));
        return range.join(u'|').toStdString();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetDevice(0, 0);
        const std::string before = deviceRange();
        CTqsData& data = host->m_data;
        PrepareDefaultsOrder(data, {{5, 5, 0, 0, 0}, QStringLiteral("Wasser"), PhysicalValueOf(c.maximum, c.unit),
                                    {100, 80, 50, 10}});
        data.m_CurrentDevice = 0;
        CalculationData& calculation = data.m_Calculations[0];
        calculation.Substance[0].Density.NormValue = c.normDensity;
        FlowData& flow = calculation.Flow[0];
        flow.MaxFlow.ConversionFactor = c.factor;
        flow.MaxFlow.NormValue = GetFlowNormValue(&flow, &calculation.Substance[0]);
        calculation.Results.ScaleType = 1;
        CreateModule(2);
        ASSERT_TRUE(module->ReadAll(Linearization()));
        ASSERT_TRUE(StartBox()->isChecked());

        TestSupport::RecordingAnswerer boxes;
        Platform::CPromptAnswererScope scope(&boxes);
        ASSERT_TRUE(LoadDefaultsAfresh(*host, *module));
        for (const char* key : {"FlowMax", "FlowMin", "FlowUnit", "Q_00", "Q_03"})
            EXPECT_EQ(host->Received(QStringLiteral("TavorB.Linearization.") + QLatin1String(key)), QStringLiteral("<none>"))
                << key;
        ASSERT_EQ(boxes.asked.size(), 1);
        for (const char* field : {"Endwert", "Anfangswert", "Einheit", "Q(soll) 1-4"})
            EXPECT_TRUE(boxes.asked[0].text.contains(QLatin1String(field))) << field << " in " << boxes.asked[0].text.toStdString();
        ExpectFieldsNamedByName(boxes.asked[0].text);
        expectDensityReason(boxes.asked[0].text, c.normDensity <= 0);
        EXPECT_EQ(Cell(Ids::IDC_END_VALUE, 0).toDouble(), 100.0);
        EXPECT_EQ(Combo(Ids::IDC_END_UNIT)->currentData().toInt(), 19) << "the device's range stays whole";

        // The operator measures the table of the device's set points and writes it.
        for (int row = 0; row < 10; ++row)
        {
            SetCell(Ids::IDC_SKT_FIRST, row, QString::number(95 - 10 * row));
            SetCell(Ids::IDC_CURRENT_FIRST, row, QString::asprintf("%.2f", 20.0 - 1.6 * row - 0.1));
        }
        SetCell(Ids::IDC_SKT_FIRST, 12, QStringLiteral("0"));
        SetCell(Ids::IDC_CURRENT_FIRST, 12, QStringLiteral("4.10"));
        boxes.asked.clear();
        profile.ClearEvents();
        EXPECT_FALSE(module->WriteAll(Linearization()));
        EXPECT_TRUE(profile.Events().empty()) << "nothing went to the device";
        ASSERT_EQ(boxes.asked.size(), 1);
        EXPECT_TRUE(boxes.asked[0].text.startsWith(QStringLiteral("Nicht geschrieben: "))) << boxes.asked[0].text.toStdString();
        EXPECT_TRUE(boxes.asked[0].text.contains(QStringLiteral("Endwert"))) << boxes.asked[0].text.toStdString();
        ExpectFieldsNamedByName(boxes.asked[0].text);
        expectDensityReason(boxes.asked[0].text, c.normDensity <= 0);
        EXPECT_EQ(deviceRange(), before);
        DestroyModule();
    }
}

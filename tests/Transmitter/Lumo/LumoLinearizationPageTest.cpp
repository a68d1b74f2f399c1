// The Lumo linearisation page in the real plug-in against the simulated Lumo: the device's table
// shown falling with the rest point in its row and stored compact, the start that opens the table,
// the write of a changed table with its condition, stamp, reset and end, the refusals, the device's
// own check of the new table, measuring and averaging, leaving, and who may edit which cell.
#include "LumoTestSupport.h"

#include "DialogLayoutCheck.h"
#include "PageLinearization.h"
#include "Prompt.h"
#include "SimulatedPercentTable.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace LumoTest
{
using P = CPageLinearization;

class LumoLinearizationPage : public LumoFixture
{
protected:
    // The device's table as percent pairs from index 0 (the rest point), end value 200 l/h.
    void SetDeviceTable(const std::vector<std::pair<double, double>>& entries)
    {
        simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("200"));
        ASSERT_TRUE(profile.SetTable(entries));
    }
    // Five points and the rest point: 200, 150, 100, 50, 20 and 0 l/h at 20, 16, 12, 8, 5.6 and 4 mA.
    void SetFivePoints() { SetDeviceTable({{0, 0}, {10, 10}, {25, 25}, {50, 50}, {75, 75}, {100, 100}}); }

    CDialogPage* LinearizationPage() const
    {
        for (int i = 0; i < module->GetPageCount(); ++i)
            if (Page(i)->GetPageName(QString()) == QStringLiteral("Linearisierung"))
                return Page(i);
        return nullptr;
    }
    QLineEdit* Edit(int id) const { return Platform::FindControl<QLineEdit>(LinearizationPage(), id); }
    QLineEdit* Skt(int row) const { return Edit(P::IDC_SKT_FIRST + row); }
    QLineEdit* Q(int row) const { return Edit(P::IDC_Q_FIRST + row); }
    QLineEdit* I(int row) const { return Edit(P::IDC_CURRENT_FIRST + row); }
    QLineEdit* ISoll(int row) const { return Edit(P::IDC_ISOLL_FIRST + row); }
    QPushButton* Measure(int row) const
    {
        return Platform::FindControl<QPushButton>(LinearizationPage(), P::IDC_MEASURE_FIRST + row);
    }
    QCheckBox* Start() const { return Platform::FindControl<QCheckBox>(LinearizationPage(), P::IDC_START); }
    QComboBox* Combo(int id) const { return Platform::FindControl<QComboBox>(LinearizationPage(), id); }
    QLabel* MeanLabel() const { return Platform::FindControl<QLabel>(LinearizationPage(), P::IDC_MEAN_VALUE); }
    // The number of readings the running average shows (0 without).
    int MeanCount() const { return MeanLabel()->text().section(QLatin1Char(' '), 0, 0).toInt(); }
    // A text with a point for the decimal comma the German program writes.
    static QString Plain(const QString& text) { return QString(text).replace(QLatin1Char(','), QLatin1Char('.')); }
    // A column of rows 0 to 12 as "a|b|...".
    QString Column(const std::function<QLineEdit*(int)>& cell) const
    {
        QStringList texts;
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            texts << Plain(cell(row)->text());
        return texts.join(QLatin1Char('|'));
    }
    // The points from row 0 and the rest point in row 12, as Column gives them.
    static QString Screen(const QStringList& points, const QString& restPoint)
    {
        QStringList texts = points;
        while (texts.size() < CLinearizationTable::PointRows)
            texts << QString();
        texts << restPoint;
        return texts.join(QLatin1Char('|'));
    }
    // The operator types a value and leaves the cell.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->editingFinished();
    }
    void ShowPage()
    {
        host->show();
        LinearizationPage()->show();
        QApplication::processEvents();
    }
    void Read()
    {
        ASSERT_NE(LinearizationPage(), nullptr);
        ShowPage();
        ASSERT_TRUE(module->ReadAll(LinearizationPage()));
    }
    LRESULT Leave(LPARAM lParam)
    {
        return Platform::SendMessage(LinearizationPage(), Platform::RegisterWindowMessage(QStringLiteral("DIALOG_PAGE_LEAVE")),
                                     0, lParam);
    }
    void Enter()
    {
        Platform::SendMessage(LinearizationPage(), Platform::RegisterWindowMessage(QStringLiteral("DIALOG_PAGE_ENTER")), 0, 0);
    }
    CTqsTransmitterData& Document() { return host->m_data.m_Devices[0].Transmitter; }
    // Stores a compact table in the document: rows "SKT/Q/I" under the keys 00, 01, ...
    void StoreTable(const std::vector<const char*>& rows)
    {
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        {
            const QStringList parts = row < static_cast<int>(rows.size())
                                          ? QString::fromLatin1(rows[static_cast<size_t>(row)]).split(QLatin1Char('/'))
                                          : QStringList{QString(), QString(), QString()};
            Document().SetString(QString::asprintf("Lumo.Linearization.SKT_%02d", row), parts[0]);
            Document().SetString(QString::asprintf("Lumo.Linearization.Q_%02d", row), parts[1]);
            Document().SetString(QString::asprintf("Lumo.Linearization.I_%02d", row), parts[2]);
        }
        Document().SetString(QStringLiteral("Lumo.Linearization.FlowMax"), QStringLiteral("200"));
    }
    static bool WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer wait;
        wait.start();
        while (!done() && wait.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }
    static std::vector<int> Commands(const std::vector<CLumoSimulatorProfile::Event>& events)
    {
        std::vector<int> numbers;
        for (const auto& e : events)
            numbers.push_back(e.command);
        return numbers;
    }
};

TEST_F(LumoLinearizationPage, TheDevicesTableShowsFallingWithTheRestPointInItsRowAndIsStoredCompact)
{
    CreateModule(3);
    // The document holds five points and the rest point under 00 to 05, with their SKT.
    StoreTable({"100/200/20.00", "80/150/16.00", "60/100/12.00", "40/50/8.00", "20/20/5.60", "0/0/4.00"});
    ASSERT_TRUE(LinearizationPage()->setData());
    EXPECT_EQ(Column([this](int r) { return Q(r); }), Screen({"200", "150", "100", "50", "20"}, "0"));
    EXPECT_EQ(Column([this](int r) { return Skt(r); }), Screen({"100", "80", "60", "40", "20"}, "0"));
    EXPECT_EQ(Plain(ISoll(1)->text()), QStringLiteral("16.00"));
    EXPECT_TRUE(ISoll(5)->text().isEmpty());

    // The device holds three points and the rest point: each point keeps the SKT of its row, the
    // rest point its own; the device holds no SKT.
    SetDeviceTable({{0, 0}, {25, 25}, {50, 50}, {100, 100}});
    Read();
    EXPECT_EQ(Column([this](int r) { return Q(r); }), Screen({"200.0", "100.0", "50.0"}, "0.0"));
    EXPECT_EQ(Column([this](int r) { return I(r); }), Screen({"20.00", "12.00", "8.00"}, "4.00"));
    EXPECT_EQ(Column([this](int r) { return Skt(r); }), Screen({"100", "80", "60"}, "0"));
    EXPECT_EQ(Column([this](int r) { return ISoll(r); }), Screen({"20.00", "12.00", "8.00"}, "4.00"));
    EXPECT_FALSE(Start()->isChecked());
    // Stored compact: the rest point right after the points, the other keys empty.
    const char* stored[][3] = {{"100", "200.0", "20.00"}, {"80", "100.0", "12.00"}, {"60", "50.0", "8.00"}, {"0", "0.0", "4.00"}};
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(Plain(Document().GetText(QString::asprintf("Lumo.Linearization.SKT_%02d", row))), row < 4 ? QLatin1String(stored[row][0]) : QString());
        EXPECT_EQ(Plain(Document().GetText(QString::asprintf("Lumo.Linearization.Q_%02d", row))), row < 4 ? QLatin1String(stored[row][1]) : QString());
        EXPECT_EQ(Plain(Document().GetText(QString::asprintf("Lumo.Linearization.I_%02d", row))), row < 4 ? QLatin1String(stored[row][2]) : QString());
    }
    EXPECT_EQ(Plain(Document().GetText(QStringLiteral("Lumo.Linearization.FlowMax"))), QStringLiteral("200.0"));
    EXPECT_EQ(Document().GetText(QStringLiteral("Lumo.Linearization.FlowUnit")), QStringLiteral("138"));

    // Cleared and left, the table stores an empty text under every one of its 39 keys.
    Platform::FindControl<QPushButton>(LinearizationPage(), P::IDC_CLEAR_TABLE)->click();
    EXPECT_EQ(Leave(2), 0);
    for (const char* column : {"SKT", "Q", "I"})
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        {
            TransmitterVariable v;
            ASSERT_TRUE(Document().Find(QString::asprintf("Lumo.Linearization.%s_%02d", column, row), v)) << column << row;
            EXPECT_TRUE(v.value.isEmpty()) << column << row;
        }
}

TEST_F(LumoLinearizationPage, AStartedRunSendsTheConditionThePointsTheStampTheResetAndTheEnd)
{
    SetFivePoints();
    CreateModule(3);
    Read();
    TakeRequests();
    profile.ClearEvents();
    // Start: 167 resets the status, then 143 puts the table under configuration.
    Start()->click();
    EXPECT_TRUE(Start()->isChecked());
    EXPECT_EQ(Commands(profile.Events()), (std::vector<int>{167, 143}));
    ASSERT_EQ(profile.EventsOf(143).size(), 1u);
    EXPECT_EQ(profile.EventsOf(143)[0].request.at(QStringLiteral("Table Status")), QStringLiteral("0"));
    EXPECT_EQ(profile.EventsOf(143)[0].request.at(QStringLiteral("Configuration Status")), QStringLiteral("1"));
    EXPECT_TRUE(profile.IsTableUnderConfiguration());

    // One point measured again: the whole table goes out.
    Type(I(2), QStringLiteral("12.40"));
    profile.ClearEvents();
    TakeRequests();
    {
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_TRUE(module->WriteAll(LinearizationPage()));
        EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.value(0).text.toStdString();
    }
    const std::vector<int> requests = TakeRequests();
    // Then the device's table check (48) and the full read.
    EXPECT_TRUE(InOrder(requests, {145, 147, 147, 147, 147, 147, 147, 201, 167, 143, 48, 146, 144, 142}))
        << testing::PrintToString(requests);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), 203), 0);
    const auto conditions = profile.EventsOf(145);
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(conditions[0].request.at(QStringLiteral("Table Index")), QStringLiteral("5"));
    EXPECT_EQ(conditions[0].request.at(QStringLiteral("Calibration Flow Unit Code")), QStringLiteral("138"));
    const auto points = profile.EventsOf(147);
    ASSERT_EQ(points.size(), 6u);
    const char* expected[][2] = {{"0", "0"}, {"10", "10"}, {"25", "25"}, {"50", "52.5"}, {"75", "75"}, {"100", "100"}};
    for (int index = 0; index < 6; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(points[static_cast<size_t>(index)].request.at(QStringLiteral("Index")), QString::number(index));
        EXPECT_DOUBLE_EQ(points[static_cast<size_t>(index)].request.at(QStringLiteral("x Value")).toDouble(), std::atof(expected[index][0]));
        EXPECT_DOUBLE_EQ(points[static_cast<size_t>(index)].request.at(QStringLiteral("y Value")).toDouble(), std::atof(expected[index][1]));
    }
    const auto stamp = profile.EventsOf(201);
    ASSERT_EQ(stamp.size(), 1u);
    EXPECT_EQ(stamp[0].request.at(QStringLiteral("Calibrator ID")), QStringLiteral("tester"));
    const auto end = profile.EventsOf(143);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].request.at(QStringLiteral("Table Status")), QStringLiteral("1"));
    EXPECT_EQ(end[0].request.at(QStringLiteral("Configuration Status")), QStringLiteral("0"));
    EXPECT_EQ(end[0].responseCode, 0);
    // The device took the table; its check found nothing; the read after the write unchecks the box.
    EXPECT_FALSE(profile.IsTableUnderConfiguration());
    EXPECT_FALSE(Start()->isChecked());
    EXPECT_EQ(Plain(I(2)->text()), QStringLiteral("12.40"));
    EXPECT_EQ(Plain(Q(12)->text()), QStringLiteral("0.0"));

    // Nothing changed: the page adds nothing, whatever the box shows.
    profile.ClearEvents();
    TakeRequests();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    module->WriteAll(LinearizationPage());
    for (int command : {145, 147, 201, 203, 167, 143})
        EXPECT_TRUE(profile.EventsOf(command).empty()) << command;
}

// A started table that no whole write closed is closed by the module's closing (the operator's
// "Nein", the unload, the program's end) with the table the device held before the start: its
// rows, its conditions and its valid status, after a write cut inside the table and after a start
// that no write followed. The Lumo ends a configuration only after its conditions (145) since the
// opening; the start box then shows the configuration closed, as the device holds it.
TEST_F(LumoLinearizationPage, AStartedTableIsClosedWithTheTableTheDeviceHadBeforeAndTheBoxShowsIt)
{
    const struct
    {
        const char* name;
        int stopAt; // the write stops once the device took this many 147 (0: no write)
    } cases[] = {{"a write cut inside the table", 2}, {"no write since the start", 0}};
    const auto held = [this] { return HeldTable(profile); };
    CreateModule(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetFivePoints();
        const std::string before = held();
        Read();
        Start()->click();
        ASSERT_TRUE(Start()->isChecked());
        ASSERT_TRUE(profile.IsTableUnderConfiguration());
        if (c.stopAt > 0)
        {
            Type(I(2), QStringLiteral("12.40"));
            Platform::CDefaultButtonAnswerer answers;
            Platform::CPromptAnswererScope scope(&answers);
            EXPECT_FALSE(WriteStoppedAfterRows(LinearizationPage(), c.stopAt));
            ASSERT_NE(held(), before) << "the write left the device a table part new, part old";
        }
        ASSERT_TRUE(profile.IsTableUnderConfiguration());

        profile.ClearEvents();
        EXPECT_TRUE(module->EndInterruptedRun());
        EXPECT_FALSE(profile.IsTableUnderConfiguration());
        EXPECT_EQ(held(), before);
        EXPECT_EQ(module->GetClosingWords(), QStringLiteral("the transmitter holds the table it had before the run"));
        const auto closes = profile.EventsOf(143);
        ASSERT_EQ(closes.size(), 1u);
        EXPECT_EQ(closes[0].responseCode, 0);
        EXPECT_FALSE(Start()->isChecked()) << "the box shows a configuration the device closed";
    }
}

TEST_F(LumoLinearizationPage, AChangeWithoutStartIsRefusedAndTheTableStaysAsItWas)
{
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"unit", [this] {
             QComboBox* unit = Combo(P::IDC_END_UNIT);
             unit->setCurrentIndex(unit->currentIndex() == 0 ? 1 : 0);
             emit unit->activated(unit->currentIndex());
         }},
        {"current", [this] { Type(I(1), QStringLiteral("15.80")); }},
    };
    SetFivePoints();
    CreateModule(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Read();
        const QString flows = Column([this](int r) { return Q(r); });
        c.change();
        const QString currents = Column([this](int r) { return I(r); });
        TakeRequests();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(LinearizationPage()));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("Sie m\u00FCssen zuerst auf \"Linearisierung starten\" klicken , bevor Daten "
                                                        "geschrieben werden k\u00F6nnen."));
        EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Fehler"));
        EXPECT_TRUE(TakeRequests().empty());
        EXPECT_EQ(Column([this](int r) { return Q(r); }), flows);
        EXPECT_EQ(Column([this](int r) { return I(r); }), currents);
    }
}

// A flow whose current is still to be measured never goes out: without the start the write is
// refused as any other, after it the box names the row to measure, and nothing reaches the device;
// the page and the document keep the flow. Once measured, the whole table goes out.
TEST_F(LumoLinearizationPage, AFlowNotYetMeasuredNeverGoesOutAndStaysOnTheScreenAndInTheDocument)
{
    const struct
    {
        const char* name;
        bool started;
    } cases[] = {{"refused without start", false}, {"refused after start, the row named", true}};
    SetFivePoints();
    CreateModule(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Read();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        if (c.started)
            Start()->click();
        // Row 6 gets a flow whose current is still to be measured; row 1 a new current.
        Type(Q(5), QStringLiteral("10"));
        Type(I(1), QStringLiteral("15.80"));
        const QString skts = Column([this](int r) { return Skt(r); });
        const QString flows = Column([this](int r) { return Q(r); });
        const QString currents = Column([this](int r) { return I(r); });
        EXPECT_EQ(flows, Screen({"200.0", "150.0", "100.0", "50.0", "20.0", "10"}, "0.0"));
        profile.ClearEvents();
        TakeRequests();
        answers.asked.clear();
        EXPECT_FALSE(module->WriteAll(LinearizationPage()));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Fehler"));
        if (c.started)
        {
            EXPECT_EQ(answers.asked[0].text,
                      QStringLiteral("Zeilen der Linearisierungstabelle mit Durchfluss, aber ohne kalibrierten Strom: 6. Bitte "
                                     "messen Sie ihren Strom, bevor Sie die Tabelle schreiben. Es wurde nichts an das Gerät "
                                     "geschickt."));
        }
        EXPECT_TRUE(profile.EventsOf(147).empty());
        EXPECT_TRUE(profile.EventsOf(145).empty());
        EXPECT_EQ(Column([this](int r) { return Q(r); }), flows);
        EXPECT_EQ(Column([this](int r) { return I(r); }), currents);
        EXPECT_EQ(Column([this](int r) { return Skt(r); }), skts);
        EXPECT_EQ(Plain(ISoll(5)->text()), QStringLiteral("4.80"));
        // Stored compact: the flow in its row after the points, the rest point after it.
        EXPECT_EQ(Document().GetText(QStringLiteral("Lumo.Linearization.Q_05")), QStringLiteral("10"));
        EXPECT_TRUE(Document().GetText(QStringLiteral("Lumo.Linearization.I_05")).isEmpty());
        EXPECT_EQ(Plain(Document().GetText(QStringLiteral("Lumo.Linearization.Q_06"))), QStringLiteral("0.0"));
        if (!c.started)
            continue;
        // Measured: the six points and the rest point go out.
        Type(I(5), QStringLiteral("4.80"));
        profile.ClearEvents();
        answers.asked.clear();
        EXPECT_TRUE(module->WriteAll(LinearizationPage()));
        const auto conditions = profile.EventsOf(145);
        ASSERT_EQ(conditions.size(), 1u);
        EXPECT_EQ(conditions[0].request.at(QStringLiteral("Table Index")), QStringLiteral("6"));
        EXPECT_EQ(profile.EventsOf(147).size(), 7u);
    }
}

TEST_F(LumoLinearizationPage, TheDevicesCheckOfTheNewTableIsReported)
{
    SetFivePoints();
    CreateModule(3);
    Read();
    Start()->click();
    ASSERT_TRUE(Start()->isChecked());
    // A rest point above 0 passes the page's order check, but the device wants its first x at 0 %.
    Type(Q(12), QStringLiteral("10"));
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_FALSE(module->WriteAll(LinearizationPage()));
    ASSERT_FALSE(answers.asked.isEmpty());
    const QString text = answers.asked.back().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Linearisierung nicht erfolgreich!"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("first x value not 0%"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("x y values not increasing"))) << text.toStdString();
}

TEST_F(LumoLinearizationPage, MeasuringTakesOneCurrentOrTheMeanOfThePollsBetweenTwoPresses)
{
    SetFivePoints();
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("11.875"));
    CreateModule(0);
    Read();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // Normal: one command 3 per press, its current into the row.
    profile.ClearEvents();
    Measure(2)->click();
    EXPECT_EQ(Commands(profile.Events()), std::vector<int>{3});
    EXPECT_EQ(Plain(I(2)->text()), QStringLiteral("11.88"));
    // A failed measurement leaves the cell as it was and says why.
    simulator.SetResponseCode(3, CLumoSimulatorProfile::AccessRestricted);
    Measure(2)->click();
    simulator.SetResponseCode(3, 0);
    EXPECT_EQ(Plain(I(2)->text()), QStringLiteral("11.88"));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("Access Restricted"))) << answers.asked[0].text.toStdString();

    // Average: the first press only starts it; without a poll between, the second changes nothing.
    QComboBox* type = Combo(P::IDC_MEASURE_TYPE);
    type->setCurrentIndex(1);
    emit type->activated(1);
    profile.ClearEvents();
    Measure(1)->click();
    Measure(1)->click();
    EXPECT_TRUE(profile.EventsOf(3).empty());
    EXPECT_EQ(Plain(I(1)->text()), QStringLiteral("16.00"));

    // With the page polling: the 30 mA polled before the first press never count.
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("30"));
    Enter();
    ASSERT_TRUE(WaitFor([&] { return profile.EventsOf(3).size() >= 2; }));
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("12.5"));
    const size_t before = profile.EventsOf(3).size();
    ASSERT_TRUE(WaitFor([&] { return profile.EventsOf(3).size() >= before + 2; }));
    Measure(1)->click();
    ASSERT_TRUE(WaitFor([&] { return MeanCount() >= 3; }));
    EXPECT_EQ(MeanLabel()->text(), QStringLiteral("%1 Messwerte - Durchschnitt 12.50 mA").arg(MeanCount()));
    // Changing the measuring type ends that average.
    type->setCurrentIndex(0);
    emit type->activated(0);
    EXPECT_TRUE(MeanLabel()->text().isEmpty());
    type->setCurrentIndex(1);
    emit type->activated(1);
    Measure(1)->click();
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("13.5"));
    ASSERT_TRUE(WaitFor([&] { return MeanCount() >= 4; }));
    // The second press, on another row, puts the mean there.
    Measure(3)->click();
    const double mean = Plain(I(3)->text()).toDouble();
    EXPECT_GT(mean, 12.49);
    EXPECT_LT(mean, 13.51);
    EXPECT_EQ(Plain(I(1)->text()), QStringLiteral("16.00"));
    EXPECT_TRUE(MeanLabel()->text().isEmpty());
    EXPECT_EQ(Leave(2), 0);
}

TEST_F(LumoLinearizationPage, LeavingNeedsTheRestPointOfAFilledTableAndWarnsOfAnOpenRun)
{
    CreateModule(2);
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    const struct
    {
        const char* firstRow;  // flow/current of row 0
        const char* restPoint; // flow/current of the rest row
        bool refused;
    } cases[] = {
        {"200/20.00", "0/4.00", false},
        {"200/20.00", "0/", true},
        {"/20.00", "/4.00", true},
        {"200/", "/", true},
        // An empty first row leaves whatever the rest point holds.
        {"/", "0/", false},
    };
    ShowPage();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.firstRow << " " << c.restPoint);
        const QStringList first = QString::fromLatin1(c.firstRow).split(QLatin1Char('/'));
        const QStringList rest = QString::fromLatin1(c.restPoint).split(QLatin1Char('/'));
        Q(0)->setText(first[0]);
        I(0)->setText(first[1]);
        Q(12)->setText(rest[0]);
        I(12)->setText(rest[1]);
        answers.asked.clear();
        EXPECT_EQ(Leave(0), c.refused ? 1 : 0);
        ASSERT_EQ(answers.asked.size(), c.refused ? 1 : 0);
        if (c.refused)
        {
            EXPECT_EQ(answers.asked[0].text, QStringLiteral("Bitte geben Sie noch den Ruhepunkt ein!"));
            EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Achtung"));
        }
    }
    // A started run warns on leaving, unless the leave says it goes on with the run.
    Start()->click();
    ASSERT_TRUE(Start()->isChecked());
    for (LPARAM lParam : {0, 2})
    {
        answers.asked.clear();
        EXPECT_EQ(Leave(lParam), 0);
        ASSERT_EQ(answers.asked.size(), lParam == 2 ? 0 : 1);
        if (lParam == 0)
        {
            EXPECT_EQ(answers.asked[0].text, QStringLiteral("Die Linearisierung wurde gestartet aber nicht abgeschlossen. "
                                                            "Das Ger\u00E4t ist nicht linearisiert!"));
        }
    }
}

TEST_F(LumoLinearizationPage, FlowsAreForAccessClassTwoCurrentsForRowsWithAFlowSktNeverTyped)
{
    const struct
    {
        int login;
        bool readOnlyDocument;
        bool flow, current;
    } cases[] = {
        {0, false, false, true}, {1, false, false, true}, {2, false, true, true}, {3, false, true, true},
        {3, true, false, false},
    };
    StoreTable({"100/200/20.00", "80/150/16.00", "60/100/12.00", "40/50/8.00", "20/20/5.60", "0/0/4.00"});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "login " << c.login << " read-only " << c.readOnlyDocument);
        host->m_data.m_Commission.WriteProtected = c.readOnlyDocument;
        CreateModule(c.login);
        ASSERT_TRUE(LinearizationPage()->setData());
        auto editable = [](QLineEdit* e) { return e->isEnabled() && !e->isReadOnly(); };
        for (int row : {0, 4, 12})
        {
            SCOPED_TRACE(row);
            EXPECT_EQ(editable(Q(row)), c.flow);
            EXPECT_EQ(editable(I(row)), c.current);
            EXPECT_FALSE(editable(Skt(row)));
        }
        // A row without flow can be neither typed into nor measured.
        EXPECT_FALSE(editable(Q(7)));
        EXPECT_FALSE(editable(I(7)));
        EXPECT_FALSE(Measure(7)->isEnabled());
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
    host->m_data.m_Commission.WriteProtected = false;
}

TEST_F(LumoLinearizationPage, OrderAndRangeWarningsNameWhatTheyCheck)
{
    CreateModule(2);
    // A document with an SKT above the range: the warning names the range the check applies.
    StoreTable({"120/200/20.00", "80/150/16.00", "0/0/4.00"});
    ShowPage();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    ASSERT_TRUE(LinearizationPage()->setData());
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked[0].text, QStringLiteral("Die SKT-Werte m\u00FCssen im Bereich von -15.0 bis 115.0 liegen!\n"));
    EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Achtung"));
    // Typed flows and currents are checked as they are left; an equal neighbour breaks the order.
    const struct
    {
        QLineEdit* cell;
        const char* text;
        const char* warning;
    } typed[] = {
        {Q(1), "200", "Durchflusswerte sind nicht stetig absteigend.\n"},
        {Q(1), "150", nullptr},
        {I(1), "20.001", "Stromwerte sind nicht stetig absteigend.\n"},
        {I(1), "16", nullptr},
        // The rest point's current is not checked.
        {I(12), "19", nullptr},
    };
    for (const auto& t : typed)
    {
        SCOPED_TRACE(t.text);
        answers.asked.clear();
        Type(t.cell, QLatin1String(t.text));
        ASSERT_EQ(answers.asked.size(), t.warning ? 1 : 0);
        if (t.warning)
        {
            EXPECT_EQ(answers.asked[0].text, QString::fromUtf8(t.warning));
        }
    }
}

// At logins 1 and 2 the read's factory commands are refused (they need class 2): the table's own
// reads still prove what the device holds, so a table write cut short is closed with that table
// given back, valid as it was. What the device holds is read from it again.
TEST_F(LumoLinearizationPage, AtLoginsOneAndTwoACutTableWriteIsClosedWithTheTableTheDeviceHeld)
{
    for (int login : {1, 2})
    {
        SCOPED_TRACE(login);
        SetFivePoints();
        CreateModule(login);
        Read();
        const QString flows = Column([this](int row) { return Q(row); });
        const QString currents = Column([this](int row) { return I(row); });
        ASSERT_EQ(simulator.ValueText(142, QStringLiteral("Table Status")), QStringLiteral("1"));
        Start()->click();
        ASSERT_TRUE(Start()->isChecked());
        Type(I(2), QStringLiteral("12.40"));
        int points = 0;
        CTransmitterHartModule* running = module;
        simulator.SetRequestObserver([&, running](int number) {
            if (number == 147 && ++points == 3)
                running->StopRuns();
        });
        {
            Platform::CDefaultButtonAnswerer answers;
            Platform::CPromptAnswererScope scope(&answers);
            EXPECT_FALSE(module->WriteAll(LinearizationPage()));
        }
        simulator.SetRequestObserver({});
        module->AllowRuns();
        ASSERT_TRUE(profile.IsTableUnderConfiguration());

        EXPECT_TRUE(module->EndInterruptedRun());
        EXPECT_EQ(module->GetClosingWords(), QStringLiteral("the transmitter holds the table it had before the run"));
        EXPECT_EQ(simulator.ValueText(142, QStringLiteral("Table Status")), QStringLiteral("1"));
        EXPECT_EQ(simulator.ValueText(142, QStringLiteral("Configuration Status")), QStringLiteral("0"));
        EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Table Index")), QStringLiteral("5"));
        Read();
        EXPECT_EQ(Column([this](int row) { return Q(row); }), flows);
        EXPECT_EQ(Column([this](int row) { return I(row); }), currents);
    }
}
} // namespace LumoTest

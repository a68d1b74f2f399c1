// The result list: columns, rating colours, what the filter hides (never the device a loaded
// document names), the tip of a row, selecting a row into the document, and the filter dialog.
#include "ResultsFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "FilterDialog.h"
#include "PageResults.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "DesktopFolders.h"
#include "DialogLayoutCheck.h"
#include "NumericEdit.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

using namespace DastropeTest;

namespace
{
// A result as the list receives it, without a calculation. The cone size, type and part ids are
// not set here; the list shows an unset cone size as a question mark, and tests that need these
// ids set them afterwards.
DeviceResult ListedResult(int deviceDbId, int preferred, int error, int warning)
{
    DeviceResult r;
    r.DeviceDbId = deviceDbId;
    r.DeviceName = QStringLiteral("VX72-%1").arg(deviceDbId);
    r.FamilyName = QStringLiteral("VX72");
    r.FamilyId = 2;
    r.ConeName = QStringLiteral("K12");
    r.FloatName = QStringLiteral("SK3");
    r.FloatMaterialName = QStringLiteral("1.4404");
    r.Preferred = preferred;
    r.ErrorCode = error;
    r.WarningCode = warning;
    r.Qmin = 10;
    r.Qmax = 100;
    r.PressureDrop = 12.25;
    r.ScaleLength = 123.456;
    r.MinDeviceScaleLength = 40;
    r.MaxDeviceScaleLength = 250;
    return r;
}

// The core's result i with names as long as the catalogue's: 15-character V-numbers that differ
// only at their end, a float with its damping note (every third), a long material.
CFakeSelectionCore::Values LongNamedResult(int i)
{
    // Device ids start at 1, because id 0 stands for no device in the preselection. An even i gets
    // the ending XT, an odd one ST.
    CFakeSelectionCore::Values r =
        FakeDeviceResult(i + 1, i % 2 ? "QR52-D15A-AL-ST" : "QR52-D15A-AL-XT", 50, 200, 4);
    r["ConeName"] = CVariant(std::string("K 15.40 Glas"));
    r["FloatName"] = CVariant(std::string("SK 15 Standard"));
    r["FloatMaterialName"] = CVariant(std::string("Edelstahl 1.4571"));
    // i = 0, 3, 6 and so on get the damping bit. Row 0 therefore has the longest float text, which
    // the width test reads from that row.
    r["WarningCode"] = CVariant(int32_t(i % 3 ? 0 : 0x20));
    r["ConeDbId"] = CVariant(int32_t(11));
    r["FloatDbId"] = CVariant(int32_t(12));
    r["FloatMaterialDbId"] = CVariant(int32_t(13));
    return r;
}
} // namespace

using DastropeResultList = ResultsFixture;

// Hiding the scale length does more than remove a column: the cone and pipe size columns grow from
// 55 to 80 each. The design width thus falls from 835 to 815 and not by the full 70 of the removed
// column.
TEST_F(DastropeResultList, ColumnsFollowTheScaleLengthSwitch)
{
    CResultListCtrl& list = *m_page->ResultList();
    for (bool show : {true, false})
    {
        CResultFilter filter;
        filter.ShowScaleLength = show;
        list.SetupColumns(filter);
        EXPECT_EQ(list.ColumnCount(), show ? 11 : 10);
        // A column that is not shown has the position -1, so a position of 0 or more means that it
        // is visible.
        EXPECT_EQ(list.ColumnOf(CResultListCtrl::COL_SCALE_LENGTH) >= 0, show);
        EXPECT_EQ(list.DesignWidth(CResultListCtrl::COL_CONE), show ? 55 : 80);
        EXPECT_EQ(list.DesignWidth(CResultListCtrl::COL_PIPE_SIZE), show ? 55 : 80);
        EXPECT_EQ(list.DesignWidthSum(), show ? 25 + 100 + 80 + 55 + 55 + 70 + 120 + 120 + 70 + 70 + 70
                                              : 25 + 100 + 80 + 80 + 80 + 120 + 120 + 70 + 70 + 70);
        // These logical columns exist in the numbering but have no place on screen with either
        // setting.
        for (int logical : {10, 11, 12})
            EXPECT_EQ(list.ColumnOf(logical), -1);
        // The order on screen: image, family, V-number, cone, pipe size, (scale length,) float ...
        EXPECT_EQ(list.ColumnOf(CResultListCtrl::COL_PIPE_SIZE), 4);
        // Positions on screen move while the logical numbers stay: without the scale length the
        // float column comes one place earlier.
        EXPECT_EQ(list.ColumnOf(CResultListCtrl::COL_FLOAT), show ? 6 : 5);
    }
}

TEST_F(DastropeResultList, RowsAreRatedColouredAndFiltered)
{
    struct Case
    {
        // 0 marks a special device, which the default filter hides whatever its rating is.
        int preferred, error, warning;
        COLORREF colour;
        bool shownByDefault;
    };
    // The three results that the default filter hides stand at the end, at the indexes 9 to 11:
    // too long (24), too short (25) and a special device. Error 3 is red as well but stays
    // visible, since the filter hides only the two scale errors. A serious bit wins over a minor
    // one, so 0x80 | 0x2 is red.
    const Case cases[] = {
        {1, 0, 0, CResultListCtrl::kGreen, true},        {1, 0, 0x20, CResultListCtrl::kGreen, true},
        {1, 0, 0x100, CResultListCtrl::kGreen, true},    {1, 0, 0x2, CResultListCtrl::kYellow, true},
        {1, 0, 0x200, CResultListCtrl::kYellow, true},   {1, 0, 0x42, CResultListCtrl::kYellow, true},
        {1, 0, 0x80 | 0x2, CResultListCtrl::kRed, true}, {1, 0, 0x10, CResultListCtrl::kRed, true},
        {1, 3, 0, CResultListCtrl::kRed, true},          {1, 24, 0, CResultListCtrl::kRed, false},
        {1, 25, 0, CResultListCtrl::kRed, false},        {0, 0, 0, CResultListCtrl::kGreen, false},
    };
    CResultListCtrl& list = *m_page->ResultList();
    list.Results().clear();
    // The id is 100 plus the index, so that a device can be traced back to its case.
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        list.Results().append(ListedResult(100 + i, cases[i].preferred, cases[i].error, cases[i].warning));

    CResultFilter filter;
    list.SetupColumns(filter);
    // FillList returns the number of results it hid, not the number it shows.
    EXPECT_EQ(list.FillList(filter), 3);
    int row = 0;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    {
        if (!cases[i].shownByDefault)
            continue;
        // The item data is the index into Results. Code that goes from a row to its result has to
        // take this way, since the two numbers part as soon as a hidden result comes before a
        // shown one.
        ASSERT_EQ(list.ItemData(row), i);
        EXPECT_EQ(list.RowColour(row), cases[i].colour) << "result " << i;
        ++row;
    }
    EXPECT_EQ(list.RowCount(), row);
    // Row 1 carries the bit 0x20. It adds the note to the float's name but does not spoil the
    // green rating.
    EXPECT_EQ(list.CellText(1, CResultListCtrl::COL_FLOAT), QStringLiteral("SK3 mit Dämpfung"));
    EXPECT_EQ(list.CellText(0, CResultListCtrl::COL_FLOAT), QStringLiteral("SK3"));
    EXPECT_EQ(list.CellText(0, CResultListCtrl::COL_SCALE_LENGTH), QStringLiteral("123"));
    EXPECT_EQ(list.CellText(0, CResultListCtrl::COL_PRESSURE_DROP), QStringLiteral("12,25"))
        << "German numbers";
    EXPECT_EQ(list.CellText(0, CResultListCtrl::COL_PIPE_SIZE), QStringLiteral("?"))
        << "cone size 0 has no pipe size";

    struct Switches
    {
        bool special, hideLarge, hideSmall;
        int hidden;
    };
    // Each set of switches hides a different mix: the first only the two scale errors, the second
    // the special device and error 25, the third the special device and error 24, the last none.
    for (const Switches& s : {Switches{true, true, true, 2}, Switches{false, false, true, 2},
                              Switches{false, true, false, 2}, Switches{true, false, false, 0}})
    {
        filter.ShowSpecial = s.special;
        filter.HideLarge = s.hideLarge;
        filter.HideSmall = s.hideSmall;
        EXPECT_EQ(list.FillList(filter), s.hidden) << s.special << s.hideLarge << s.hideSmall;
        EXPECT_EQ(list.RowCount(), static_cast<int>(std::size(cases)) - s.hidden);
    }

    // A loaded document's device is shown and selected whatever hides it.
    filter = CResultFilter();
    // Has to be set before the list is filled, because FillList looks for this device while it
    // decides what to hide. Result 9 is too long and would be hidden by the default filter.
    g_preselectedDeviceId = 100 + 9; // ErrorCode 24
    // One fewer than the three hidden before: only the preselected device is let through, and the
    // other two stay hidden.
    EXPECT_EQ(list.FillList(filter), 2);
    const int selected = list.SelectionMark();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(list.ItemData(selected), 9);
    // Filling the list also selects the row, and the selection reaches the document without a
    // click.
    EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 109) << "the page took the selection";
    EXPECT_EQ(g_preselectedDeviceId, 0) << "choosing the row clears the preselection";
}

// The tip is built from the result and the filter: heading, errors or warnings, scale lengths,
// hints about the range and last the family's own text. Each case checks the parts it must contain
// and those it must not.
TEST_F(DastropeResultList, TheTipTellsWhatTheRowMeans)
{
    struct Case
    {
        const char* what;
        int familyId, error, warning;
        double qmin, qmax;
        // A text here replaces the computed range. The device's end value can then be chosen
        // freely, and the hint about the span is left out.
        const char* rangeText;
        bool showScaleLength;
        QStringList contains;
        QStringList lacks;
    };
    const QString heading = QStringLiteral("<b><font color='#2184FF'>VX72</font> - K12 - SK3</b>");
    const QString warningHead = QStringLiteral("Achtung:\n");
    // The damping bit 0x20 alone gives no warning heading, while 0x100 does, although both are
    // rated green. The hint about the span compares the two flows: 5 / 0.5 is exactly 10 and
    // enough, 5 / 0.6 is about 8.3 and not. Family 75 does not get the hint even then.
    const Case cases[] = {
        {"damping alone",
         2,
         0,
         0x20,
         10,
         100,
         "",
         true,
         {heading, QStringLiteral("Skalenlänge [mm]: 40 ... 250")},
         {warningHead, QStringLiteral("1:10")}},
        {"no temperature correction",
         2,
         0,
         0x100,
         10,
         100,
         "",
         true,
         {warningHead + QStringLiteral("Keine Temperaturkorrektur")},
         {}},
        {"scale too short",
         2,
         25,
         0,
         10,
         100,
         "",
         false,
         {QStringLiteral("<b><font color='#FF2121'>Fehler:</font></b>\nSkalenlänge zu klein")},
         {QStringLiteral("Skalenlänge [mm]")}},
        {"a free range",
         2,
         0,
         0,
         10,
         100,
         "50 ... 235",
         true,
         {QStringLiteral("Endwert frei wählbar")},
         {QStringLiteral("Spanne")}},
        {"0.5 to 5 spans 1:10", 2, 0, 0, 0.5, 5, "", true, {}, {QStringLiteral("Keine Spanne 1:10")}},
        {"0.6 to 5 does not", 2, 0, 0, 0.6, 5, "", true, {QStringLiteral("Keine Spanne 1:10")}, {}},
        {"family 75 never gets the hint",
         75,
         0,
         0,
         0.6,
         5,
         "",
         true,
         {},
         {QStringLiteral("Keine Spanne 1:10")}},
    };
    CResultListCtrl& list = *m_page->ResultList();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceResult r = ListedResult(100, 1, c.error, c.warning);
        // Also selects the family text at the end of the tip: family 2 has one, while the result
        // of family 75 must not end in an empty line.
        r.FamilyId = c.familyId;
        r.Qmin = c.qmin;
        r.Qmax = c.qmax;
        r.RangeText = QString::fromLatin1(c.rangeText);
        list.Results() = {r};
        CResultFilter filter;
        filter.ShowScaleLength = c.showScaleLength;
        // The scale length switch of the filter reaches the tip as well: with it off, the line
        // with the device's scale lengths is missing.
        list.SetupColumns(filter);
        list.FillList(filter);
        const QString tip = list.BuildResultTip(0);
        EXPECT_TRUE(tip.startsWith(heading)) << qPrintable(tip);
        for (const QString& part : c.contains)
            EXPECT_TRUE(tip.contains(part)) << qPrintable(part) << "\n" << qPrintable(tip);
        for (const QString& part : c.lacks)
            EXPECT_FALSE(tip.contains(part)) << qPrintable(part) << "\n" << qPrintable(tip);
        if (c.familyId == 2)
        {
            EXPECT_TRUE(tip.endsWith(QStringLiteral("\nNur waagerecht einbauen")))
                << "the family's own text, trimmed, last";
        }
        else
        {
            EXPECT_FALSE(tip.endsWith(QLatin1Char('\n')));
        }
    }
    // The list holds a single row, so 1 is just past the end. Rows outside the list give an empty
    // tip.
    EXPECT_TRUE(list.BuildResultTip(1).isEmpty());
    EXPECT_TRUE(list.BuildResultTip(-1).isEmpty());
}

TEST_F(DastropeResultList, ChoosingARowPutsTheDeviceIntoTheDocument)
{
    // 0x20 and 0x4 together show how the warning is split: damping goes into its own field of the
    // document, and the rest stays in the warning code.
    DeviceResult damped = ListedResult(104, 1, 0, 0x20 | 0x4);
    damped.TypeId = 5;
    damped.ConeSizeId = 7;
    damped.ConeDbId = 11;
    damped.FloatDbId = 12;
    damped.FloatMaterialDbId = 13;
    damped.Qmin = 10.5;
    damped.Qmax = 105;
    DeviceResult standard = ListedResult(105, 1, 25, 0);
    standard.IsStandardDevice = 1;
    CResultListCtrl& list = *m_page->ResultList();
    list.Results() = {damped, standard};
    CResultFilter filter;
    // The second device has error 25, so with the default filter it would have no row to select.
    filter.HideSmall = false;
    list.SetupColumns(filter);
    list.FillList(filter);
    // Five old rows must give way to two, one for the minimum and one for the maximum flow. A
    // choice that only appended or overwrote would leave a wrong count.
    g_data->m_Calculations[0].Results.ResultData.resize(5);
    // Setting the mark is enough to start the transfer: the page reacts to the change of selection
    // and writes the device into the document.
    list.SetSelectionMark(0);

    const DeviceData& device = g_data->m_DeviceData;
    const CalculationData& calculation = g_data->m_Calculations[0];
    // The values are copied when this table is built, so it has to come after the selection.
    const struct
    {
        const char* field;
        double value;
        // The ids and flows come straight from the first result. The warning code is 0x4, since
        // 0x20 has become damping type 1. The flows 10.5 and 105 are the two result rows. value()
        // gives an empty row for a missing index, so a short list shows up as a wrong number and
        // not as a crash.
        double expected;
    } fields[] = {
        {"DeviceTypeId", double(device.DeviceTypeId), 5},
        {"ConeSize", double(device.ConeSize), 7},
        {"ConeId", double(device.ConeId), 11},
        {"FloatId", double(device.FloatId), 12},
        {"FloatMaterialId", double(device.FloatMaterialId), 13},
        {"DeviceDataId", double(device.DeviceDataId), 104},
        {"PressureDrop", device.PressureDrop, 12.25},
        {"DampingManually", double(device.DampingManually), 0},
        {"DampingType", double(device.DampingType), 1},
        {"UseStandardData", double(device.UseStandardData), 1},
        {"ErrorCode", double(calculation.Results.ErrorCode), 0},
        {"WarningCode", double(calculation.Results.WarningCode), 0x4},
        {"rows", double(calculation.Results.ResultData.size()), 2},
        {"row 0", calculation.Results.ResultData.value(0).FlowSubstance, 10.5},
        {"row 1", calculation.Results.ResultData.value(1).FlowSubstance, 105},
        {"row 1 delta", calculation.Results.ResultData.value(1).Delta, 0},
        {"results PressureDrop", calculation.Results.PressureDrop, 12.25},
    };
    for (const auto& f : fields)
        EXPECT_DOUBLE_EQ(f.value, f.expected) << f.field;
    EXPECT_EQ(device.DeviceName, QStringLiteral("VX72-104"));
    EXPECT_EQ(calculation.CoreVersion, QStringLiteral("4.1.0.7"));
    EXPECT_EQ(calculation.DbVersion, QStringLiteral("TQS32DB 2026-11"));
    EXPECT_EQ(calculation.SubstDbVersion, g_substanceDb->GetRevision());
    EXPECT_FALSE(calculation.Version.isEmpty());

    list.SetSelectionMark(1);
    // The second device lacks the damping bit, and type 2 must replace the type 1 that the first
    // row left in the document.
    EXPECT_EQ(g_data->m_DeviceData.DampingType, 2);
    // A device with an error can be chosen too, and its error code goes into the document.
    EXPECT_EQ(g_data->m_Calculations[0].Results.ErrorCode, 25);
}

// ---- The filter dialog -------------------------------------------------------------------------------

namespace
{
// Runs EditFilter and acts on the dialog while it shows.
bool EditFilterWith(const std::function<void(CFilterDialog&)>& act, bool& recalculate, bool* hint = nullptr)
{
    CFilterDialog dialog;
    // EditFilter blocks until the dialog closes, so the action is queued beforehand and runs as
    // soon as the dialog's own event loop turns.
    QTimer::singleShot(0, &dialog,
                       [&]()
                       {
                           act(dialog);
                           // Read after the action and before the dialog is rejected, so it shows
                           // the state that the action led to.
                           if (hint)
                               *hint = dialog.HintVisible();
                           // An action that leaves the dialog open would keep EditFilter waiting
                           // for ever. Rejecting it here ends the loop and counts as cancelled.
                           if (dialog.isVisible())
                               dialog.reject();
                       });
    // True means that the filter was changed and taken over. recalculate tells in addition whether
    // the results have to be computed anew.
    return dialog.EditFilter(recalculate);
}

// click() runs the button's handler before it returns, so the caller can look at the dialog
// straight afterwards. Ids 1 and 2 are OK and Cancel.
void Click(CFilterDialog& dialog, int id)
{
    Controls::GetDlgItem<QAbstractButton>(&dialog, id)->click();
}
} // namespace

using DastropeFilterDialog = ResultsFixture;

// Three outcomes are kept apart: whether the filter changed, whether a new calculation is due, and
// whether the dialog showed its hint. The switches that only hide rows change the filter without
// the other two.
TEST_F(DastropeFilterDialog, WhatAChangeLeadsTo)
{
    struct Case
    {
        const char* what;
        std::function<void(CFilterDialog&)> act;
        bool changed, recalculate, hint;
    };
    auto toggle = [](int id)
    {
        // Captures the id by value, because the returned function runs long after toggle has
        // ended.
        return [id](CFilterDialog& d)
        {
            Click(d, id);
            Click(d, 1);
        };
    };
    auto deviation = [](const char* text)
    {
        return [text](CFilterDialog& d)
        {
            d.DeviationEdit()->setText(QString::fromLatin1(text));
            Click(d, 1);
        };
    };
    // In the cancel case the hint appears although nothing is changed in the end: it follows the
    // boxes while they are edited, whereas the two results follow what OK takes over.
    const Case cases[] = {
        {"no change", [](CFilterDialog& d) { Click(d, 1); }, false, false, false},
        {"special devices", toggle(CFilterDialog::IDC_SHOW_SPECIAL), true, false, false},
        {"hide large", toggle(CFilterDialog::IDC_HIDE_LARGE), true, false, false},
        {"hide small", toggle(CFilterDialog::IDC_HIDE_SMALL), true, false, false},
        {"rounding", toggle(CFilterDialog::IDC_ROUND), true, true, true},
        {"scale lengths", toggle(CFilterDialog::IDC_SHOW_SCALE_LENGTH), true, true, true},
        {"correct large", toggle(CFilterDialog::IDC_CORRECT_LARGE), true, true, true},
        {"correct small", toggle(CFilterDialog::IDC_CORRECT_SMALL), true, true, true},
        {"deviation with a comma", deviation("12,5"), true, true, true},
        {"cancel",
         [](CFilterDialog& d)
         {
             Click(d, CFilterDialog::IDC_ROUND);
             Click(d, 2);
         },
         false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the default filter, otherwise a box toggled by one case would be
        // toggled back by the next.
        g_settings->m_filter = CResultFilter();
        // Starts as true, so the cases that expect false prove that EditFilter sets it in each
        // outcome, also after Cancel.
        bool recalculate = true;
        bool hint = false;
        EXPECT_EQ(EditFilterWith(c.act, recalculate, &hint), c.changed);
        EXPECT_EQ(recalculate, c.recalculate);
        EXPECT_EQ(hint, c.hint);
        // The settings may differ from the default exactly when EditFilter reported a change.
        EXPECT_EQ(g_settings->m_filter == CResultFilter(), !c.changed);
    }
    // The last case was cancelled, so the default deviation is still in place.
    EXPECT_EQ(g_settings->m_filter.MaxDeviation, 25.0);
    g_settings->m_filter = CResultFilter();
    bool recalculate = false;
    ASSERT_TRUE(EditFilterWith(deviation("12,5"), recalculate));
    EXPECT_DOUBLE_EQ(g_settings->m_filter.MaxDeviation, 12.5) << "a comma is a decimal separator";
}

// OK refuses a text that is not a number, shows one message and leaves the dialog open. An empty
// field counts as unreadable and not as 0.
TEST_F(DastropeFilterDialog, AnUnreadableDeviationKeepsTheDialogOpen)
{
    for (const char* text : {"", "  ", "-"})
    {
        g_settings->m_filter = CResultFilter();
        bool stillOpen = false;
        bool recalculate = false;
        const bool changed = EditFilterWith(
            [&](CFilterDialog& d)
            {
                d.DeviationEdit()->setText(QString::fromLatin1(text));
                Click(d, 1);
                // Taken inside the action, before the helper rejects the dialog that is still
                // open.
                stillOpen = d.isVisible();
            },
            recalculate);
        EXPECT_TRUE(stillOpen) << "'" << text << "'";
        EXPECT_FALSE(changed);
        EXPECT_EQ(g_settings->m_filter.MaxDeviation, 25.0);
        const QStringList boxes = TakeBoxes();
        // One message for each text. This holds in all three passes only because TakeBoxes also
        // empties the list of recorded boxes.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(GetAppString(20237)));
    }
}

// The button puts the controls back to the default values, and the settings follow only with OK.
// Rounding is switched off beforehand as well, so the test covers more than the two values in its
// name.
TEST_F(DastropeFilterDialog, TheStandardFilterResetsTheDeviationAndSpecialDevices)
{
    g_settings->m_filter.MaxDeviation = 40;
    g_settings->m_filter.ShowSpecial = true;
    g_settings->m_filter.Round = false;
    bool recalculate = false;
    EXPECT_TRUE(EditFilterWith(
        [](CFilterDialog& d)
        {
            SaveScreenshot(&d, QStringLiteral("Dastrope_FilterDialog"));
            Click(d, CFilterDialog::IDC_STANDARD_FILTER);
            EXPECT_EQ(d.DeviationEdit()->text(), QStringLiteral("25"));
            EXPECT_FALSE(d.Check(CFilterDialog::IDC_SHOW_SPECIAL)->isChecked());
            EXPECT_TRUE(d.Check(CFilterDialog::IDC_ROUND)->isChecked());
            Click(d, 1);
        },
        recalculate));
    // The deviation and the rounding both differ from the stored filter, and either of them would
    // be reason enough for a new calculation.
    EXPECT_TRUE(recalculate);
    EXPECT_TRUE(g_settings->m_filter == CResultFilter());
}

TEST_F(DastropeResultList, ThePageShowsItsResults)
{
    // The fake core answers with these results for the family pattern used as key, so the devices
    // of both families end up in one list.
    m_core->results["VX72*"] = {FakeDeviceResult(1, "VX72-A", 50, 200, 4),
                                FakeDeviceResult(2, "VX72-B", 40, 90, 4)};
    CFakeSelectionCore::Values special = FakeDeviceResult(3, "VX75-S", 50, 200, 4);
    special["Preferred"] = CVariant(int32_t(0));
    special["WarningCode"] = CVariant(int32_t(0x4 | 0x20));
    CFakeSelectionCore::Values red = FakeDeviceResult(4, "VX75-R", 50, 200, 4);
    red["WarningCode"] = CVariant(int32_t(0x8));
    m_core->results["VX75*"] = {special, red};
    // Must be set before the calculation fills the list, or the special device would be missing
    // from the four rows expected below.
    g_settings->m_filter.ShowSpecial = true;
    m_page->resize(900, 420);
    m_page->show();
    m_page->CalculateResults();
    m_page->ResizeColumns();
    // Lets the pending layout and paint events run, so that the picture shows the finished page.
    QApplication::processEvents();
    EXPECT_EQ(m_page->ResultList()->RowCount(), 4);
    SaveScreenshot(m_page.get(), QStringLiteral("Dastrope_PageResults"));
}

TEST_F(DastropeResultList, EveryCellShowsWholeAndTheColumnsFillTheRoomBesideTheScrollBar)
{
    // 1010: the page in a main window of 1024 x 740 that is not maximised. At 900 the words of the
    // titles need more room than there is.
    const struct
    {
        int width;
        int rows;
        // Whether the columns have enough room at this width. It selects which of the two layouts
        // is expected: filled to the edge, or wider than the view with a horizontal scroll bar.
        bool fits;
        bool scaleLength;
    } cases[] = {{1010, 4, true, true},  {1010, 40, true, true}, {1010, 40, true, false},
                 {900, 40, false, true}, {640, 40, false, true}, {1600, 4, true, true},
                 {1600, 40, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.width << " wide, " << c.rows << " rows, scale lengths " << c.scaleLength);
        std::vector<CFakeSelectionCore::Values> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(LongNamedResult(i));
        // Set before the page is entered, because entering it starts the calculation that reads
        // these results.
        m_core->results["VX72*"] = rows;
        g_settings->m_filter.ShowScaleLength = c.scaleLength;
        m_page->resize(c.width, 420);
        m_page->show();
        m_page->OnEnterPage();
        QApplication::processEvents();
        CResultListCtrl& list = *m_page->ResultList();
        ASSERT_EQ(list.RowCount(), c.rows);
        // At a height of 420 the four rows fit and the forty do not. The vertical scroll bar takes
        // room from the columns, which is why both row counts are tested at 1010 pixels.
        EXPECT_EQ(list.verticalScrollBar()->isVisible(), c.rows > 10);
        EXPECT_EQ(list.CellText(0, CResultListCtrl::COL_FLOAT),
                  QStringLiteral("SK 15 Standard mit Dämpfung"));
        // Collects the cells whose text does not fit, so a failure names them.
        const QStringList cut = CutResultCells(list);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        // Where they fit, the columns fill the room beside the scroll bar; else the list scrolls.
        const int last = list.ColumnCount() - 1;
        if (c.fits)
        {
            // The right edge of the last column meets the edge of the viewport to the pixel, so
            // there is neither a gap nor a sideways scroll. The viewport is already without the
            // vertical scroll bar.
            EXPECT_EQ(list.columnViewportPosition(last) + list.columnWidth(last), list.viewport()->width());
            EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
        }
        else
        {
            EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
        }
        // A title wider than its column wraps, between words only; the header shows all its lines.
        const int lineHeight = list.horizontalHeader()->fontMetrics().lineSpacing();
        int mostLines = 1;
        const QStringList broken = BrokenTitleWords(list);
        EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
        // Starts at 1, so the first logical column is left out. Columns that are not shown are
        // skipped, since they have no width to compare with.
        for (int logical = 1; logical < CResultListCtrl::LOGICAL_COLUMNS; ++logical)
        {
            if (list.ColumnOf(logical) < 0)
                continue;
            const QStringList lines = list.TitleLines(logical);
            // Spaces are removed on both sides, because a line break may replace one. What remains
            // must be equal, so wrapping neither loses nor repeats a character.
            EXPECT_EQ(lines.join(QLatin1Char(' ')).remove(QLatin1Char(' ')),
                      list.ColumnTitle(logical).remove(QLatin1Char(' ')));
            const int room = list.columnWidth(list.ColumnOf(logical));
            for (const QString& line : lines)
                EXPECT_LE(list.horizontalHeader()->fontMetrics().horizontalAdvance(line), room)
                    << line.toStdString();
            // The title with the most lines decides how high the header has to be, since all
            // columns share one header height.
            mostLines = std::max(mostLines, static_cast<int>(lines.size()));
        }
        EXPECT_GE(list.horizontalHeader()->height(), mostLines * lineHeight);
        if (c.rows > 10)
            SaveScreenshot(m_page.get(), QStringLiteral("Dastrope_PageResults_%1%2")
                                             .arg(c.width)
                                             .arg(c.scaleLength ? "" : "_noscale"));
    }
}

// The results page in the main window as the operator narrows it from about 1000 pixels to the
// window's minimum, in German and in English, with the desktop's font and one a point larger: the
// page, the filter button, the tool bar's last button and the logo stay inside the window; every
// cell and every word of a title shows whole (a title breaks between words or after a hyphen only),
// and where that needs more room than there is the list scrolls sideways.
TEST_F(DastropeResultList, TheMainWindowAtEveryWidthKeepsTitleWordsWholeAndThePageInside)
{
    std::vector<CFakeSelectionCore::Values> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(LongNamedResult(i));
    // The desktop's font again at the end, however the test ends.
    struct FontBack
    {
        // Taken when the object is made, before the first case changes the font. The destructor
        // also runs when an ASSERT leaves the test early.
        QFont font = QApplication::font();
        ~FontBack() { QApplication::setFont(font); }
    } desktop;
    const struct
    {
        const char* language;
        int larger; // points added to the desktop's font
    } cases[] = {{"de", 0}, {"en", 0}, {"de", 1}, {"en", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.language << ", font " << c.larger << " point larger");
        QFont font = desktop.font;
        // Computed from the saved font and not from the current one, so the extra point does not
        // add up from case to case.
        font.setPointSizeF(desktop.font.pointSizeF() + c.larger);
        QApplication::setFont(font);
        CDastropeApp& app = *GetDastropeApp();
        // Set before the dialog is made, so that its texts and column titles are created in this
        // language.
        app.SetLanguage(QLatin1String(c.language));
        CDastropeDlg dialog;
        app.m_pMainDlg = &dialog;
        // A maximised window would not follow the resize calls, and the widths below would mean
        // nothing.
        dialog.setWindowState(Qt::WindowNoState);
        dialog.resize(1000, 700);
        dialog.show();
        // The dialog has a results page of its own with its own core, so the results have to go
        // into this one and not into the fixture's.
        auto* core = dynamic_cast<CFakeSelectionCore*>(dialog.ResultsPage()->Core());
        ASSERT_NE(core, nullptr);
        core->results["VX72*"] = rows;
        // The operator's way to the page. Entering it calculates, so the results must be in the
        // core by now.
        PressToolButton(dialog, Dastrope::ID_PAGE_RESULTS);
        ASSERT_EQ(dialog.CurrentPage(), dialog.ResultsPage());
        CPageResults& page = *dialog.ResultsPage();
        CResultListCtrl& list = *page.ResultList();
        ASSERT_EQ(list.RowCount(), static_cast<int>(rows.size()));
        // The widgets that a narrow window would push out first. A control that is not found is a
        // null pointer here and is caught in the loop before it is used.
        QWidget* const inside[] = {&page, Platform::FindControl<QPushButton>(&page, CPageResults::IDC_FILTER),
                                   dialog.ToolBar()->Button(Dastrope::ID_HELP_FILE),
                                   Platform::FindControl(&dialog, Dastrope::IDC_LOGO)};
        std::vector<int> widths;
        // Steps of 20 pixels, ending above the minimum. The minimum is then added by itself,
        // because it need not lie on a step, and the strict comparison keeps it from being tested
        // twice.
        for (int width = 1000; width > dialog.minimumWidth(); width -= 20)
            widths.push_back(width);
        widths.push_back(dialog.minimumWidth());
        for (const int width : widths)
        {
            SCOPED_TRACE(width);
            dialog.resize(width, 700);
            QApplication::processEvents();
            // Makes sure that the window took the width. If its contents forced it wider, the
            // checks below would pass for the wrong size.
            ASSERT_EQ(dialog.width(), width);
            for (QWidget* widget : inside)
            {
                ASSERT_NE(widget, nullptr);
                // The widgets have different parents, so their corner is first mapped into the
                // coordinates of the dialog and then compared with its area.
                EXPECT_TRUE(dialog.rect().contains(QRect(widget->mapTo(&dialog, QPoint()), widget->size())))
                    << widget->metaObject()->className() << " " << Platform::GetControlId(widget);
            }
            EXPECT_FALSE(page.GetScrollInfo(Qt::Horizontal).visible) << "the page itself does not scroll";
            const QStringList cut = CutResultCells(list);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
            const QStringList broken = BrokenTitleWords(list);
            EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
            // There is no fixed limit here as in the page test, since font and language change the
            // room needed. The total width of the columns decides, and the scroll bar has to agree
            // with it.
            const bool fits = list.horizontalHeader()->length() <= list.viewport()->width();
            EXPECT_EQ(list.horizontalScrollBar()->maximum() > 0, !fits);
            if (width == 1000 || width == 860 || width == dialog.minimumWidth())
                SaveScreenshot(&dialog, QStringLiteral("Dastrope_MainDialog_Results_%1_%2%3")
                                            .arg(width == dialog.minimumWidth() ? QStringLiteral("min")
                                                                                : QString::number(width))
                                            .arg(QLatin1String(c.language))
                                            .arg(c.larger ? QStringLiteral("_larger_font") : QString()));
        }
        // The dialog is local to this pass, so the application must give up its pointer before the
        // dialog is destroyed.
        app.m_pMainDlg = nullptr;
    }
}

// The description is opened through the desktop's default program. The test registers a small
// script as that program and reads back which file or address it was given.
TEST_F(DastropeResultList, ARightClickOpensTheFamilysDescription)
{
    TestSupport::DesktopFolders desktop;
    // A viewer that writes down what it was given.
    const QString record = m_folder->File(QStringLiteral("viewer.args"));
    // The script writes to a second file and renames it at the end. The record thus appears only
    // when it is complete, and the wait below cannot read half a line.
    const QString viewer =
        m_folder->Write(QStringLiteral("viewer.sh"),
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.toUtf8() + ".part\"\nmv \"" +
                            record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n");
    // Without the right to execute, the desktop could not start the script.
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Both types are needed: one family has a PDF file as its description, the other an address
    // that goes to the program for HTML.
    desktop.Write(QStringLiteral("config/mimeapps.list"),
                  "[Default Applications]\napplication/pdf=viewer.desktop\ntext/html=viewer.desktop\n");
    desktop.Write(QStringLiteral("data/applications/viewer.desktop"),
                  "[Desktop Entry]\nName=Viewer\nExec=" + viewer.toUtf8() + " %f\n");

    struct Case
    {
        int familyId;
        QString opened;
    };
    // The path of family 1 is expected in full, starting from the program's folder, while the
    // address of family 2 must arrive unchanged.
    for (const Case& c : {Case{1, m_folder->Path() + QStringLiteral("Data/docs/vx70.pdf")},
                          Case{2, QStringLiteral("about:blank")}})
    {
        DeviceResult r = ListedResult(100, 1, 0, 0);
        r.FamilyId = c.familyId;
        CResultListCtrl& list = *m_page->ResultList();
        list.Results() = {r};
        list.FillList(CResultFilter());
        // The record of the pass before would end the wait at once and be compared with the wrong
        // family.
        QFile::remove(record);
        m_page->OnResultRightClick(0);
        QElapsedTimer timer;
        timer.start();
        // The viewer is a process of its own and the click does not wait for it, so the record is
        // polled for up to ten seconds.
        while (!QFile::exists(record) && timer.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_EQ(QString::fromUtf8(TestSupport::ReadFile(record)).trimmed(), c.opened) << c.familyId;
    }
    // The list has one row, so row 5 does not exist. Such a click must pass without a message.
    m_page->OnResultRightClick(5);
    EXPECT_TRUE(TakeBoxes().isEmpty());
}

// A change that only hides or shows rows refills the list from the results at hand, while one that
// affects the numbers starts the core again. The settings file is written in both cases.
TEST_F(DastropeFilterDialog, TheFilterButtonRefillsOrRecalculatesAndSavesTheSettings)
{
    CFakeSelectionCore::Values special = FakeDeviceResult(2, "VX72-S", 50, 200, 4);
    special["Preferred"] = CVariant(int32_t(0));
    m_core->results["VX72*"] = {FakeDeviceResult(1, "VX72-A", 50, 200, 4), special};
    m_page->CalculateResults();
    // The special device is calculated but hidden, so the first case can bring it back without a
    // new run.
    ASSERT_EQ(m_page->ResultList()->RowCount(), 1);
    struct Case
    {
        const char* what;
        int box;
        bool newRun;
        // The second case builds on the first: special devices stay switched on, so both rows are
        // there again after the new calculation.
        int rows;
    };
    for (const Case& c : {Case{"special devices: the list only", CFilterDialog::IDC_SHOW_SPECIAL, false, 2},
                          Case{"rounding: a new calculation", CFilterDialog::IDC_ROUND, true, 2}})
    {
        SCOPED_TRACE(c.what);
        // The file is removed for each case, so finding it afterwards proves that this change
        // wrote it.
        m_folder->Remove(QStringLiteral("Dastrope.cfg"));
        // Forgets the calls of the earlier calculation, so that a ClearResults found below belongs
        // to this case.
        m_core->sequence.clear();
        // Has to be armed before the button is pressed, because OnFilterButton returns only after
        // the dialog has closed.
        TestSupport::OnceModalShown(
            [&c](QDialog* dialog)
            {
                Controls::GetDlgItem<QAbstractButton>(dialog, c.box)->click();
                Controls::GetDlgItem<QAbstractButton>(dialog, 1)->click();
            });
        m_page->OnFilterButton();
        // ClearResults in the recorded calls is the sign of a new run. How often it was called
        // does not matter.
        EXPECT_EQ(std::count(m_core->sequence.begin(), m_core->sequence.end(), "ClearResults") > 0, c.newRun);
        EXPECT_EQ(m_page->ResultList()->RowCount(), c.rows);
        EXPECT_TRUE(QFile::exists(m_folder->File(QStringLiteral("Dastrope.cfg"))))
            << "the change is saved at once";
    }
    // Rounding is on by default, and the one click of the second case has switched it off for
    // good.
    EXPECT_FALSE(g_settings->m_filter.Round);
    EXPECT_TRUE(TakeBoxes().isEmpty());
}

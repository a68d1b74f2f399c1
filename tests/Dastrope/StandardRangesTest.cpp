// The standard flow-range dialog with the stand-in core: the masks of the Brisa models, the rows per
// model and fitting material, refusing "Weiter" without a usable row, and what "Weiter" changes.
#include "ResultsFixture.h"

#include "BrisaStdFlowrangeDlg.h"
#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageSubstance.h"

#include "ControlId.h"
#include "DialogLayoutCheck.h"
#include "SubstanceDlgHelper.h"
#include "TqsData.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTreeWidget>

using namespace DastropeTest;

namespace
{
// Builds one result as the fake core hands it out. The unit is an ID that the dialog turns into
// text: 2 appears as "l/h" and 7 as "m³/h" in the rows expected below. An error other than 0 keeps
// the row in the list but makes it unusable for "Weiter".
CFakeSelectionCore::Values StandardRange(int deviceDbId, double qmin, double qmax, int unit, int error)
{
    return {{"DeviceDbId", CVariant(int32_t(deviceDbId))},
            {"Qmin", CVariant(qmin)},
            {"Qmax", CVariant(qmax)},
            {"StandardVolumeFlowUnit", CVariant(int32_t(unit))},
            {"ErrorCode", CVariant(int32_t(error))},
            {"WarningCode", CVariant(int32_t(0))}};
}

// Uses click() because it emits clicked() as a user's press does. setChecked() would emit only
// toggled() and could miss the dialog's handler.
void Choose(CBrisaStdFlowrangeDlg& dialog, int id)
{
    Controls::GetDlgItem<QRadioButton>(&dialog, id)->click();
}

// Joins the first two columns of each row, as in "Brisa 20|0,5 - 5 l/h", so one comparison covers
// the texts, their order and the number of rows.
QStringList Rows(const CBrisaStdFlowrangeDlg& dialog)
{
    QStringList rows;
    for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i)
        rows << dialog.List()->topLevelItem(i)->text(0) + QLatin1Char('|') +
                    dialog.List()->topLevelItem(i)->text(1);
    return rows;
}
} // namespace

// The model has to match exactly, case included: "brisa20" and "Brisa20*" get no mask. The second
// argument chooses between metal (true) and PVDF (false), and an empty mask means that the model
// has no standard ranges.
TEST(DastropeStandardRanges, MasksOfTheModels)
{
    const struct
    {
        const char* model;
        const char* metal;
        const char* pvdf;
    } cases[] = {{"Brisa20", "QR51*", "QR58*"}, {"Brisa21", "QR52*", "QR59*"}, {"Brisa90", "QR50*", "QR57*"},
                 {"brisa20", "", ""},           {"Brisa20*", "", ""},          {"VX70*", "", ""}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(BrisaStandardMask(QString::fromLatin1(c.model), true), QString::fromLatin1(c.metal))
            << c.model;
        EXPECT_EQ(BrisaStandardMask(QString::fromLatin1(c.model), false), QString::fromLatin1(c.pvdf))
            << c.model;
    }
}

// Selects one entry that covers two Brisa models and one that is no Brisa model, and gives the
// fake core an answer for each mask. The selection lives in globals, so a test that needs another
// one overwrites them.
class DastropeStandardRangeDialog : public ResultsFixture
{
protected:
    void SetUp() override
    {
        ResultsFixture::SetUp();
        // A fatal failure in the base SetUp() returns only from that function. Without this check
        // the code below would go on with a core or database that may not be there.
        if (HasFatalFailure())
            return;
        // Gives the model Brisa20 a family row of its own. The test of "Weiter" expects its ID 4,
        // its name and its type "1" as the narrowed selection.
        Exec(QStringLiteral("INSERT INTO DeviceFamilies (Id, VNumberMask, TypeId, Picture, EL_output, "
                            "de_name, en_name) VALUES "
                            "(4, 'Brisa20', '1', ?, 0, 'Brisa 20', 'Brisa 20')"),
             {WrappedBitmap()});
        // The three lists run in parallel: entry 0 of each describes the Brisa pair, entry 1 the
        // VX70. Within an entry the parts between slashes correspond as well, so Brisa20 goes with
        // type 1 and Brisa21 with type 2.
        g_selectedFamilies = {{QStringLiteral("Brisa 20/Brisa 21"), 5}, {QStringLiteral("VX70"), 1}};
        g_selectedVNumberMasks = {QStringLiteral("Brisa20/Brisa21"), QStringLiteral("VX70*")};
        g_selectedTypeIds = {QStringLiteral("1/2"), QStringLiteral("4")};
        m_core->results["QR51*"] = {StandardRange(301, 0.5, 5, 2, 0), StandardRange(302, 1.6, 16, 2, 0)};
        // The only range with an error code. It becomes row 2 of the metal list, the row that
        // "Weiter" has to refuse.
        m_core->results["QR52*"] = {StandardRange(303, 0.25, 2.5, 7, 4)};
        m_core->results["QR58*"] = {StandardRange(304, 4, 40, 2, 0)};
        // This answer must not turn up in a list; it would show that the dialog had queried a
        // model that is no Brisa.
        m_core->results["VX70*"] = {StandardRange(999, 1, 10, 2, 0)};
        // Forgets the calls made during set-up, so a test can compare the sequence from its first
        // entry.
        m_core->sequence.clear();
    }
};

TEST_F(DastropeStandardRangeDialog, EachMaterialListsTheRangesOfTheChosenModels)
{
    CBrisaStdFlowrangeDlg dialog(m_page->Core());
    EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" flüssig")));
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0) << "no material chosen yet";
    Choose(dialog, CBrisaStdFlowrangeDlg::IDC_METAL_FITTINGS);
    // Rows follow the order of the models and, within a model, the order of the core's results.
    // The range with the error code is listed too.
    EXPECT_EQ(Rows(dialog),
              (QStringList{QStringLiteral("Brisa 20|0,5 - 5 l/h"), QStringLiteral("Brisa 20|1,6 - 16 l/h"),
                           QStringLiteral("Brisa 21|0,25 - 2,5 m³/h")}));
    // The calls of one query in the order they must come: old results cleared, inputs set (marked
    // "="), then the calculation. Only the first query is compared entry by entry.
    const std::vector<std::string> inputs = {
        "ClearResults",         "=DeviceId",       "=IsLiquid",   "=p",          "=T",
        "=IsStandardSubstance", "=IsVolumeFlow",   "=QFactor",    "=WantErrors", "=Language",
        "=OverrideRuTableMin",  "InitCalculation", "CalculateRaw"};
    // Guards the range built from begin() + size below, which would run past the end of a shorter
    // sequence.
    ASSERT_GE(m_core->sequence.size(), inputs.size());
    EXPECT_EQ(std::vector<std::string>(m_core->sequence.begin(), m_core->sequence.begin() + inputs.size()),
              inputs);
    EXPECT_EQ(std::count(m_core->sequence.begin(), m_core->sequence.end(), "ClearResults"), 2)
        << "VX70* is no Brisa model";
    // Records run in the same order as the rows. DeviceName keeps the model as the selection
    // spells it, "Brisa21", while the list shows "Brisa 21".
    EXPECT_EQ(dialog.Records()[2].DeviceName, QStringLiteral("Brisa21"));
    EXPECT_EQ(dialog.Records()[2].IsStandardDevice, 7) << "the unit of the range";
    SaveScreenshot(&dialog, QStringLiteral("Dastrope_StandardRanges"));

    Choose(dialog, CBrisaStdFlowrangeDlg::IDC_PVDF_FITTINGS);
    // Only QR58* has an answer. QR59*, the PVDF mask of Brisa21, has none and so adds no row.
    EXPECT_EQ(Rows(dialog), QStringList{QStringLiteral("Brisa 20|4 - 40 l/h")}) << "rebuilt from scratch";
    EXPECT_TRUE(TakeBoxes().isEmpty());
}

TEST_F(DastropeStandardRangeDialog, WeiterNeedsAUsableRow)
{
    CBrisaStdFlowrangeDlg dialog(m_page->Core());
    // Without show() the dialog would be invisible from the start, and the check that it stays
    // open could not pass.
    dialog.show();
    Choose(dialog, CBrisaStdFlowrangeDlg::IDC_METAL_FITTINGS);
    // -1 stands for no selected row, 2 for the range with error code 4. Both must bring the same
    // single message and leave the dialog open.
    for (int row : {-1, 2})
    {
        if (row >= 0)
            dialog.List()->setCurrentItem(dialog.List()->topLevelItem(row));
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible()) << row;
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(181)}) << row;
    }
    EXPECT_EQ(dialog.result(), 0);
}

// A null core is allowed: choosing a material then gives one message and an empty list.
TEST_F(DastropeStandardRangeDialog, WithoutACoreThereAreNoRows)
{
    CBrisaStdFlowrangeDlg dialog(nullptr);
    Choose(dialog, CBrisaStdFlowrangeDlg::IDC_METAL_FITTINGS);
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(57347)});
}

TEST_F(DastropeStandardRangeDialog, WeiterNarrowsTheSelectionToTheChosenDevice)
{
    CDastropeDlg main;
    GetDastropeApp()->m_pMainDlg = &main;
    auto* results = dynamic_cast<CFakeSelectionCore*>(main.ResultsPage()->Core());
    ASSERT_NE(results, nullptr);
    // The main dialog has a core of its own, so the answers prepared in SetUp() have to be copied
    // to it.
    results->results = m_core->results;
    // The model's devices as both the dialog and the results page read them.
    CFakeSelectionCore::Values first = FakeDeviceResult(301, "QR51-K1", 0.5, 5, 0.5);
    CFakeSelectionCore::Values second = FakeDeviceResult(302, "QR51-K2", 1.6, 16, 1.6);
    first["StandardVolumeFlowUnit"] = second["StandardVolumeFlowUnit"] = CVariant(int32_t(2));
    results->results["QR51*"] = {first, second};
    // As the fluid page opens it: on that page, with the standard water in it.
    ASSERT_TRUE(main.SetActivePage(main.SubstancePage()));
    SetWaterDefaults(&g_data->m_Calculations[0], 0, false);
    main.SubstancePage()->OnEnterPage();
    QApplication::processEvents();
    g_selectedFamilies = {{QStringLiteral("Brisa 20/Brisa 21"), 5}};
    g_selectedVNumberMasks = {QStringLiteral("Brisa20/Brisa21")};
    g_selectedTypeIds = {QStringLiteral("1/2")};
    // The last entry and the ID 5 are set only so that the 0 expected of both afterwards proves a
    // reset.
    main.DevicePage()->FloatMaterials()->setCurrentIndex(main.DevicePage()->FloatMaterials()->count() - 1);
    g_data->m_DeviceData.FloatMaterialId = 5;
    m_answerer.asked.clear();
    {
        CBrisaStdFlowrangeDlg dialog(results, &main);
        dialog.show();
        Choose(dialog, CBrisaStdFlowrangeDlg::IDC_METAL_FITTINGS);
        // Row 1 is device 302 with 1.6 to 16 l/h, from which the flow of 16, the unit 2 and the
        // name "QR51-K2" checked below follow.
        dialog.List()->setCurrentItem(dialog.List()->topLevelItem(1));
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    QApplication::processEvents();
    const FlowData& flow = g_data->m_Calculations[0].Flow[0];
    EXPECT_DOUBLE_EQ(flow.MaxFlow.Value, 16.0);
    EXPECT_EQ(flow.MaxFlow.UnitIndex, 2);
    EXPECT_EQ(g_data->m_DeviceData.FloatMaterialId, 0);
    EXPECT_EQ(main.DevicePage()->FloatMaterials()->currentIndex(), 0)
        << "the float-material filter on \"Alle\"";
    ASSERT_EQ(g_selectedFamilies.size(), 1);
    EXPECT_EQ(g_selectedFamilies[0].Id, 4);
    EXPECT_EQ(g_selectedFamilies[0].Name, QStringLiteral("Brisa 20"));
    // The selection now holds the mask of the devices, no longer the name of the model.
    EXPECT_EQ(g_selectedVNumberMasks, QStringList{QStringLiteral("QR51*")});
    EXPECT_EQ(g_selectedTypeIds, QStringList{QStringLiteral("1")});
    EXPECT_EQ(main.CurrentPage(), main.ResultsPage());
    // The core answers QR51* with both 301 and 302, so the single result checked next shows that
    // the page filters by this ID.
    EXPECT_EQ(main.ResultsPage()->StandardDeviceId(), 302);
    // Only the standard device itself is listed.
    ASSERT_EQ(main.ResultsPage()->Results().size(), 1) << TakeBoxes().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(main.ResultsPage()->Results()[0].DeviceName, QStringLiteral("QR51-K2"));
    EXPECT_EQ(results->inputs["DeviceId"].GetString(), "QR51*");
    EXPECT_EQ(results->inputs["IsStandardSubstance"].GetBool(), true);
    // main is destroyed on return, so the application must not keep its address.
    GetDastropeApp()->m_pMainDlg = nullptr;
}

// "Standard Messbereich" with a gas: the page shows the standard air as it shows every number, in
// the program's language.
TEST_F(DastropeStandardRangeDialog, AGasBecomesTheStandardAirInTheProgramsNumbers)
{
    CDastropeDlg main;
    GetDastropeApp()->m_pMainDlg = &main;
    CPageSubstance* page = main.SubstancePage();
    ASSERT_TRUE(main.SetActivePage(page));
    QApplication::processEvents();
    page->Helper().SelectAggregate(AGGREGATE_GAS);
    page->OnAggregateChanged();
    // Has to be arranged before OnStandardRanges(), which does not return until its modal dialog
    // is closed. Rejecting the dialog also shows that the standard air is filled in without a
    // range being chosen.
    TestSupport::OnceModalShown([](QDialog* dialog) { dialog->reject(); });
    page->OnStandardRanges();
    QApplication::processEvents();
    // Reads the text as a property, so one lambda serves fields of different widget classes.
    const auto text = [page](int id)
    { return Platform::FindControl<QWidget>(page, id)->property("text").toString(); };
    EXPECT_EQ(text(CPageSubstance::IDC_PRESSURE), QStringLiteral("1,2"));
    EXPECT_EQ(text(CPageSubstance::IDC_PRESSURE_DISPLAY), QStringLiteral("1,2"));
    EXPECT_EQ(text(CPageSubstance::IDC_TEMPERATURE), QStringLiteral("20"));
    EXPECT_EQ(text(CPageSubstance::IDC_DENSITY), QStringLiteral("1,293"));
    GetDastropeApp()->m_pMainDlg = nullptr;
}

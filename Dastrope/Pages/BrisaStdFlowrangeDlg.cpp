/*
 * Lists the standard measuring ranges of the selected Brisa models and makes the chosen one the
 * program's current selection. A click on a fittings button runs FillRanges, which turns each
 * model into a V-number mask, has the calculation core work it out and stores one record per
 * result. Each list row keeps the index of its record. OnOK takes that record, writes its flow
 * into g_data, replaces the global family selection and moves the main dialog to the results page.
 */
#include "BrisaStdFlowrangeDlg.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "DpxDb.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageSubstance.h"
#include "Resource.h"
#include "TextToken.h"

#include "DialogTemplate.h"
#include "DoubleFormat.h"
#include "DynamicRecordSetOleDb.h"
#include "IMirentol32_CoreBase.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace Controls;
using namespace WinStyle;
using namespace Dastrope;

namespace
{
constexpr int IDS_STD_DEVICE = 179;       // "Gerät"
constexpr int IDS_STD_RANGE = 180;        // "Messbereich"
constexpr int IDS_STD_CHOOSE_RANGE = 181; // "Bitte wählen Sie zuerst einen Messbereich aus."
constexpr int IDS_STD_LIQUID = 161;
constexpr int IDS_STD_GASEOUS = 162;
constexpr int IDS_STD_CLEAR_FAILED = 57363;
constexpr int IDS_STD_INPUT_FAILED = 57357;
constexpr int IDS_STD_RAW_FAILED = 57358;
constexpr int IDS_STD_RESULT_FAILED = 57359;
constexpr int IDS_STD_INIT_FAILED = 57614;

// clang-format off
const DialogItem kBrisaStdTemplate[] = {
    {"BUTTON", CBrisaStdFlowrangeDlg::IDC_METAL_FITTINGS,
     "Brisa mit Glasmesskonus, Kopf- und Fußstücken aus Edelstahl oder Messing", 7, 7, 327, 10, BS_AUTORADIOBUTTON | WS_TABSTOP},
    {"BUTTON", CBrisaStdFlowrangeDlg::IDC_PVDF_FITTINGS,
     "Brisa mit Glasmesskonus, Kopf- und Fußstücken aus PVDF", 7, 21, 327, 10, BS_AUTORADIOBUTTON | WS_TABSTOP},
    {"BUTTON", 1, "Weiter", 230, 318, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", 2, "Abbrechen", 284, 318, 50, 14, WS_TABSTOP},
};
// clang-format on
const QSize kBrisaStdSize(341, 339);
// In dialog units like the template, so it must go through CDialogUnits before it is used as
// pixels.
const QRect kBrisaStdList(7, 36, 327, 276);

struct BrisaModelMask
{
    const char* model;
    const char* metal;
    const char* pvdf;
};
// A model needs a row here to be listed: FillRanges skips names this table does not know.
const BrisaModelMask kBrisaModelMasks[] = {
    {"Brisa20", "QR51*", "QR58*"},
    {"Brisa21", "QR52*", "QR59*"},
    {"Brisa90", "QR50*", "QR57*"},
};
} // namespace

// The comparison is exact and case-sensitive. "Brisa21" gives "QR52*" with metal fittings and
// "QR59*" with PVDF; an unknown model gives an empty text.
QString BrisaStandardMask(const QString& model, bool metalFittings)
{
    for (const BrisaModelMask& entry : kBrisaModelMasks)
        if (model == QLatin1String(entry.model))
            return QLatin1String(metalFittings ? entry.metal : entry.pvdf);
    return {};
}

CBrisaStdFlowrangeDlg::CBrisaStdFlowrangeDlg(IMirentol32_CoreBase* core, QWidget* parent)
    : QDialog(parent), m_core(core)
{
    setWindowTitle(QStringLiteral("Brisa Standard Messbereiche"));
    const CDialogUnits units(font());
    resize(units.ToPixels(kBrisaStdSize));
    CreateDialogControls(this, kBrisaStdTemplate, std::size(kBrisaStdTemplate));
    m_list = new QTreeWidget(this);
    Platform::SetControlId(m_list, IDC_RANGE_LIST);
    PlaceControl(m_list, units.ToPixels(kBrisaStdList));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({GetAppString(IDS_STD_DEVICE), GetAppString(IDS_STD_RANGE)});
    m_list->header()->resizeSection(0, 100);
    m_list->header()->resizeSection(1, 300);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD_STANDARD_RANGES, this);
    // Bit 0 of Aggregate marks a liquid. Without g_data the title says gaseous.
    const bool liquid = g_data && (g_data->m_Calculations[0].Substance[0].Aggregate & 1);
    // Appended after TranslateDialog, so that a title set by the translation keeps the suffix.
    setWindowTitle(windowTitle() + QLatin1Char(' ') +
                   GetAppString(liquid ? IDS_STD_LIQUID : IDS_STD_GASEOUS));
    // The ranges depend on the fittings, so each click rebuilds the whole list. The constructor
    // does not fill it itself.
    for (int id : {IDC_METAL_FITTINGS, IDC_PVDF_FITTINGS})
        connect(GetDlgItem<QRadioButton>(this, id), &QRadioButton::clicked, this,
                &CBrisaStdFlowrangeDlg::FillRanges);
    connect(GetDlgItem<QPushButton>(this, 1), &QPushButton::clicked, this, &CBrisaStdFlowrangeDlg::OnOK);
    connect(GetDlgItem<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
}

CBrisaStdFlowrangeDlg::~CBrisaStdFlowrangeDlg() = default;

QString CBrisaStdFlowrangeDlg::ProgramCaption(int kindId) const
{
    return GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(kindId);
}

// Empty when neither fittings button is checked or the model is not in the table; FillRanges
// treats both cases alike and skips the model.
QString CBrisaStdFlowrangeDlg::GetVNumberMask(const QString& model) const
{
    auto* metal = GetDlgItem<QRadioButton>(const_cast<CBrisaStdFlowrangeDlg*>(this), IDC_METAL_FITTINGS);
    auto* pvdf = GetDlgItem<QRadioButton>(const_cast<CBrisaStdFlowrangeDlg*>(this), IDC_PVDF_FITTINGS);
    if (metal && metal->isChecked())
        return BrisaStandardMask(model, true);
    if (pvdf && pvdf->isChecked())
        return BrisaStandardMask(model, false);
    return {};
}

// Needs a valid m_core, which FillRanges checks first. A refused value brings up a warning that
// names the variable, the string resource serving as the printf format.
bool CBrisaStdFlowrangeDlg::SetInput(const char* name, CVariant value, bool programCaption)
{
    if (SUCCEEDED(m_core->SetInputVariable(name, &value)))
        return true;
    XMessageBox(this, QString::asprintf(GetAppString(IDS_STD_INPUT_FAILED).toUtf8().constData(), name),
                programCaption ? ProgramCaption(IDS_WARNING) : GetAppString(IDS_WARNING),
                MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CBrisaStdFlowrangeDlg::FillRanges()
{
    // Rows hold indexes into m_records, so list and records must be emptied together.
    m_list->clear();
    m_records.clear();
    if (!m_core)
    {
        // Without a core the page said so already; nothing can be listed.
        XMessageBox(this, GetAppString(57347), ProgramCaption(IDS_ERROR), MB_OK | MB_ICONERROR);
        return;
    }
    if (!g_data)
        return;
    const SubstanceData& substance = g_data->m_Calculations[0].Substance[0];
    // Both characters end a token, so one entry such as "Brisa20/Brisa21" is calculated as two
    // models.
    const QString separators = QStringLiteral(";/");
    for (int i = 0; i < g_selectedVNumberMasks.size(); ++i)
    {
        QString model;
        // GetToken returns false for an empty token too, so the loop ends at the first gap or at
        // the end of the entry.
        for (int j = 0; GetToken(g_selectedVNumberMasks[i], model, j, separators); ++j)
        {
            const QString mask = GetVNumberMask(model);
            // j still advances on a skipped model, which keeps it in step with the token taken
            // from the family name below.
            if (mask.isEmpty())
                continue;
            CVariant none;
            // A failure here only warns and the calculation goes on, whereas a failure of
            // InitCalculation or CalculateRaw ends the filling. Rows of models already calculated
            // then stay in the list.
            if (FAILED(m_core->ClearResults(&none)))
                XMessageBox(this, GetAppString(IDS_STD_CLEAR_FAILED), GetAppString(IDS_WARNING),
                            MB_OK | MB_ICONEXCLAMATION);
            SetInput("DeviceId", CVariant(mask));
            SetInput("IsLiquid", CVariant((substance.Aggregate & 1) != 0));
            SetInput("p", CVariant(substance.Pressure.NormValue));
            SetInput("T", CVariant(substance.Temperature.NormValue));
            SetInput("IsStandardSubstance", CVariant(true));
            SetInput("IsVolumeFlow", CVariant(true));
            SetInput("QFactor", CVariant(1.0));
            SetInput("WantErrors", CVariant(true));
            SetInput("Language", CVariant(GetAppLanguage()));
            SetInput("OverrideRuTableMin", CVariant(true), true);
            // The same variant serves as the argument of all three core calls, so it is emptied
            // before each reuse.
            none.Clear();
            if (FAILED(m_core->InitCalculation(&none)))
            {
                XMessageBox(this, GetAppString(IDS_STD_INIT_FAILED), ProgramCaption(IDS_ERROR),
                            MB_OK | MB_ICONERROR);
                return;
            }
            none.Clear();
            const HRESULT hr = m_core->CalculateRaw(&none);
            if (FAILED(hr))
            {
                XMessageBox(this, GetAppString(IDS_STD_RAW_FAILED), ProgramCaption(IDS_ERROR),
                            MB_OK | MB_ICONERROR);
                return;
            }
            // The success code carries the number of results in its low 16 bits: 0x00000003 means
            // three rows.
            const int n = static_cast<int>(static_cast<unsigned>(hr) & 0xFFFFu);
            QString name;
            // Family i lists its names in the same order as its models, so token j is taken from
            // both. value(i) gives a default entry if the family list is shorter.
            GetToken(g_selectedFamilies.value(i).Name, name, j, separators);
            for (int k = 0; k < n; ++k)
            {
                DeviceResult record;
                record.FamilyName = name;
                record.DeviceName = model;
                // A variable that cannot be read is reported and comes back as an empty variant.
                // The conversions below put 0 wherever they fail, so the record is still added.
                auto read = [this, k](const char* variable)
                {
                    CVariant value;
                    if (SUCCEEDED(m_core->GetResultVariable(k, variable, &value)))
                        return value;
                    XMessageBox(
                        this,
                        QString::asprintf(GetAppString(IDS_STD_RESULT_FAILED).toUtf8().constData(), variable),
                        GetAppString(IDS_WARNING), MB_OK | MB_ICONEXCLAMATION);
                    return CVariant();
                };
                int32_t number = 0;
                record.DeviceDbId = read("DeviceDbId").ToInt(number) ? number : 0;
                double flow = 0.0;
                record.Qmax = read("Qmax").ToDouble(flow) ? flow : 0.0;
                flow = 0.0;
                record.Qmin = read("Qmin").ToDouble(flow) ? flow : 0.0;
                number = 0;
                // Despite its name this field holds a unit number, not a flag. It is the Id looked
                // up for the unit text below and becomes the flow's UnitIndex in OnOK.
                record.IsStandardDevice = read("StandardVolumeFlowUnit").ToInt(number) ? number : 0;
                number = 0;
                record.ErrorCode = read("ErrorCode").ToInt(number) ? number : 0;
                number = 0;
                record.WarningCode = read("WarningCode").ToInt(number) ? number : 0;
                QString range = FormatSignificant(record.Qmin, -1, true) + QStringLiteral(" - ") +
                                FormatSignificant(record.Qmax, -1, true) + QLatin1Char(' ');
                // Without an open substance database or a matching row, the range is shown with
                // its numbers but no unit.
                if (g_substanceDb && g_substanceDb->GetSession()->IsOpen())
                {
                    CDynamicRecordSetOleDb rs;
                    if (rs.Open(*g_substanceDb->GetSession(),
                                QStringLiteral("SELECT [Dimension] FROM Key_MDB_Factor_UFlowRate WHERE Id=?"),
                                {record.IsStandardDevice}) &&
                        rs.MoveNext())
                        range += rs.GetString(1);
                }
                // Results with an error code are listed as well; OnOK refuses them when they are
                // chosen.
                auto* item = new QTreeWidgetItem(m_list, {record.FamilyName, range});
                item->setData(0, Qt::UserRole, static_cast<int>(m_records.size()));
                m_records.append(record);
            }
        }
    }
}

void CBrisaStdFlowrangeDlg::OnOK()
{
    const QTreeWidgetItem* current = m_list->currentItem();
    // The current item can exist without being selected, so both are required. Otherwise -1 leads
    // to the request to choose a range.
    const int index = current && current->isSelected() ? current->data(0, Qt::UserRole).toInt() : -1;
    // A usable row has no error code and a positive device id. The index is checked first because
    // the two reads after it depend on it.
    if (index < 0 || index >= m_records.size() || m_records[index].ErrorCode != 0 ||
        m_records[index].DeviceDbId <= 0)
    {
        XMessageBox(this, GetAppString(IDS_STD_CHOOSE_RANGE), ProgramCaption(IDS_WARNING),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A copy, so the steps below do not depend on m_records staying unchanged while other pages
    // are called.
    const DeviceResult record = m_records[index];
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CDastropeApp* app = GetDastropeApp();
    CDastropeDlg* dialog = app ? app->GetMainDialog() : nullptr;
    // The upper end of the range becomes the maximum flow, in the unit the core reported. This
    // comes before OnEnterPage, so the substance page is entered with the new values already in
    // g_data.
    if (g_data)
    {
        PhysicalValue& maxFlow = g_data->m_Calculations[0].Flow[0].MaxFlow;
        maxFlow.Value = record.Qmax;
        maxFlow.UnitIndex = record.IsStandardDevice;
        g_data->m_DeviceData.FloatMaterialId = 0;
    }
    if (dialog && dialog->SubstancePage())
        dialog->SubstancePage()->OnEnterPage();
    if (dialog && dialog->DevicePage() && dialog->DevicePage()->FloatMaterials()->count() > 0)
        dialog->DevicePage()->FloatMaterials()->setCurrentIndex(0);

    // The three lists belong together by index and must be cleared and filled as one. If the
    // database is closed or has no matching family, they stay empty.
    g_selectedFamilies.clear();
    g_selectedVNumberMasks.clear();
    g_selectedTypeIds.clear();
    // A record exists only if one of the two buttons was checked, so metal not being checked means
    // PVDF.
    const QString mask =
        BrisaStandardMask(record.DeviceName, GetDlgItem<QRadioButton>(this, IDC_METAL_FITTINGS)->isChecked());
    if (g_dpxDb && g_dpxDb->IsOpen())
    {
        CDynamicRecordSetOleDb rs;
        // The family is looked up by its model name, such as "Brisa20", while the selection gets
        // the V-number mask, such as "QR51*". Result columns count from 1.
        if (rs.Open(*g_dpxDb->GetSession(),
                    QStringLiteral("SELECT Id, TypeId FROM DeviceFamilies WHERE VNumberMask=?"),
                    {record.DeviceName}) &&
            rs.MoveNext())
        {
            const int id = rs.GetLong(1);
            // The language columns take two lower-case letters, hence toLower().
            g_selectedFamilies.append({g_dpxDb->GetFamilyName(id, GetAppLanguage().toLower()), id});
            g_selectedVNumberMasks.append(mask);
            g_selectedTypeIds.append(rs.GetString(2));
            if (dialog && dialog->DevicePage())
            {
                CDeviceFamilyListCtrl* families = dialog->DevicePage()->FamilyList();
                // Setting every row, not just the match, also deselects the families chosen
                // before.
                for (int row = 0; row < families->count(); ++row)
                    families->item(row)->setSelected(families->item(row)->data(Qt::UserRole).toInt() == id);
            }
        }
    }
    // The results page gets the mask without its wildcard: "QR51*" becomes "QR51".
    QString name = mask;
    while (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    if (dialog && dialog->ResultsPage())
    {
        // The device is handed over before the switch, so the results page already has it when it
        // is activated.
        dialog->ResultsPage()->SetStandardDevice(record.DeviceDbId, name);
        dialog->SetActivePage(dialog->ResultsPage());
    }
    // Override cursors stack, so each set needs one restore. A return added between the two would
    // leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    accept();
}

/*
 * Lets the operator pick a device variant by its flow range and hands the device data id back to
 * the caller. ChooseDevice stores the type and the medium and runs the dialog; OnInitDialog then
 * builds the title and has FillTree turn one sorted query into a tree of three levels. Each node
 * carries a number in its user data, 0 on the two group levels and the device data id on a
 * variant, and the choosing methods decide by that number.
 */
#include "FlowRangeHelperDlg.h"

#include "ControlsLanguage.h"
#include "DoubleFormat.h"
#include "DynamicRecordSetOleDb.h"
#include "ProcessObjects.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "TreeListCtrl.h"
#include "Tqs32Db.h"
#include "TqsRecords.h"
#include "WaitCursor.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QPushButton>
#include <QRegularExpression>

using namespace Controls;
using namespace WinStyle;

namespace
{
enum FlowRangeHelperString
{
    IDS_FLOW_RANGE_INFORMATION = 141,
    IDS_FLOW_RANGE_CHOOSE_RECORD = 164,
    IDS_FLOW_RANGE_RANGES_FOR = 365,
    IDS_FLOW_RANGE_WATER = 366,
    IDS_FLOW_RANGE_AIR = 367,
    IDS_FLOW_RANGE_CHOOSE_FLOAT = 368,
    IDS_FLOW_RANGE_SPECIAL = 379
};
constexpr uint32_t kFlowRangeInformationStyle = 0x40 | 0x2000;
// clang-format off
const DialogItem kFlowRangeHelperTemplate[] = {
    {"CTreeListCtrl", CFlowRangeHelperDlg::IDC_TREE, nullptr, 7, 7, 356, 196, WS_TABSTOP | WS_BORDER, TOP_LEFT, BOTTOM_RIGHT},
    {"BUTTON", IDOK, "&Auswählen", 249, 209, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, BOTTOM_RIGHT},
    {"BUTTON", IDCANCEL, "&Schließen", 308, 209, 55, 14, WS_TABSTOP, BOTTOM_RIGHT},
};
// clang-format on
const QSize kFlowRangeHelperSize(370, 230);

// Stored queries carry tab runs and line breaks; they go before the query runs.
QString FlowRangeHelperSql(QString sql)
{
    // The breaks are removed, not replaced by a space, so a query must have a space in front of
    // its line breaks: "Description \n\t\tFROM" becomes "Description FROM".
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]+"));
    return sql.remove(breaks);
}
} // namespace

CFlowRangeHelperDlg::CFlowRangeHelperDlg(QWidget* parent)
    : CScrollableDialog(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CFlowRangeHelperDlg", LOG_PARENT)),
      m_pDb(g_tqsDb), m_pSubstanceDb(g_substanceDb)
{
    // The font comes first because the dialog units that give the pixel size are taken from
    // font().
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    resize(CDialogUnits(font()).ToPixels(kFlowRangeHelperSize));
    CreateControls(kFlowRangeHelperTemplate);
    m_pTree = GetDlgItem<CTreeListCtrl>(this, IDC_TREE);
    if (auto* choose = GetDlgItem<QPushButton>(this, IDOK))
    {
        // The default button goes through OnChoose instead of straight to accept(), so the dialog
        // cannot be confirmed while no variant is chosen.
        choose->setDefault(true);
        connect(choose, &QPushButton::clicked, this, [this] { OnChoose(); });
    }
    if (auto* close = GetDlgItem<QPushButton>(this, IDCANCEL))
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    if (m_pTree)
        connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this] { OnItemDoubleClicked(); });
}

CFlowRangeHelperDlg::~CFlowRangeHelperDlg() = default;

// The return value depends on how the dialog ended, not on m_nChosenId alone: after a refused
// choice of a group node that field holds 0, and closing the dialog then still gives -1.
int CFlowRangeHelperDlg::ChooseDevice(int deviceTypeId, int liquid)
{
    m_nDeviceTypeId = deviceTypeId;
    m_nLiquid = liquid;
    m_nChosenId = -1;
    return exec() == QDialog::Accepted ? m_nChosenId : -1;
}

// Needs m_pDb to be set. FillTree returns before its first call when there is no database.
QString CFlowRangeHelperDlg::Translation(const char* langTable, const char* table, int id) const
{
    return m_pDb->GetTranslation(QLatin1String(table), QLatin1String(langTable), id, Controls::GetLanguage());
}

bool CFlowRangeHelperDlg::OnInitDialog()
{
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    // Stays empty when the query fails or finds no type in the current language; the window title
    // then starts with the text for the ranges.
    QString title;
    const QString sql = FlowRangeHelperSql(QStringLiteral(
        "SELECT Mas_Type.Description \n\t\tFROM Mas_Type, TQS_Type, Mas_Language \n\t\tWHERE TQS_Type.TQS_ID=? "
        "\n\t\tAND TQS_Type.FK_Language=Mas_Language.ID \n\t\tAND Mas_Language.Description=? "
        "\n\t\tAND Mas_Type.ID=TQS_Type.FK_Description"));
    CDynamicRecordSetOleDb rs;
    if (m_pDb && rs.Open(*m_pDb->GetSession(), sql, {m_nDeviceTypeId, Controls::GetLanguage().toUpper()}))
    {
        if (rs.MoveNext())
            title = rs.GetString(1) + QLatin1String(" - ");
    }
    else
        m_logger.Error("%s[%d] open failed= %s", "FlowRangeHelperDlg.cpp", __LINE__, qPrintable(sql));
    rs.Close();
    title += SubstanceUi::Text(IDS_FLOW_RANGE_RANGES_FOR) +
             SubstanceUi::Text(m_nLiquid ? IDS_FLOW_RANGE_WATER : IDS_FLOW_RANGE_AIR);
    setWindowTitle(title);
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    FillTree();
    return true;
}

// Shares the visible width out in tenths, 4 + 2 + 1 + 2 + 1 = 10: a viewport of 400 pixels gives
// 160, 80, 40, 80 and 40. The division rounds down, so the columns together do not exceed the
// viewport.
void CFlowRangeHelperDlg::SizeColumns()
{
    if (!m_pTree)
        return;
    const int width = m_pTree->viewport()->width();
    const struct
    {
        int format;
        int tenths;
    } columns[] = {{CTreeListCtrl::LVCFMT_LEFT, 4},
                   {CTreeListCtrl::LVCFMT_RIGHT, 2},
                   {CTreeListCtrl::LVCFMT_CENTER, 1},
                   {CTreeListCtrl::LVCFMT_RIGHT, 2},
                   {CTreeListCtrl::LVCFMT_LEFT, 1}};
    for (int i = 0; i < 5; ++i)
        m_pTree->InsertColumn(i, columns[i].format, width * columns[i].tenths / 10);
}

void CFlowRangeHelperDlg::resizeEvent(QResizeEvent* event)
{
    CScrollableDialog::resizeEvent(event);
    SizeColumns();
}

void CFlowRangeHelperDlg::FillTree()
{
    if (!m_pTree)
        return;
    m_pTree->clear();
    SizeColumns();
    CWaitCursor wait;
    if (!m_pDb)
        return;
    const QString sql = FlowRangeHelperSql(QStringLiteral(
        "SELECT DISTINCT \n\t\tTQS_DEVICE_VARIANTS.ConeSizeId, \n\t\tTQS_DEVICE_VARIANTS.ConeId, "
        "\n\t\tTQS_DEVICE_VARIANTS.FloatMaterialId, \n\t\tTQS_DEVICE_VARIANTS.DeviceDataId, "
        "\n\t\tTQS_DEVICE_DATA.Q_Max_Max, \n\t\tTQS_DEVICE_DATA.Q_Min, \n\t\tTQS_DEVICE_DATA.FlowUnit, "
        "\n\t\tTQS_DEVICE_VARIANTS.FloatId, \n\t\tTQS_DEVICE_DATA.Prefer "
        "\n\t\tFROM TQS_DEVICE_VARIANTS, TQS_DEVICE_DATA \n\t\tWHERE TQS_DEVICE_DATA.Id=TQS_DEVICE_VARIANTS.DeviceDataId "
        "\n\t\tAND TQS_DEVICE_DATA.Liquid=? \n\t\tAND TQS_DEVICE_VARIANTS.TypeId=? "
        "\n\t\tORDER BY TQS_DEVICE_VARIANTS.FloatMaterialId, TQS_DEVICE_VARIANTS.ConeSizeId, "
        "TQS_DEVICE_DATA.Prefer DESC, TQS_DEVICE_DATA.Q_Max_Max"));
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*m_pDb->GetSession(), sql, {m_nLiquid != 0, m_nDeviceTypeId}))
    {
        m_logger.Error("open failed: %s", qPrintable(sql));
        return;
    }
    // The loop opens a group when a value differs from the row before, which works only because
    // the query sorts by float material, cone size and falling Prefer. In another order the same
    // group would appear several times.
    int lastMaterial = -1;
    int lastConeSize = -1;
    int lastPrefer = 0;
    QTreeWidgetItem* material = nullptr;
    QTreeWidgetItem* coneSize = nullptr;
    while (rs.MoveNext())
    {
        const int coneSizeId = rs.GetLong(1);
        const int coneId = rs.GetLong(2);
        const int materialId = rs.GetLong(3);
        const int deviceDataId = rs.GetLong(4);
        const double qMax = rs.GetDouble(5);
        const double qMin = rs.GetDouble(6);
        const int flowUnit = rs.GetLong(7);
        const int floatId = rs.GetLong(8);
        const int prefer = rs.GetLong(9);
        if (materialId != lastMaterial || !material)
        {
            material = m_pTree->InsertItem(Translation("Mas_FloatMaterial", "TQS_FloatMaterial", materialId));
            material->setData(0, Qt::UserRole, 0);
            lastMaterial = materialId;
            // A new material forgets the last cone size, so that the same size gets its own node
            // under the new material instead of joining the one above.
            lastConeSize = -1;
        }
        // Within a size, only the step between preferred and not preferred splits the group. Rows
        // with Prefer 2, 1 and 0 give one node for the first two and a second node, with the
        // special suffix, for the last.
        if (coneSizeId != lastConeSize || (prefer > 0) != (lastPrefer > 0) || !coneSize)
        {
            QString text = Translation("Mas_Pipesize", "TQS_Pipesize", coneSizeId);
            if (prefer == 0)
                text += QLatin1String(" - ") + SubstanceUi::Text(IDS_FLOW_RANGE_SPECIAL);
            coneSize = m_pTree->InsertItem(text, material);
            coneSize->setData(0, Qt::UserRole, 0);
            lastConeSize = coneSizeId;
            lastPrefer = prefer;
        }
        QTreeWidgetItem* variant = m_pTree->InsertItem(
            QStringLiteral("%1 - %2").arg(Translation("Mas_Cone", "TQS_Cone", coneId),
                                          Translation("Mas_Float", "TQS_Float", floatId)),
            coneSize);
        // This id is what ChooseDevice returns in the end; the group nodes carry 0 so that they
        // cannot be taken for a variant.
        variant->setData(0, Qt::UserRole, deviceDataId);
        PhysicalValue unit;
        const bool unitRead = m_pSubstanceDb && m_pSubstanceDb->ReadFlowRateUnit(flowUnit, &unit, true) == 1;
        m_pTree->SetItemText(variant, 1, FormatSignificant(qMin, 6, true));
        m_pTree->SetItemText(variant, 2, QStringLiteral("..."));
        m_pTree->SetItemText(variant, 3, FormatSignificant(qMax, 6, true));
        m_pTree->SetItemText(variant, 4, QStringLiteral("[%1]").arg(unitRead ? unit.UnitName : QStringLiteral("?")));
    }
    rs.Close();
    m_pTree->expandAll();
}

// Accepts the dialog for a node with a positive id. With nothing chosen, or with a group node
// chosen, it shows a different message for each case and leaves the dialog open.
void CFlowRangeHelperDlg::OnChoose()
{
    QTreeWidgetItem* item = m_pTree ? m_pTree->currentItem() : nullptr;
    // Qt keeps the current item and the selection apart, so an item can be current without being
    // selected; that counts as no choice.
    if (!item || !item->isSelected())
    {
        SubstanceUi::ShowMessage(this, SubstanceUi::Text(IDS_FLOW_RANGE_CHOOSE_RECORD),
                                 SubstanceUi::Caption(IDS_FLOW_RANGE_INFORMATION), kFlowRangeInformationStyle);
        return;
    }
    m_nChosenId = item->data(0, Qt::UserRole).toInt();
    if (m_nChosenId > 0)
    {
        accept();
        return;
    }
    SubstanceUi::ShowMessage(this, SubstanceUi::Text(IDS_FLOW_RANGE_CHOOSE_FLOAT),
                             SubstanceUi::Caption(IDS_FLOW_RANGE_INFORMATION), kFlowRangeInformationStyle);
}

// A double click on a group node is dropped here without a message, as it is also the usual way to
// open or close a branch.
void CFlowRangeHelperDlg::OnItemDoubleClicked()
{
    QTreeWidgetItem* item = m_pTree ? m_pTree->currentItem() : nullptr;
    if (item && item->data(0, Qt::UserRole).toInt() != 0)
        OnChoose();
}

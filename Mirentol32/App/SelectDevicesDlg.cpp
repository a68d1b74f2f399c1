/*
 * Builds a modal dialog from a control template plus a tree created by hand, and hands back the
 * ticked rows as zero-based device indices. OnInitDialog fills the tree from the document, storing
 * each device's index in its row; OnAllClicked and OnOK read that index back. OnOK stores the
 * choice before it closes the dialog, and SelectDevices copies it out once exec has returned.
 */
#include "SelectDevicesDlg.h"

#include "ProcessObjects.h"

#include "TqsData.h"

#include "WinAppEx.h"

#include "DialogTemplate.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

using namespace Controls;
using namespace WinStyle;

namespace
{
// clang-format off
const DialogItem kSelectDevicesTemplate[] = {
    {"BUTTON", CSelectDevicesDlg::IDC_ALL, "alle", 7, 7, 80, 10, BS_AUTO3STATE | WS_TABSTOP},
    {"BUTTON", IDOK, "OK", 7, 238, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, BOTTOM_LEFT},
    {"BUTTON", IDCANCEL, "Abbrechen", 120, 238, 50, 14, WS_TABSTOP, BOTTOM_RIGHT},
};
// clang-format on
const QRect kDeviceTreeRect(7, 21, 163, 210);
// Size in dialog units, like the template and the tree's rectangle: the tree ends at 7 + 163 =
// 170, which leaves a margin of 7 on the right.
constexpr int kSelectDevicesWidth = 177;
constexpr int kSelectDevicesHeight = 259;
} // namespace

CSelectDevicesDlg::CSelectDevicesDlg(QWidget* parent, CTqsData* document)
    : CScrollableDialog(IDD, parent),
      m_logger(CTraceLog::GetInstance()->GetLogger("CSelectDevicesDlg", LOG_PARENT)),
      m_document(document)
{
    QFont templateFont = font();
    // The font must be set before CDialogUnits is built from it below, or the window and the tree
    // would be scaled for another font.
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    setWindowTitle(QStringLiteral("Geräte auswählen"));
    const CDialogUnits units(font());
    resize(units.ToPixels(QSize(kSelectDevicesWidth, kSelectDevicesHeight)));
    CreateControls(kSelectDevicesTemplate);
    m_allCheck = GetDlgItem<QCheckBox>(this, IDC_ALL);
    m_tree = new QTreeWidget(this);
    Platform::SetControlId(m_tree, IDC_DEVICES);
    m_tree->setGeometry(units.ToPixels(kDeviceTreeRect));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(1);
    AddAnchor(m_tree, TOP_LEFT, BOTTOM_RIGHT);
    // The tree is created after the template's controls, so its place in the tab order is set
    // explicitly.
    setTabOrder(m_allCheck, m_tree);

    connect(m_allCheck, &QCheckBox::clicked, this, [this] { OnAllClicked(); });
    connect(GetDlgItem<QPushButton>(this, IDOK), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(GetDlgItem<QPushButton>(this, IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
}

CSelectDevicesDlg::~CSelectDevicesDlg() = default;

CTqsData* CSelectDevicesDlg::Document() const { return m_document ? m_document : g_data; }

int CSelectDevicesDlg::SelectDevices(QList<int>& devices)
{
    devices.clear();
    // OK with nothing ticked still returns 1 with an empty list, so callers tell cancelling by the
    // return value.
    if (exec() != QDialog::Accepted)
        return 0;
    devices = m_selectedDevices;
    return 1;
}

bool CSelectDevicesDlg::OnInitDialog()
{
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    m_selectedDevices.clear();
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    m_tree->setUpdatesEnabled(true);
    if (const CTqsData* data = Document())
    {
        for (int i = 0; i < data->m_Devices.size(); ++i)
        {
            auto* item = new QTreeWidgetItem(m_tree);
            // Commission numbers are asked for counting from 1, while the stored index counts from
            // 0.
            item->setText(0, data->GetDeviceCommissionNo(i + 1));
            item->setData(0, Qt::UserRole, i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, i == data->m_CurrentDevice ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Matches the rows just filled, where at most the current device is ticked. Setting the state
    // in code emits no clicked signal, so OnAllClicked does not run here.
    m_allCheck->setCheckState(Qt::PartiallyChecked);
    return true;
}

void CSelectDevicesDlg::OnAllClicked()
{
    const Qt::CheckState state = m_allCheck->checkState();
    // Without a document, -1 equals no stored index, so the partial state ticks nothing.
    const int current = Document() ? Document()->m_CurrentDevice : -1;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        bool ticked = state == Qt::Checked;
        if (state == Qt::PartiallyChecked)
            ticked = item->data(0, Qt::UserRole).toInt() == current;
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void CSelectDevicesDlg::OnOK()
{
    m_selectedDevices.clear();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            m_selectedDevices << item->data(0, Qt::UserRole).toInt();
    }
    accept();
}

/*
 * Lets the operator choose the division of the converted scale and keeps the choice in
 * m_nSelection, which the caller reads after IDOK. The choice comes from the key stored with a
 * list item or from the ten-part box, which locks the list while it is ticked. Mouse events on the
 * list arrive through eventFilter, and each change of the choice ends in UpdateButtons, so the OK
 * button follows it.
 */
#include "DlgScaleSelection.h"

#include "CalculationConverter.h"
#include "DialogTemplate.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

using namespace WinStyle;

namespace
{
// clang-format off
const Controls::DialogItem kScaleSelectionTemplate[] = {
    {"LISTBOX", CDlgScaleSelection::IDC_SERIES_LIST, nullptr, 7, 7, 286, 150, WS_TABSTOP | WS_BORDER},
    {"BUTTON", CDlgScaleSelection::IDC_TEN_PART, "1:10 Teilung", 7, 164, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", 1, "&Weiter", 189, 162, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", 2, "&Abbrechen", 243, 162, 50, 14, WS_TABSTOP},
};
// clang-format on
} // namespace

CDlgScaleSelection::CDlgScaleSelection(QWidget* parent, CCalculationConverter* converter)
    : QDialog(parent), m_pConverter(converter)
{
    setWindowTitle(QStringLiteral("Skale auswählen"));
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(300, 183)));
    Controls::CreateDialogControls(this, kScaleSelectionTemplate);
    m_pList = Controls::GetDlgItem<QListWidget>(this, IDC_SERIES_LIST);
    SetListView(m_pList);
    // A list widget receives its mouse events on its viewport, and itemAt expects viewport
    // coordinates, so the filter sits there and not on the list.
    if (m_pList)
        m_pList->viewport()->installEventFilter(this);
    if (auto* box = Controls::GetDlgItem<QCheckBox>(this, IDC_TEN_PART))
        connect(box, &QCheckBox::clicked, this, &CDlgScaleSelection::OnTenPartClicked);
    if (auto* ok = Controls::GetDlgItem<QPushButton>(this, 1))
        connect(ok, &QPushButton::clicked, this, &CDlgScaleSelection::accept);
    if (auto* cancel = Controls::GetDlgItem<QPushButton>(this, 2))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
}

CDlgScaleSelection::~CDlgScaleSelection() = default;

void CDlgScaleSelection::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    m_nSelection = -1;
    // Without a converter the list gets no series, and only the ten-part box offers a choice.
    if (m_pConverter)
        Fill(m_pConverter->m_newCalculation.Flow[0]);
    UpdateButtons();
}

int CDlgScaleSelection::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CDlgScaleSelection::UpdateButtons()
{
    if (auto* ok = Controls::GetDlgItem<QPushButton>(this, 1))
        ok->setEnabled(m_nSelection >= 0);
}

void CDlgScaleSelection::OnListClicked(const QPoint& position)
{
    const QListWidgetItem* item = m_pList ? m_pList->itemAt(position) : nullptr;
    // A click beside the items drops the earlier choice and so disables OK.
    m_nSelection = item ? item->data(Qt::UserRole).toInt() : -1;
    UpdateButtons();
}

void CDlgScaleSelection::OnListDoubleClicked(const QPoint& position)
{
    OnListClicked(position);
    if (m_nSelection >= 0)
        accept();
}

void CDlgScaleSelection::OnTenPartClicked()
{
    const auto* box = Controls::GetDlgItem<QCheckBox>(this, IDC_TEN_PART);
    const bool tenPart = box && box->isChecked();
    if (m_pList)
        m_pList->setEnabled(!tenPart);
    // Unticking does not bring back a series chosen before: the choice is -1 until the list is
    // clicked again.
    m_nSelection = tenPart ? 1 : -1;
    UpdateButtons();
}

void CDlgScaleSelection::accept()
{
    // Repeats the button's condition for calls that do not come from the button.
    if (m_nSelection >= 0)
        QDialog::accept();
}

bool CDlgScaleSelection::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pList && watched == m_pList->viewport())
    {
        if (event->type() == QEvent::MouseButtonRelease)
            OnListClicked(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonDblClick)
        {
            // The double click is consumed, as the dialog may already be closing; a single release
            // is passed on, so the list still handles it.
            OnListDoubleClicked(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

#include "GridCellCombo.h"

#include "ControlId.h"
#include "GridCtrl.h"
#include "GridInPlaceList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

IMPLEMENT_GRIDCELL_CLASS(CGridCellCombo, CGridCell)

namespace
{
int ScrollBarWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}
int ScrollArrowHeight()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}
}  // namespace

QWidget* CGridCellCombo::GetEditWnd() const
{
    auto* list = qobject_cast<CGridInPlaceList*>(m_pEditWnd);
    if (list && m_dwStyle != CBS_DROPDOWNLIST)
        return list->lineEdit();
    return nullptr;
}

QSize CGridCellCombo::GetCellExtent(QPainter* pDC)
{
    const QSize size = CGridCell::GetCellExtent(pDC);
    return {size.width() + ScrollBarWidth(), size.height() + ScrollArrowHeight()};
}

BOOL CGridCellCombo::Draw(QPainter* pDC, int nRow, int nCol, CGridRect rect, BOOL bEraseBkgnd)
{
    CGridCtrl* grid = GetGrid();
    if (grid && pDC && grid->IsCellEditable(nRow, nCol) && !IsEditing())
    {
        const int w = ScrollBarWidth();
        const int h = ScrollArrowHeight();
        if (h < rect.Width() && h < rect.Height())
        {
            const CGridRect button(rect.right - w, rect.top, rect.right, rect.top + h);
            QStyleOptionButton option;
            option.rect = button.ToQRect();
            option.state = QStyle::State_Enabled | QStyle::State_Raised;
            QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, pDC);
            QStyleOption arrow;
            arrow.rect = button.ToQRect().adjusted(2, 2, -2, -2);
            arrow.state = QStyle::State_Enabled;
            arrow.palette = QApplication::palette();
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, pDC);
            rect.right = button.left;
        }
    }
    if (IsEditing())
    {
        const QString text = m_strText;
        m_strText.clear();
        const BOOL result = CGridCellBase::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
        m_strText = text;
        return result;
    }
    return CGridCellBase::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
}

BOOL CGridCellCombo::Edit(int nRow, int nCol, CGridRect rect, QPoint, UINT nID, UINT nChar)
{
    m_bEditing = TRUE;
    m_pEditWnd = new CGridInPlaceList(m_pGrid, rect, m_dwStyle, nID, nRow, nCol, m_Strings, GetText(), nChar);
    return TRUE;
}

// ---- CGridInPlaceList

CGridInPlaceList::CGridInPlaceList(CGridCtrl* pParent, CGridRect rect, DWORD dwStyle, UINT nID, int nRow,
                                   int nColumn, const QStringList& items, const QString& sInitText, UINT nFirstChar)
    : QComboBox(pParent->viewport()), CGridInPlaceEditor(this, pParent, nID, nRow, nColumn), m_sInitText(sInitText),
      m_dwStyle(dwStyle)
{
    setObjectName(QStringLiteral("GridInPlaceList"));
    Platform::SetControlId(this, static_cast<int>(nID));
    setAttribute(Qt::WA_DeleteOnClose);
    setMaxVisibleItems(m_nNumLines);
    const bool editable = dwStyle != CBS_DROPDOWNLIST;
    if (editable)
    {
        setEditable(true);
        m_edit = new CGridComboEdit(this);
        setLineEdit(m_edit);
        setInsertPolicy(QComboBox::NoInsert);
        setCompleter(nullptr);
    }
    addItems(items);
    setFont(pParent->font());
    setGeometry(rect.ToQRect());
    const int found = findText(sInitText, Qt::MatchStartsWith);
    if (found >= 0 && !sInitText.isEmpty())
        setCurrentIndex(found);
    else if (editable)
        setEditText(sInitText);
    else
        setCurrentIndex(found);
    show();
    setFocus(Qt::OtherFocusReason);
    // While the list is open the keys reach the list: the ending keys end the edit from there too,
    // and in the editable style the keys that edit text go to the edit field.
    view()->installEventFilter(this);
    // The list opens at once, in both styles; then the edit field takes the first character.
    if (isVisible())
        showPopup();
    if (editable)
    {
        m_edit->setFocus(Qt::OtherFocusReason);
        switch (nFirstChar)
        {
        case VK_LBUTTON:
        case VK_RETURN:
            m_edit->setCursorPosition(m_edit->text().size());
            break;
        case VK_BACK:
            m_edit->setCursorPosition(m_edit->text().size());
            QCoreApplication::postEvent(m_edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
            break;
        default:
            m_edit->selectAll();
            if (nFirstChar >= 32 && !(nFirstChar >= VK_PRIOR && nFirstChar <= VK_DOWN))
                QCoreApplication::postEvent(m_edit,
                                            new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier,
                                                          QString(QChar(static_cast<char16_t>(nFirstChar)))));
            break;
        }
    }
}

void CGridInPlaceList::showPopup()
{
    QComboBox::showPopup();
    // The list is as wide as the cell, or as its widest choice up to the drop width, never wider:
    // a long choice is cut rather than opening a list across the page.
    QWidget* popup = view()->window();
    const int width = std::max(this->width(), GetDropWidth());
    if (popup != this && popup->width() != width)
        popup->resize(width, popup->height());
}

bool CGridInPlaceList::IsListOpen() const
{
    const QWidget* popup = view()->window();
    return popup != this && popup->isVisible();
}

bool CGridInPlaceList::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != view() || pEvent->type() != QEvent::KeyPress || m_bForwarding)
        return QComboBox::eventFilter(pWatched, pEvent);
    auto* key = static_cast<QKeyEvent*>(pEvent);
    const UINT vk = GridVirtualKey(key->key());
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const bool ends = vk == VK_RETURN || vk == VK_TAB || vk == VK_ESCAPE
        || (ctrl && (vk == VK_PRIOR || vk == VK_NEXT || (vk >= VK_LEFT && vk <= VK_DOWN)));
    if (ends)
    {
        // The choice under the list's cursor is the one taken (Escape puts the old text back); in
        // the editable style the edit field already shows what is taken.
        const QModelIndex current = view()->currentIndex();
        if (!m_edit && vk != VK_ESCAPE && current.isValid())
            setCurrentIndex(current.row());
        hidePopup();
        HandleEndKey(key);
        return true;
    }
    if (!m_edit)
        return false;  // the list alone: it moves its cursor and searches by the typed letters
    const bool movesInList = !ctrl && (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT);
    if (movesInList)
    {
        // The edit field shows the choice that the list's cursor moves to.
        m_bForwarding = true;
        QCoreApplication::sendEvent(view(), key);
        m_bForwarding = false;
        const QModelIndex current = view()->currentIndex();
        if (current.isValid())
        {
            // Selected from the end back, so that the start of a long choice shows.
            const QString choice = itemText(current.row());
            m_edit->setText(choice);
            m_edit->setSelection(static_cast<int>(choice.size()), -static_cast<int>(choice.size()));
        }
        return true;
    }
    // Typing, the caret and deleting are the edit field's.
    QCoreApplication::sendEvent(m_edit, key);
    return true;
}

int CGridInPlaceList::GetDropWidth() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); i++)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    const int width = widest + ScrollBarWidth() + metrics.horizontalAdvance(QLatin1Char('0'));
    return std::min(width, 200);
}

bool CGridInPlaceList::HandleEndKey(QKeyEvent* pEvent)
{
    const UINT vk = GridVirtualKey(pEvent->key());
    switch (vk)
    {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (pEvent->modifiers() & Qt::ControlModifier)
        {
            EndWithKey(vk);
            return true;
        }
        return false;
    case VK_ESCAPE:
        if (m_dwStyle != CBS_DROPDOWNLIST)
            setEditText(m_sInitText);
        else
            setCurrentIndex(findText(m_sInitText));
        EndWithKey(vk);
        return true;
    case VK_TAB:
        EndWithKey(vk);
        return true;
    case VK_RETURN:
        EndWithEnter();
        return true;
    default:
        return false;
    }
}

bool CGridInPlaceList::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(pEvent);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && HandleEndKey(key))
            return true;
    }
    return QComboBox::event(pEvent);
}

void CGridInPlaceList::keyPressEvent(QKeyEvent* pEvent)
{
    if (!HandleEndKey(pEvent))
        QComboBox::keyPressEvent(pEvent);
}

void CGridInPlaceList::focusOutEvent(QFocusEvent* pEvent)
{
    QComboBox::focusOutEvent(pEvent);
    // The focus going to the list's own drop-down does not end the edit.
    if (pEvent->reason() == Qt::PopupFocusReason || IsListOpen())
        return;
    // In the editable style the edit field's loss of focus ends the edit.
    if (m_dwStyle == CBS_DROPDOWNLIST)
        EndEdit();
}

QString CGridInPlaceList::TakeFinalText()
{
    const QString text = currentText();
    hidePopup();
    return text;
}

// ---- CGridComboEdit

CGridComboEdit::CGridComboEdit(CGridInPlaceList* pOwner) : QLineEdit(pOwner), m_pOwner(pOwner) {}

bool CGridComboEdit::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(pEvent);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_pOwner->HandleEndKey(key))
            return true;
    }
    if (pEvent->type() == QEvent::ShortcutOverride)
    {
        pEvent->accept();
        return true;
    }
    return QLineEdit::event(pEvent);
}

void CGridComboEdit::keyPressEvent(QKeyEvent* pEvent)
{
    if (!m_pOwner->HandleEndKey(pEvent))
    {
        const UINT vk = GridVirtualKey(pEvent->key());
        // Up and Down move within the list.
        if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT)
        {
            pEvent->ignore();
            return;
        }
        QLineEdit::keyPressEvent(pEvent);
    }
}

void CGridComboEdit::focusOutEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusOutEvent(pEvent);
    // The focus going to the list's own drop-down does not end the edit.
    if (pEvent->reason() != Qt::PopupFocusReason && !m_pOwner->IsListOpen())
        m_pOwner->EndEdit();
}

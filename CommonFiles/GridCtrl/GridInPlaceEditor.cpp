#include "GridInPlaceEditor.h"

#include "DialogTemplate.h"
#include "GridCtrl.h"

#include <QApplication>
#include <QWidget>

CGridInPlaceEditor::CGridInPlaceEditor(QWidget* pEditor, CGridCtrl* pGrid, UINT nID, int nRow, int nColumn)
    : m_pEditor(pEditor), m_pGrid(pGrid), m_nID(nID), m_nRow(nRow), m_nColumn(nColumn)
{
}

CGridInPlaceEditor* CGridInPlaceEditor::Of(QWidget* pWidget)
{
    return dynamic_cast<CGridInPlaceEditor*>(pWidget);
}

void CGridInPlaceEditor::EndEdit()
{
    // Focus loss, end keys and the grid may all end the same edit, even from within the report.
    if (m_bEnded)
        return;
    m_bEnded = true;
    const QString text = TakeFinalText();
    // An editor that ends while it holds the keyboard (the grid scrolled, or was told to end it)
    // hands the keyboard back to the grid, so that the next keys reach the grid and not the page.
    const QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == m_pEditor || m_pEditor->isAncestorOf(focus));
    if (m_pGrid)
        m_pGrid->NotifyEndEdit(m_nID, m_nRow, m_nColumn, text, m_nLastChar);
    if (hadFocus && m_pGrid)
        m_pGrid->setFocus(Qt::OtherFocusReason);
    m_pEditor->hide();
    m_pEditor->close();
}

void CGridInPlaceEditor::Detach()
{
    m_pGrid = nullptr;
    m_pEditor->hide();
    m_pEditor->deleteLater();
}

void CGridInPlaceEditor::EndWithEnter()
{
    EndWithKey(m_pGrid && Controls::EnterActsAsTabFor(m_pGrid) ? VK_TAB : VK_RETURN);
}

void CGridInPlaceEditor::EndWithKey(UINT nKey)
{
    m_nLastChar = nKey;
    if (m_pGrid)
        m_pGrid->setFocus(Qt::OtherFocusReason);
    EndEdit();
}

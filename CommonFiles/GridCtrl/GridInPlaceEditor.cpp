#include "GridInPlaceEditor.h"

#include "GridCtrl.h"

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
    if (m_pGrid)
        m_pGrid->NotifyEndEdit(m_nID, m_nRow, m_nColumn, text, m_nLastChar);
    m_pEditor->hide();
    m_pEditor->close();
}

void CGridInPlaceEditor::Detach()
{
    m_pGrid = nullptr;
    m_pEditor->hide();
    m_pEditor->deleteLater();
}

void CGridInPlaceEditor::EndWithKey(UINT nKey)
{
    m_nLastChar = nKey;
    if (m_pGrid)
        m_pGrid->setFocus(Qt::OtherFocusReason);
    EndEdit();
}

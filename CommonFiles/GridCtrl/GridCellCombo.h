// A cell whose text is picked from a list of choices (or typed, in the editable style) in a combo
// box that opens over the cell.
#pragma once

#include "GridCell.h"

#include <QStringList>

class CGridCellCombo : public CGridCell
{
    DECLARE_GRIDCELL_CLASS(CGridCellCombo)

public:
    using CGridCellBase::operator=;

    void SetOptions(const QStringList& ar) { m_Strings = ar; }
    const QStringList& GetOptions() const { return m_Strings; }
    void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    DWORD GetStyle() const { return m_dwStyle; }

    QWidget* GetEditWnd() const override;
    BOOL Draw(QPainter* pDC, int nRow, int nCol, CGridRect rect, BOOL bEraseBkgnd = TRUE) override;
    QSize GetCellExtent(QPainter* pDC) override;
    BOOL Edit(int nRow, int nCol, CGridRect rect, QPoint point, UINT nID, UINT nChar) override;

protected:
    QStringList m_Strings;
    DWORD m_dwStyle = ::CBS_DROPDOWN;
};

// The default attributes of a kind of cell (ordinary, fixed row, fixed column, corner): font,
// format, margin and the size of new rows and columns.
#pragma once

#include "GridCell.h"

class CGridDefaultCell : public CGridCell
{
    DECLARE_GRIDCELL_CLASS(CGridDefaultCell)

public:
    CGridDefaultCell();
    using CGridCellBase::operator=;

    void SetData(LPARAM) override {}
    void SetState(DWORD) override {}
    DWORD GetState() const override { return m_nState | GVIS_READONLY; }
    void SetFont(const QFont* pFont) override;
    const QFont* GetFont() const override { return m_plfFont.get(); }
    const QFont* GetFontObject() const override { return m_plfFont.get(); }

    virtual int GetWidth() const { return m_Size.width(); }
    virtual int GetHeight() const { return m_Size.height(); }
    virtual void SetWidth(int nWidth) { m_Size.setWidth(nWidth); }
    virtual void SetHeight(int nHeight) { m_Size.setHeight(nHeight); }

protected:
    QSize m_Size{30, 10};
};

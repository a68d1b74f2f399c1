/*
 * Starts a default cell from the application font, from which SetFont derives the margin and the
 * size of new rows and columns.
 */
#include "GridDefaultCell.h"

#include <QApplication>
#include <QFontMetrics>

IMPLEMENT_GRIDCELL_CLASS(CGridDefaultCell, CGridCell)

CGridDefaultCell::CGridDefaultCell()
{
    m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    m_crFgClr = CLR_DEFAULT;
    m_crBkClr = CLR_DEFAULT;
    const QFont font = QApplication::font();
    CGridDefaultCell::SetFont(&font);
}

void CGridDefaultCell::SetFont(const QFont* pFont)
{
    if (!pFont)
        return;
    CGridCell::SetFont(pFont);
    const QFontMetrics metrics(*pFont);
    m_nMargin = static_cast<UINT>(metrics.horizontalAdvance(QLatin1Char(' ')));
    // Wide enough for twelve X's and two spaces; a font height of 16 gives a height of 24.
    const QSize extent(metrics.horizontalAdvance(QStringLiteral(" XXXXXXXXXXXX ")), metrics.height());
    m_Size = QSize(extent.width(), extent.height() * 3 / 2);
}

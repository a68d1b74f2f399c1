// The small window that shows the whole text of a cell too narrow for it while the mouse rests on
// the cell. It never takes the pointer or the keyboard: the pointer passes through it to the cell
// below, and the grid sends it away when the mouse leaves the cell or the grid, a key is pressed, a
// button clicked, or the grid is hidden. Where a window system still hands it a click or a key, it
// passes that on to the window beneath.
#pragma once

#include "GridDefs.h"

#include <QWidget>

class CGridTitleTip : public QWidget
{
    Q_OBJECT

public:
    CGridTitleTip();

    void SetParentWnd(QWidget* pParentWnd) { m_pParentWnd = pParentWnd; }
    virtual BOOL Create(QWidget* pParentWnd);
    void DestroyWindow();
    // Shows the tip over a rectangle of the parent when the text does not fit in it.
    void Show(CGridRect rectTitle, const QString& strTitle, int xoffset = 0, const CGridRect* lpHoverRect = nullptr,
              const QFont* lpLogFont = nullptr, COLORREF crTextClr = CLR_DEFAULT, COLORREF crBackClr = CLR_DEFAULT);
    void Hide();

    bool IsShown() const { return isVisible(); }
    QString GetText() const { return m_strText; }
    // Whether the point (in the parent's client coordinates) keeps the tip open.
    bool HoverContains(QPoint point) const { return m_rectHoverInParent.contains(point); }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;

private:
    void ForwardButton(QMouseEvent* pEvent, bool bDoubleClick);

    QWidget* m_pParentWnd = nullptr;
    QRect m_rectHover;
    QRect m_rectHoverInParent;
    quint64 m_dwLastLButtonDown = 0xFFFFFFFFu;
    int m_dwDblClickMsecs;
    BOOL m_bCreated = FALSE;
    QString m_strText;
    QColor m_crText;
    QColor m_crBack;
};

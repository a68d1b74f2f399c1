// The small window that shows the whole text of a cell too narrow for it while the mouse rests on
// the cell. It goes away when the mouse leaves the cell, a key is pressed or a button clicked, and
// passes those on to the window beneath.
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

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void ForwardButton(QMouseEvent* pEvent, bool bDoubleClick);

    QWidget* m_pParentWnd = nullptr;
    QRect m_rectHover;
    quint64 m_dwLastLButtonDown = 0xFFFFFFFFu;
    int m_dwDblClickMsecs;
    BOOL m_bCreated = FALSE;
    QString m_strText;
    QColor m_crText;
    QColor m_crBack;
};

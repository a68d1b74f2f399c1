// A window that shows a short HTML text (CHtmlTextRenderer) on a transparent or coloured
// background. The hand cursor shows over a link; a link opens with the desktop's opener when the
// left button is pressed and released on that same link.
#pragma once

#include "WinTypes.h"

#include <QWidget>

#include <memory>

class CHtmlTextRenderer;

class CHoverButton : public QWidget
{
    Q_OBJECT

public:
    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    // The HTML text, shown at the next painting.
    void SetText(const QString& text);
    const QString& GetText() const { return m_strText; }
    // An opaque background of that colour.
    void SetBackgroundColor(COLORREF colour);
    // No background: what lies behind the control shows.
    void SetTransparent();
    bool IsTransparent() const { return m_bTransparent; }

    // The link under the mouse and the one the left button went down on; -1 for none.
    int GetHoverLink() const { return m_nHoverLink; }
    int GetPressedLink() const { return m_nPressedLink; }
    // Lays out the text and knows the links of the last painting.
    const CHtmlTextRenderer& GetRenderer() const { return *m_pRenderer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Release();

    std::unique_ptr<CHtmlTextRenderer> m_pRenderer;
    QString m_strText;
    COLORREF m_crBackground = 0xFFFFFF;
    bool m_bTransparent = true;
    int m_nHoverLink = -1;
    int m_nPressedLink = -1;
};

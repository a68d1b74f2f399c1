// The tip window in which HART-bound controls show their state text: a top-most popup that never
// takes the focus, with the system's tool-tip background, drawing a short text with simple HTML
// (bold values, line breaks). A page owns one and shares it between its controls; a control asks
// it to show when the mouse rests on it and to hide when the mouse leaves. While shown, the tip
// watches the application's input and hides itself on clicks, keys and mouse moves of more than
// 3 pixels from where it was shown, and when the pointer leaves the owner's window, the window
// changes its state (maximised, restored, minimised) or hides, or another window becomes active.
#pragma once

#include "WinTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class CToolTipEx : public QWidget
{
    Q_OBJECT

public:
    // Width at which the text wraps, margin around the text, and the mouse travel that hides it.
    static constexpr int WrapWidth = 320;
    static constexpr int Margin = 6;
    static constexpr int MoveTolerance = 3;

    CToolTipEx();
    ~CToolTipEx() override;

    // Creates the window, owned by the parent's window; FALSE when it exists already.
    BOOL Create(QWidget* parent);
    BOOL IsCreated() const { return m_created ? TRUE : FALSE; }
    // Shows the text with the tip's lower left corner at the placement point (screen); the cursor
    // point is where the mouse was. Nothing before Create.
    void Show(int cursorX, int cursorY, int placementX, int placementY, const QString& text);
    void Hide();
    // Hides the tip on button presses, keys and mouse moves beyond the tolerance; never consumes
    // the event.
    void RelayEvent(const QEvent* event);

    const QString& GetText() const { return m_text; }
    QPoint GetCursorPoint() const { return m_cursor; }
    QPoint GetPlacementPoint() const { return m_placement; }
    QRect GetDesktopRect() const { return m_desktop; }

    // The tip's window rectangle for a text of that measured size at the placement point (its
    // lower left corner), kept on the desktop: not left of 0, moved left when it would reach
    // beyond the right edge and fits, not above 0.
    static QRect PlaceTip(const QSize& textSize, const QPoint& placement, const QRect& desktop);
    // The size the text needs when wrapped at the wrap width.
    QSize MeasureText(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_text;
    QPoint m_placement;
    QPoint m_cursor;
    QRect m_desktop;
    bool m_created = false;
    bool m_watching = false;
};

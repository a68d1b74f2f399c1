// The preview of the scale editor page: draws its scale with a screen renderer, fitted into the
// window on request, and picks an object with a double click. The scale's point
// (-500 - offsetx, -500 - offsety) lies at the lower left corner of the window, a margin of 5 mm
// times the zoom. After a double click the window posts kSelectMessage to its parent with
// lParam = (layer id << 16) | object id of the object hit, or -1 for empty space (when asked to).
//
// The window has both scroll bars; they take no part in the drawing.
#pragma once

#include "ScaleRendererGdi.h"

#include <QAbstractScrollArea>
#include <QSize>

class CScale;

class CScalePanel : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // The private message to the parent after a double click (WM_USER + 42).
    static constexpr UINT kSelectMessage = 0x0400 + 42;
    // Margin around the scale, in hundredths of a millimetre (times the zoom on screen).
    static constexpr int kMargin = 500;

    explicit CScalePanel(QWidget* parent = nullptr);
    ~CScalePanel() override;

    // The scale to draw (not owned); set it before the window is first shown.
    void SetScale(CScale* scale);
    CScale* GetScale() const { return m_scale; }
    // With auto-fit the zoom follows the window's size and the scale's size.
    void SetAutoFit(BOOL autoFit);
    BOOL GetAutoFit() const { return m_autoFit; }
    // Whether a double click on empty space posts kSelectMessage with -1.
    void SetNotifyEmptyClick(BOOL notify) { m_notifyEmptyClick = notify; }
    CScaleRendererGdi& GetRenderer() { return m_renderer; }

    // The scale point under a point of the drawing area, as a double click takes it.
    QPoint ClientToScale(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The zoom that fits the scale with its margins into the drawing area of the given size in
    // hundredths of a millimetre; 0 when the scale has no extent to fit.
    double FittedZoom(const QPoint& client) const;
    void Fit(const QPoint& client);

    CScaleRendererGdi m_renderer;
    BOOL m_autoFit = FALSE;
    BOOL m_notifyEmptyClick = FALSE;
    CScale* m_scale = nullptr;
    // What the last fit was made for: the drawing area and the scale's extent, and the zoom it gave.
    QPoint m_fittedClient{-1, -1};
    QSize m_fittedExtent{-1, -1};
    double m_fittedZoom = 0.0;
};

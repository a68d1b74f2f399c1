// The scale on a painter: the preview on screen and the printed page. Drawing happens in hundredths
// of a millimetre with y upwards (the scale's own unit), so the zoom alone scales the drawing; the
// painter's origin stays where the device has it (the top left), so the page lies below y = 0.
//
// On screen the renderer fills the background, draws the visible layers, marks the selected object
// with small red squares and gives texts that were moved in the editor a dark red halo. Printing
// draws the printable layers plainly.
//
// The transform adds the height correction of a y-up drawing:
//   TransformX(x) = trunc((x + shift x + zero point x) * zoom)
//   TransformY(y) = trunc((y + zero point y) * zoom) + shift y - scale height (when it is above 0)
#pragma once

#include "ScaleRenderer.h"

#include <QPointF>
#include <QTransform>

#include <optional>

class QPainter;
class QPaintDevice;
class QPrinter;
struct GdiRendererSettings;

class CScaleRendererGdi : public CScaleRenderer
{
public:
    static constexpr COLORREF kScreenBackground = RGB(255, 255, 200);
    static constexpr COLORREF kMarkerColor = RGB(200, 30, 30);
    static constexpr COLORREF kMovedTextColor = RGB(192, 0, 0);
    // Half the side of a marker square, in drawing units.
    static constexpr int kMarkerHalfSide = 50;
    // Zooms outside this range draw nothing.
    static constexpr double kMinZoom = 0.001;
    static constexpr double kMaxZoom = 1000.0;
    // Smallest character height of a text, in drawing units.
    static constexpr int kMinTextHeight = 100;

    // What a device reports about itself (millimetres, device units).
    enum DeviceCap
    {
        HORZSIZE,        // width of the drawing area in whole millimetres
        VERTSIZE,        // height of the drawing area in whole millimetres
        PHYSICALOFFSETX, // left edge of the drawing area on the paper, device units
        PHYSICALOFFSETY  // top edge of the drawing area on the paper, device units
    };

    CScaleRendererGdi();
    ~CScaleRendererGdi() override;

    // Draws into the painter from now on (not owned). A painter set before gets its transform back
    // (when it is still painting). With a painter: its transform becomes the y-up drawing in
    // hundredths of a millimetre on top of what it had, the factors of DeviceToHimetric are
    // measured, and the background mode is transparent. Set none before the painter ends.
    void SetDC(QPainter* dc, BOOL printing);
    QPainter* GetDC() const { return m_dc; }
    BOOL IsPrinting() const { return m_printing; }
    // Measures the factors again (with a painter) and converts a distance in device units into
    // hundredths of a millimetre (both coordinates truncated; the factors are magnitudes).
    QPoint DeviceToHimetric(const QPoint& point);
    // Fills the device's drawing area with the colour; nothing without a painter.
    void FillBackground(COLORREF color);
    // A red square of 100 x 100 around the point (and the point itself); nothing while printing or
    // without a painter.
    void DrawMarker(int x, int y);

    BOOL Begin() override;
    BOOL End() override;
    // FALSE without painter or scale, and for a zoom outside 0.001 to 1000 (nothing is drawn then).
    BOOL RenderScale(const CScale* scale) override;
    BOOL RenderLine(const CScaleLine* line) override;
    BOOL RenderCircle(const CScaleCircle* circle) override;
    BOOL RenderText(const CScaleText* text) override;
    // Prints the scale with the painter set by SetDC: the scale's bottom lands at the bottom of the
    // drawing area moved by its top offset on the paper (converted to hundredths of a millimetre).
    // The caller has set the zero point and begun the page. FALSE without painter or scale.
    BOOL Output(CScale* scale, int flag) override;
    int TransformY(int y) const override;

    // Prints the scale on one page: on the printer, or into the PDF file when no printer is given.
    // The zero point is the offset of the settings. FALSE when nothing was printed (no scale, the
    // printer could not start, or it reports an error).
    static BOOL PrintScale(CScale* scale, const GdiRendererSettings& settings, QPrinter* printer,
                           const QString& pdfFile = QString());

    // The device value of a painter's device; 0 without painter.
    static int GetDeviceCaps(const QPainter* dc, DeviceCap cap);
    // Hundredths of a millimetre per device unit of a device, per axis.
    static QPointF HimetricPerDeviceUnit(const QPaintDevice* device);
    // The scale height that TransformY subtracts: the height when it is above 0, else 0.
    static int HeightCorrection(int scaleHeight) { return scaleHeight > 0 ? scaleHeight : 0; }

protected:
    // Visible layers on screen, printable layers in print.
    bool ShowsLayer(const CScaleLayer& layer) const override;

private:
    void MeasureFactors();
    void ApplyPen(int penWidth, COLORREF color);

    QPainter* m_dc = nullptr;
    // The painter's transform before SetDC changed it; none when there is no painter.
    std::optional<QTransform> m_previousTransform;
    double m_himetricPerDeviceX = 1.0;
    double m_himetricPerDeviceY = 1.0;
    BOOL m_printing = FALSE;
    BOOL m_selected = FALSE;
};
